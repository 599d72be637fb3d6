/*
 * Builds a header widget with no parent for a part: a PartImage at the top left, and beside it a
 * column with the name and, under it, a colour dot followed by a line of text. The caller gives
 * the returned widget a parent. Both labels take plain text, so a name with markup characters
 * shows as written.
 */
#include "ui/shared/part_header.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/shared/color_dot.h"
#include "ui/shared/part_image.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

QWidget *partHeader(const QString &imageUrl, double pictureSize, std::optional<QColor> strip, const QString &name,
                    const std::optional<catalog::CatalogColor> &color, const QString &colorLine)
{
    auto *header = new QWidget;
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new PartImage(imageUrl, pictureSize, strip), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *nameLabel = createLabel(TextRole::titleMedium, ColorRole::onSurface, header);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setText(name);
    texts->addWidget(nameLabel);
    auto *colorRow = new QHBoxLayout;
    colorRow->setSpacing(6);
    colorRow->addWidget(new ColorDot(color, 14), 0, Qt::AlignVCenter);
    QLabel *colorLabel = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, header);
    colorLabel->setTextFormat(Qt::PlainText);
    colorLabel->setText(colorLine);
    colorRow->addWidget(colorLabel, 1);
    texts->addLayout(colorRow);
    // Keeps the two lines at the top when the picture makes the header taller than they are.
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    return header;
}

} // namespace kelvara::ui

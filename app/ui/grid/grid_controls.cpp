/*
 * Builds the two small widgets of the grid page's size controls. Stepper puts a label, a minus
 * button, the value and a plus button in one row. Its buttons only emit changeRequested with the
 * neighbouring value, and the owner must call setValue to show the accepted value and to enable
 * each button by the given StepperRange. GridPreview paints rows × columns rounded boxes of
 * previewCellSize, and repaints after setGridSize and on each theme change.
 */
#include "ui/grid/grid_controls.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "ui/icons.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

Stepper::Stepper(QWidget *parent)
    : QWidget(parent)
    , m_label(createLabel(TextRole::bodyLarge, ColorRole::onSurface, this))
    , m_minus(new QToolButton(this))
    , m_valueLabel(createLabel(TextRole::titleMedium, ColorRole::onSurface, this))
    , m_plus(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_label->setWordWrap(false);
    m_valueLabel->setWordWrap(false);
    // A fixed width keeps the plus button from moving when the number of digits in the value
    // changes.
    m_valueLabel->setFixedWidth(28);
    m_valueLabel->setAlignment(Qt::AlignCenter);
    m_minus->setIcon(icon(QStringLiteral("remove")));
    m_plus->setIcon(icon(QStringLiteral("add")));
    m_minus->setText(QStringLiteral("−"));
    m_plus->setText(QStringLiteral("+"));
    row->addWidget(m_label);
    row->addSpacing(4);
    row->addWidget(m_minus);
    row->addWidget(m_valueLabel);
    row->addWidget(m_plus);
    // m_value is only what setValue last stored, so two quick clicks before the owner answers both
    // ask for the same value.
    connect(m_minus, &QToolButton::clicked, this, [this] { Q_EMIT changeRequested(m_value - 1); });
    connect(m_plus, &QToolButton::clicked, this, [this] { Q_EMIT changeRequested(m_value + 1); });
}

void Stepper::setLabel(const QString &label)
{
    m_label->setText(label);
    // The accessible names tell the two buttons apart by the step they ask for, such as the label
    // followed by " −1".
    m_minus->setAccessibleName(label + QStringLiteral(" −1"));
    m_plus->setAccessibleName(label + QStringLiteral(" +1"));
}

void Stepper::setValue(int value, const StepperRange &range)
{
    m_value = value;
    m_valueLabel->setText(QString::number(value));
    // With a range of {1, 52} and a value of 1, minus is disabled and plus is enabled; at 52 it is
    // the other way round.
    m_minus->setEnabled(range.canDecrease(value));
    m_plus->setEnabled(range.canIncrease(value));
}

GridPreview::GridPreview(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onThemeChanged(this, [this](const Theme &) { update(); });
}

void GridPreview::setGridSize(int rows, int cols)
{
    // Counts below 1 are raised to 1, so the preview always shows at least one box.
    m_rows = std::max(rows, 1);
    m_cols = std::max(cols, 1);
    // updateGeometry makes the layout ask sizeHint again, because the policy is fixed to that
    // size.
    updateGeometry();
    update();
}

QSize GridPreview::sizeHint() const
{
    const double cell = previewCellSize(m_rows, m_cols);
    return QSizeF(m_cols * cell, m_rows * cell).toSize();
}

void GridPreview::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = Theme::current().colors;
    const double cell = previewCellSize(m_rows, m_cols);
    // Boxes of 8 pixels or more keep 1 pixel of space on each side, smaller ones keep half a
    // pixel; a 4 × 4 grid gives cell 32, gap 1 and radius min(6.4, 3) = 3.
    const double gap = cell >= 8 ? 1 : 0.5;
    const double radius = std::min(cell / 5, 3.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outline(), 0.5));
    painter.setBrush(colors.secondaryContainer());
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c)
            painter.drawRoundedRect(QRectF(c * cell + gap, r * cell + gap, cell - 2 * gap, cell - 2 * gap), radius,
                                    radius);
    }
}

} // namespace kelvara::ui::grid

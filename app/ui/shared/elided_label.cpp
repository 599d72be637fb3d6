/*
 * Keeps a plain-text QLabel showing a right-elided copy of its stored full text, recomputed
 * whenever the text, the width or the font changes. While the full-text tooltip is on, the tooltip
 * holds the whole text only while the shown text is cut.
 */
#include "ui/shared/elided_label.h"

#include <QEvent>

#include "ui/shared/formatting.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    if (m_fullTextToolTip)
        setToolTip(QString());
    elide();
    // The size hint is measured from the full text, so layouts must ask again after it changes.
    updateGeometry();
}

void ElidedLabel::setFullTextToolTip(bool shown)
{
    m_fullTextToolTip = shown;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width: the label never holds its layout wider, whatever its text; only the height comes
    // from QLabel.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // The preferred width follows the whole text, not the cut one, so a layout with room to spare
    // lets it grow back.
    return {fontMetrics().horizontalAdvance(m_fullText) + 1, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // qMax keeps the width passed to elidedText from going below zero.
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width()));
    // Setting the same text again is skipped.
    if (shown != text())
        setText(shown);
    // The whole text stays readable when it is cut.
    if (m_fullTextToolTip)
        setToolTip(shown == m_fullText ? QString() : plainToolTip(m_fullText));
}

ElidedLabel *createElidedLabel(TextRole role, ColorRole color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    setTextStyle(label, role, color);
    return label;
}

} // namespace kelvara::ui

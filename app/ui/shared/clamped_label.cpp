/*
 * Fits text into a few lines and draws them. fitTextLines wraps with QTextLayout and elides
 * everything left over into the last allowed line; ClampedLabel keeps that result in m_lines,
 * recomputes it when text, size or font change, and reports its height from the line count so
 * layouts size it.
 */
#include "ui/shared/clamped_label.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "ui/shared/formatting.h"

namespace kelvara::ui {

QStringList fitTextLines(const QString &text, const QFont &font, double width, int maxLines)
{
    const QFontMetricsF metrics(font);
    // Zero or negative width, empty text or fewer than one line give no lines.
    if (width <= 0 || text.isEmpty() || maxLines < 1)
        return {};
    // Text that fits on one line comes back untouched, without layout.
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last allowed line the whole remainder, whitespace collapsed, is elided to the
        // width: with maxLines 2, line one wraps normally and line two takes the rest.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at the wrap point.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask for the height the lines need at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString &text)
{
    // Unchanged text skips relayout and the tooltip check.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    refit();
}

int ClampedLabel::heightForWidth(int width) const
{
    // Computed fresh for the asked width; empty text is still one line high.
    const int lines = std::max<qsizetype>(1, fitTextLines(m_text, font(), width, m_maxLines).size());
    return lines * fontMetrics().lineSpacing();
}

// As high as the lines at the width it has now: a layout that does not ask heightForWidth (an
// aligned one) still gives it its second line, one pass later.
QSize ClampedLabel::sizeHint() const
{
    // One-line width of the whole text, plus 1 against rounding.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)) + 1, shownHeight()};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), shownHeight()};
}

int ClampedLabel::shownHeight() const
{
    return int(std::max<qsizetype>(1, m_lines.size())) * fontMetrics().lineSpacing();
}

void ClampedLabel::refit()
{
    const qsizetype before = m_lines.size();
    m_lines = fitTextLines(m_text, font(), width(), m_maxLines);
    // Only a changed line count alters the height, so only then is the layout told.
    if (m_lines.size() != before)
        updateGeometry();
    // Compared with whitespace collapsed, so trimming at wrap points does not count as cut; the
    // tooltip appears only when text was lost.
    const bool cut = m_lines.join(u' ').simplified() != m_text.simplified();
    setToolTip(cut ? plainToolTip(m_text) : QString());
    update();
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        painter.drawText(QRect(0, int(i) * lineHeight, width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_lines[i]);
}

void ClampedLabel::resizeEvent(QResizeEvent *)
{
    refit();
}

void ClampedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // A new font changes both the size hints and the lines.
        updateGeometry();
        refit();
    }
    QWidget::changeEvent(event);
}

} // namespace kelvara::ui

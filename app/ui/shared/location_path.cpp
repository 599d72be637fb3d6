/*
 * Shortens a place's path to fit one line and shows it in a widget. fitLocationPath drops leading
 * parts behind an ellipsis, and fitPlaceLine applies that to a path followed by trailing text.
 * LocationPath keeps the full path in m_path and the fitted form in m_shown. It recomputes m_shown
 * through refit whenever its path, width or font changes. displayedText then cuts m_shown once
 * more at its end if it still overflows, and paintEvent draws that.
 */
#include "ui/shared/location_path.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "ui/shared/formatting.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

const QString ellipsis = QStringLiteral("…");

} // namespace

QString fitLocationPath(const QString &path, const QFontMetricsF &metrics, std::optional<double> width)
{
    if (!width || metrics.horizontalAdvance(path) <= *width)
        return path;
    const QStringList parts = path.split(locationPathSeparator);
    if (parts.size() < 2)
        return path;
    // Starts at 1 so that at least the first part is dropped, and returns the first candidate that
    // fits. For A › B › C › D it tries … › B › C › D, then … › C › D, then … › D.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString candidate = ellipsis + locationPathSeparator + parts.mid(i).join(locationPathSeparator);
        if (metrics.horizontalAdvance(candidate) <= *width)
            return candidate;
    }
    // Not even the last part fits alone: this is returned anyway, so the caller or the painter's
    // elision cuts it.
    return ellipsis + locationPathSeparator + parts.last();
}

QString fitPlaceLine(const QString &place, bool isPath, const QString &rest, const QFontMetricsF &metrics,
                     double width)
{
    const QString whole = place + rest;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The room left for the place once the rest is kept whole, clamped at zero when the rest alone
    // is wider than `width`.
    const double room = std::max(0.0, width - metrics.horizontalAdvance(rest));
    if (!isPath)
        return metrics.elidedText(place, Qt::ElideRight, room) + rest;
    const QString fitted = fitLocationPath(place, metrics, room);
    // fitLocationPath's last fallback may still be too wide, so the result is measured again
    // before it is used.
    if (metrics.horizontalAdvance(fitted) <= room)
        return fitted + rest;
    return metrics.elidedText(place.section(locationPathSeparator, -1), Qt::ElideLeft, room) + rest;
}

LocationPath::LocationPath(const QString &path, std::optional<TextRole> style, QWidget *parent)
    : QWidget(parent)
    , m_path(path)
{
    if (style)
        setTextStyle(this, *style);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refit();
}

void LocationPath::setPath(const QString &path)
{
    // An unchanged path skips the geometry update and the refit.
    if (path == m_path)
        return;
    m_path = path;
    updateGeometry();
    refit();
}

QString LocationPath::displayedText() const
{
    return fontMetrics().elidedText(m_shown, Qt::ElideRight, width());
}

void LocationPath::refit()
{
    const QFontMetricsF metrics(font());
    m_shown = fitLocationPath(m_path, metrics, double(width()));
    // A tooltip only when the drawn text differs from the full path, that is, when the path was
    // shortened or cut.
    setToolTip(displayedText() == m_path ? QString() : plainToolTip(m_path));
    setAccessibleName(m_path);
    update();
}

QSize LocationPath::sizeHint() const
{
    // Rounded up with one pixel to spare, so a widget given this width never elides the path
    // through integer rounding.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(m_path)) + 1, fontMetrics().height()};
}

QSize LocationPath::minimumSizeHint() const
{
    // The narrowest useful width is a lone ellipsis.
    return {fontMetrics().horizontalAdvance(ellipsis), fontMetrics().height()};
}

void LocationPath::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

void LocationPath::resizeEvent(QResizeEvent *)
{
    refit();
}

void LocationPath::changeEvent(QEvent *event)
{
    // A font change alters both the size hint and the fitted text. The event is still passed to
    // the base class afterwards.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        refit();
    }
    QWidget::changeEvent(event);
}

} // namespace kelvara::ui

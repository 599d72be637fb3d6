/*
 * Classifies a window as compact by thresholds on its size, picks the edge placement of the
 * floating add button for low windows, and computes that button's corner from the area, the
 * safe-area insets and the layout direction.
 */
#include "ui/shared/screen_size.h"

#include <QWidget>

namespace kelvara::ui {

namespace {

constexpr int kCompactWidth = 560;
constexpr int kCompactHeight = 500;

QSize windowSizeOf(const QWidget *context)
{
    // A null context gives an invalid QSize with width -1, which isCompactSize counts as compact.
    return context ? context->window()->size() : QSize();
}

} // namespace

bool isCompactSize(const QSize &windowSize)
{
    return windowSize.width() < kCompactWidth || windowSize.height() < kCompactHeight;
}

bool isCompactScreen(const QWidget *context)
{
    return isCompactSize(windowSizeOf(context));
}

std::optional<FabLocation> fabLocationForSize(const QSize &windowSize)
{
    if (windowSize.height() < kCompactHeight)
        return FabLocation::edgeEndFloat;
    return std::nullopt;
}

std::optional<FabLocation> phoneFabLocation(const QWidget *context)
{
    return fabLocationForSize(windowSizeOf(context));
}

QPoint fabPosition(FabLocation location, const QSize &area, const QSize &button, const QMargins &safeArea,
                   Qt::LayoutDirection direction)
{
    const bool rtl = direction == Qt::RightToLeft;
    const int endInset = rtl ? safeArea.left() : safeArea.right();
    // The standard place keeps out of the inset; the edge place moves back by it.
    const int fromEnd = kFabMargin + (location == FabLocation::endFloat ? endInset : 0);
    // In left-to-right with area width 400, button 56 and right inset 24, endFloat gives x = 400 −
    // 40 − 56 = 304 and edgeEndFloat gives x = 328. The bottom inset is always subtracted from y.
    const int x = rtl ? fromEnd : area.width() - fromEnd - button.width();
    const int y = area.height() - kFabMargin - safeArea.bottom() - button.height();
    return {x, y};
}

} // namespace kelvara::ui

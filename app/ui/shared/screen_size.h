#pragma once

#include <optional>

#include <QMargins>
#include <QPoint>
#include <QSize>

class QWidget;

// The screen-size tests that switch layouts, and where the floating add button goes.
namespace kelvara::ui {

// A window narrower than 560 or lower than 500 logical pixels (560 x 500 is not compact).
bool isCompactSize(const QSize &windowSize);
// Of the window `context` is in.
bool isCompactScreen(const QWidget *context);

// The floating add button's distance from the edges of its area.
inline constexpr int kFabMargin = 16;

enum class FabLocation {
    // The standard place: floating at the bottom end corner, 16 from the edges, inside the
    // window's safe area.
    endFloat,
    // Like endFloat, but 16 from the window's end edge even where the window reports a side
    // inset (a display cut-out on a low, wide screen).
    edgeEndFloat,
};

// edgeEndFloat on windows lower than 500 logical pixels; none (the page's default,
// endFloat) otherwise.
std::optional<FabLocation> fabLocationForSize(const QSize &windowSize);
std::optional<FabLocation> phoneFabLocation(const QWidget *context);

// The top-left corner of a button of `button` size in an `area` at `location`, given the
// window's safe-area insets and the layout direction.
QPoint fabPosition(FabLocation location, const QSize &area, const QSize &button, const QMargins &safeArea,
                   Qt::LayoutDirection direction);

} // namespace kelvara::ui

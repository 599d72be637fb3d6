#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ui/recognition/camera.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The viewfinder's decisions as plain values: what it shows, where the preview and the focus
// marker go. No widgets here.
namespace kelvara::ui::recognition {

enum class ViewfinderState {
    noCamera,         // the computer has no camera
    permissionDenied, // the camera was refused (a code beginning with "CameraAccess")
    unavailable,      // any other failure while opening
    opening,          // no camera open yet: a progress indicator
    preview,          // the live picture
};

// First match wins, in the order of the states.
ViewfinderState viewfinderState(bool noCamera, const std::optional<CameraException> &failure, bool initialized);

// The text of a state that shows one; empty for the others.
QString viewfinderMessage(ViewfinderState state, const std::optional<CameraException> &failure,
                          const l10n::AppLocalizations &l);

// The preview inside `area` at the camera's aspect ratio (width ÷ height), as large as fits, centred.
QRectF previewRect(const QRectF &area, double aspectRatio);

// A tap at `position` in a preview of `size` as fractions of its width and height, each held
// to 0 … 1; none when the preview has no width or no height.
std::optional<QPointF> focusPointAt(QPointF position, QSizeF size);

// The 64 × 64 marker centred on the focus point, in the preview's coordinates (it may reach
// past the preview's edges).
QRectF focusMarkerRect(QPointF focusPoint, QSizeF previewSize);

} // namespace kelvara::ui::recognition

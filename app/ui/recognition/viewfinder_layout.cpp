/*
 * Turns the camera's situation into plain values for the viewfinder widget: which state it is in,
 * the message for that state, where the preview sits, and where a tap lands as a focus point and
 * marker. The functions keep no state. The preview rectangle's size is the size that focusPointAt
 * and focusMarkerRect measure against.
 */
#include "ui/recognition/viewfinder_layout.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace kelvara::ui::recognition {

ViewfinderState viewfinderState(bool noCamera, const std::optional<CameraException> &failure, bool initialized)
{
    if (noCamera)
        return ViewfinderState::noCamera;
    // A failure is checked before `initialized`, so a failed camera never shows the preview. Any
    // failure code that does not begin with "CameraAccess" counts as unavailable.
    if (failure)
        return failure->code().startsWith(QLatin1String("CameraAccess")) ? ViewfinderState::permissionDenied
                                                                         : ViewfinderState::unavailable;
    return initialized ? ViewfinderState::preview : ViewfinderState::opening;
}

QString viewfinderMessage(ViewfinderState state, const std::optional<CameraException> &failure,
                          const l10n::AppLocalizations &l)
{
    switch (state) {
    case ViewfinderState::noCamera:
        return l.photoNoCamera();
    case ViewfinderState::permissionDenied:
        return l.scanPermissionDenied();
    case ViewfinderState::unavailable:
        return l.scanUnavailable(failure ? failure->text() : QString());
    case ViewfinderState::opening:
    case ViewfinderState::preview:
        break;
    }
    return {};
}

QRectF previewRect(const QRectF &area, double aspectRatio)
{
    if (area.isEmpty() || aspectRatio <= 0)
        return area;
    // Fit by width first, then fall back to height. For an 800 × 600 area: a ratio of 16/9 gives
    // 800 × 450, which fits; a ratio of 1.0 gives 800 × 800, which is too tall, so it becomes 600
    // × 600, centred with x from 100 to 700.
    QSizeF size(area.width(), area.width() / aspectRatio);
    if (size.height() > area.height())
        size = QSizeF(area.height() * aspectRatio, area.height());
    QRectF rect(QPointF(), size);
    rect.moveCenter(area.center());
    return rect;
}

std::optional<QPointF> focusPointAt(QPointF position, QSizeF size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    // A release past the preview's edge still yields a point, held to the nearest edge.
    return QPointF(std::clamp(position.x() / size.width(), 0.0, 1.0), std::clamp(position.y() / size.height(), 0.0, 1.0));
}

QRectF focusMarkerRect(QPointF focusPoint, QSizeF previewSize)
{
    return QRectF(focusPoint.x() * previewSize.width() - 32, focusPoint.y() * previewSize.height() - 32, 64, 64);
}

} // namespace kelvara::ui::recognition

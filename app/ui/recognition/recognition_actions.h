#pragma once

#include <optional>

#include <QFuture>
#include <QList>

#include "recognition/photo_recognition.h"

class QWidget;

namespace kelvara {
class Providers;
}

// What the recognition screens call between the user and the recognition service: the one-time
// consent, choosing image files, and recognising a photo into catalogue parts. `context` is the
// calling screen: dialogs and messages show in its window, and an action whose screen has gone
// stops there (its future is cancelled). UI thread.
namespace kelvara::ui::recognition {

using kelvara::recognition::PhotoRecognition;
using kelvara::recognition::RecognitionPhoto;

// True when photos may be sent: at once when the user agreed before; otherwise after asking, and
// only when the user chooses "Continue", which is stored (photoRecognitionAccepted) before the
// answer comes. Any other answer is false and stores nothing, so the question comes again.
QFuture<bool> confirmPhotoUpload(QWidget *context, Providers &providers);

// One image file chosen by the user, read whole; none when nothing was chosen. A failure of the
// platform's picker shows "Can't use the camera: …" for 4 s and gives none; a file that cannot
// be read fails the future (FileError).
QFuture<std::optional<RecognitionPhoto>> pickRecognitionPhoto(QWidget *context);
// Several image files, read one after another in the picker's order, each named by the last part
// of its path; empty when none was chosen or the picker failed (with the same message).
QFuture<QList<RecognitionPhoto>> pickRecognitionPhotos(QWidget *context);

// Sends the photo to the recognition service (brickognizeProvider) and joins the answer with the
// current catalogue in one look-up: the candidates in the answer's order, each with its part and
// category name when the catalogue has them, and the first colour the colour table converts.
// Every failure passes through.
QFuture<PhotoRecognition> recognizePhoto(Providers &providers, const RecognitionPhoto &photo);

} // namespace kelvara::ui::recognition

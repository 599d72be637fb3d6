#include "ui/recognition/recognition_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include "app_thread_future.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/recognition/photo_picker.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui::recognition {

namespace {

// Read off the UI thread, in the order given.
QList<RecognitionPhoto> readPhotos(const QStringList &paths)
{
    QList<RecognitionPhoto> photos;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(file.errorString(), path);
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileError(file.errorString(), path);
        photos.append(RecognitionPhoto{std::move(bytes), QFileInfo(path).fileName()});
    }
    return photos;
}

// The chosen files, read; a failure of the picker itself is shown while the screen is there and
// reads as nothing chosen.
QFuture<QList<RecognitionPhoto>> pickAndRead(QWidget *context, bool several)
{
    QPointer<QWidget> screen(context);
    QFuture<QStringList> picked;
    try {
        picked = photoFilePicker().pickImages(context, several);
    } catch (...) {
        picked = QtFuture::makeExceptionalFuture<QStringList>(std::current_exception());
    }
    return picked
        .then(qApp,
              [screen](const QFuture<QStringList> &done) {
                  QStringList paths;
                  // Read here rather than with onFailed, which crashes in Qt 6.4 after a
                  // cancellation (the screen gone while its dialog was open).
                  try {
                      paths = done.result();
                  } catch (const PickerException &failure) {
                      if (screen)
                          showMessage(screen, l10n::AppLocalizations::of(screen).photoCameraFailed(failure.text()));
                  }
                  if (paths.isEmpty())
                      return QtFuture::makeReadyFuture(QList<RecognitionPhoto>());
                  // A FileError arrives as itself.
                  return runInPool([paths] { return readPhotos(paths); });
              })
        .unwrap();
}

} // namespace

QFuture<bool> confirmPhotoUpload(QWidget *context, Providers &providers)
{
    PreferencesStore &store = providers.services().preferencesStore();
    if (store.value().photoRecognitionAccepted)
        return QtFuture::makeReadyFuture(true);
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    Confirmation question;
    question.icon = QStringLiteral("photo_camera");
    question.title = l.photoConsentTitle();
    question.message = l.photoConsentMessage();
    question.confirmLabel = l.photoConsentAccept();
    QPointer<QWidget> screen(context);
    return confirm(context, question)
        .then(qApp,
              [&store, screen](bool accepted) {
                  if (!accepted)
                      return QtFuture::makeReadyFuture(false);
                  // The preferences as they are now, which the dialog may have outlived.
                  QFuture<void> written =
                      store.update(store.value().copyWith(PreferencesChange{.photoRecognitionAccepted = true}));
                  // The agreement holds for this run even when it could not be written (the
                  // store keeps it); the failure is shown, and the question comes again next run.
                  if (screen)
                      written = reportFailure(screen, written);
                  return written.then([](QFuture<void>) { return true; });
              })
        .unwrap();
}

QFuture<std::optional<RecognitionPhoto>> pickRecognitionPhoto(QWidget *context)
{
    return pickAndRead(context, false).then([](const QList<RecognitionPhoto> &photos) {
        return photos.isEmpty() ? std::nullopt : std::optional<RecognitionPhoto>(photos.first());
    });
}

QFuture<QList<RecognitionPhoto>> pickRecognitionPhotos(QWidget *context)
{
    return pickAndRead(context, true);
}

QFuture<PhotoRecognition> recognizePhoto(Providers &providers, const RecognitionPhoto &photo)
{
    Providers *hub = &providers;
    return kelvara::recognition::recognizePhoto(providers.brickognizeProvider(), photo,
                                                providers.catalogRepoProvider().current(),
                                                [hub] { return hub->categoryNamesProvider().awaitValue(hub); });
}

} // namespace kelvara::ui::recognition

#include "ui/recognition/photo_picker.h"

#include <memory>

#include <QFileDialog>
#include <QPromise>
#include <QStandardPaths>

namespace kelvara::ui::recognition {

PickerException::PickerException(const QString &code, const QString &message)
    : std::runtime_error((message.isEmpty() ? code : message).toStdString())
    , m_code(code)
    , m_message(message)
{
}

QString imageFileFilter()
{
    return QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)");
}

namespace {

// Qt's open-file dialog, window-modal and without a nested event loop: the answer comes with
// the dialog's signals.
class DialogPicker : public PhotoFilePicker
{
public:
    QFuture<QStringList> pickImages(QWidget *context, bool several) override
    {
        auto promise = std::make_shared<QPromise<QStringList>>();
        promise->start();
        auto *dialog = new QFileDialog(context ? context->window() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setNameFilter(imageFileFilter());
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [promise](const QStringList &files) {
            promise->addResult(files);
            promise->finish();
        });
        // Closed without a choice; after filesSelected this finds the promise finished.
        QObject::connect(dialog, &QDialog::finished, dialog, [promise] {
            if (!promise->future().isFinished()) {
                promise->addResult(QStringList());
                promise->finish();
            }
        });
        dialog->open();
        return promise->future();
    }
};

PhotoFilePicker *&chosenPicker()
{
    static PhotoFilePicker *picker = nullptr;
    return picker;
}

} // namespace

PhotoFilePicker &photoFilePicker()
{
    if (PhotoFilePicker *picker = chosenPicker())
        return *picker;
    static DialogPicker dialog;
    return dialog;
}

void setPhotoFilePicker(PhotoFilePicker *picker)
{
    chosenPicker() = picker;
}

} // namespace kelvara::ui::recognition

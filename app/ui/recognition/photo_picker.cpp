/*
 * The image picker: a default implementation that opens the shared file dialog, and a slot for a
 * replacement. photoFilePicker reads that slot on each call and falls back to the dialog when it
 * is empty.
 */
#include "ui/recognition/photo_picker.h"

namespace kelvara::ui::recognition {

PickerException::PickerException(const QString &code, const QString &message)
    : std::runtime_error((message.isEmpty() ? code : message).toStdString())
    , m_code(code)
    , m_message(message)
{
}

FileTypes imageFileTypes()
{
    return {QStringLiteral("Images"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
             QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
             QStringLiteral("apng")}};
}

namespace {

class DialogPicker : public PhotoFilePicker
{
public:
    QFuture<QStringList> pickImages(QWidget *context, bool several) override
    {
        const OpenFileRequest request{.types = imageFileTypes()};
        if (several)
            return chooseFilesToOpen(context, request);
        // Turns the single-file result into a one-item list, or an empty one when nothing was
        // chosen, so both modes return the same shape.
        return chooseFileToOpen(context, request).then([](const std::optional<QString> &path) {
            return path ? QStringList{*path} : QStringList();
        });
    }
};

PhotoFilePicker *&chosenPicker()
{
    // A plain pointer that is not owned here; the caller keeps the picker alive while it is set.
    static PhotoFilePicker *picker = nullptr;
    return picker;
}

} // namespace

PhotoFilePicker &photoFilePicker()
{
    if (PhotoFilePicker *picker = chosenPicker())
        return *picker;
    // Built on first use only when no picker is set, and kept until the program ends.
    static DialogPicker dialog;
    return dialog;
}

void setPhotoFilePicker(PhotoFilePicker *picker)
{
    chosenPicker() = picker;
}

} // namespace kelvara::ui::recognition

#pragma once

#include <stdexcept>

#include <QFuture>
#include <QString>
#include <QStringList>

#include "ui/shared/file_dialogs.h"

class QWidget;

// The picker of image files, behind an interface so that tests may choose files without a
// dialog. The program's picker is the shared open-file dialog (ui/shared/file_dialogs.h) with
// one group of types, "Images".
namespace kelvara::ui::recognition {

// A failure the platform reported while picking, with its code and message.
class PickerException : public std::runtime_error
{
public:
    PickerException(const QString &code, const QString &message);

    QString code() const { return m_code; }
    QString message() const { return m_message; }
    // The message, or the code when there is none.
    QString text() const { return m_message.isEmpty() ? m_code : m_message; }

private:
    QString m_code;
    QString m_message;
};

class PhotoFilePicker
{
public:
    virtual ~PhotoFilePicker() = default;

    // The paths of the images the user chose in the window of `context`, in the picker's order;
    // empty when none was chosen. One image unless `several`. Fails with PickerException.
    virtual QFuture<QStringList> pickImages(QWidget *context, bool several) = 0;
};

// The picker's one group of types: "Images", with jpg, jpeg, png, bmp, webp, gif, tif, tiff and
// apng.
FileTypes imageFileTypes();

// The program's picker: the one set with setPhotoFilePicker, else the open-file dialog.
PhotoFilePicker &photoFilePicker();
// Makes `picker` (kept by the caller) the program's picker; null goes back to the dialog.
void setPhotoFilePicker(PhotoFilePicker *picker);

} // namespace kelvara::ui::recognition

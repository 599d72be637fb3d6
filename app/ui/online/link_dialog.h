#pragma once

#include <optional>

#include <QFuture>
#include <QString>

#include "ui/shared/alert_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class InputField;
}

namespace kelvara::ui::online {

// The longest name of this device the service is given.
inline constexpr int deviceNameLimit = 60;

// The name as it is sent: trimmed, then at most `deviceNameLimit` UTF-16 units, never ending
// inside a surrogate pair.
QString cutDeviceName(const QString &name);
// The name the dialog starts with: the one this computer was last linked with, else its host
// name.
QString proposedDeviceName(const std::optional<QString> &previous, const QString &hostName);

// Links this computer to an account of the online service: the one-time code (kept in its
// grouped form as it is typed) and a name for this device. Failures stay inside the dialog, in
// the words of onlineErrorText; it closes with true once linked. A click beside it does not
// close it.
class OnlineLinkDialog : public AlertDialog
{
    Q_OBJECT
public:
    OnlineLinkDialog(Providers &providers, const std::optional<QString> &code, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *linkButton() const { return m_link; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The error under the fields; hidden without one.
    QLabel *errorLabel() const { return m_error; }
    bool isBusy() const { return m_busy; }
    // A code of 12 characters and a name that is not blank.
    bool isValid() const;

private:
    void link();
    void refresh();

    Providers &m_providers;
    QLineEdit *m_code;
    QLineEdit *m_name;
    InputField *m_nameField;
    QLabel *m_counter;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_link;
    bool m_busy = false;
};

// Shows the link dialog; true when this computer was linked, after "Sync activated with the
// account …" at the bottom of the window.
QFuture<bool> showOnlineLinkDialog(QWidget *context, Providers &providers, const std::optional<QString> &code);

} // namespace kelvara::ui::online

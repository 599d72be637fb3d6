#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QSet>
#include <QTimer>

#include "sync/online/online_answers.h"
#include "ui/shared/alert_dialog.h"

class QLabel;
class QPushButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui::online {

// The time left on a code: whole minutes, ":" and the seconds of the last minute in two digits
// (299 s read 4:59, 3600 s 60:00); a part of a second left counts as that second gone.
QString remainingText(std::chrono::milliseconds remaining);
// A code has expired only once its remaining time is below zero (0:00 is still valid).
bool isExpired(const QDateTime &expiresAt, const QDateTime &now);

// What the pairing dialog shows: the spinner of the first request, the failure, nothing (a
// failure that is no answer of the service), the code, or the device that used the code.
enum class PairingView { loading, error, nothing, code, added };

struct PairingFacts
{
    bool busy = false;
    bool hasCode = false;
    // The last request failed with a message to show.
    bool failed = false;
    bool expired = false;
    // A device has been linked with the code shown.
    bool used = false;
};

struct PairingLook
{
    PairingView view = PairingView::nothing;
    // "New code" beside "Close": after expiry, a failure or a use.
    bool newCodeOffered = false;
};

// A used code is never shown again: it links nothing more.
PairingLook pairingLook(const PairingFacts &facts);

// The QR code of the device-link URI, 200 square with a quiet zone of 10, on white in a white
// rounded box; faded to 25 % once the code has expired.
class LinkQrCode : public QWidget
{
    Q_OBJECT
public:
    explicit LinkQrCode(QWidget *parent = nullptr);

    void setCode(const QString &code);
    void setFaded(bool faded);
    // The modules as drawn, for tests: none without a code.
    QImage render() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_faded = false;
};

// Asks the online service for a short-lived pairing code and shows it, with its QR code and a
// countdown, so that another device can be linked with it. At expiry it stays open with the
// code faded and struck through; "New code" asks again only when pressed. While a code is
// shown it looks at the account's devices every few seconds: once a new one appears, the code
// has been used and the dialog names that device instead. A click beside it closes it.
class PairingDialog : public AlertDialog
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit PairingDialog(Providers &providers, Clock clock = {}, QWidget *parent = nullptr);

    std::optional<sync::PairingCode> code() const { return m_code; }
    bool isBusy() const { return m_busy; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QLabel *validityLabel() const { return m_validity; }
    QLabel *errorLabel() const { return m_error; }
    // "… is now linked": shown once the code was used.
    QLabel *doneLabel() const { return m_done; }
    // Whether it still asks the service whether the code was used.
    bool isWatchingForUse() const { return m_watch.isActive(); }
    LinkQrCode *qrCode() const { return m_qr; }
    QPushButton *newCodeButton() const { return m_newCode; }
    QPushButton *closeButton() const { return m_close; }
    // Whether the code shown has expired now.
    bool hasExpired() const;
    // Redraws as the ticker does once a second.
    void tick() { refresh(); }

private:
    void create();
    void refresh();
    // Asks for the account's devices: the first answer after a new code is what the account
    // held before it, a later one with another device tells that the code was used.
    void lookForUse();

    Providers &m_providers;
    Clock m_clock;
    std::optional<sync::PairingCode> m_code;
    // The failure of the last request for a code, shown in the user's words.
    std::exception_ptr m_failure;
    bool m_busy = false;
    QTimer m_ticker;
    QTimer m_watch;
    // The ids of the devices before the code shown could be used; none until known.
    std::optional<QSet<QString>> m_devicesBefore;
    // The name of the device linked with the code shown.
    std::optional<QString> m_addedDevice;
    bool m_looking = false;
    // Raised with each new code, so that a late answer about an older one is dropped.
    quint64 m_codeGeneration = 0;
    QWidget *m_loading;
    QLabel *m_error;
    QWidget *m_doneBox;
    QLabel *m_done;
    QWidget *m_codeBox;
    QLabel *m_help;
    LinkQrCode *m_qr;
    QLabel *m_codeLabel;
    QLabel *m_validity;
    QPushButton *m_newCode;
    QPushButton *m_close;
};

// Shows the pairing dialog; ends when it closes.
QFuture<void> showPairingDialog(QWidget *context, Providers &providers);

} // namespace kelvara::ui::online

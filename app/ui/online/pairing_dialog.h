#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QFuture>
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
// code faded and struck through; "New code" asks again only when pressed. A click beside it
// closes it.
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

    Providers &m_providers;
    Clock m_clock;
    std::optional<sync::PairingCode> m_code;
    std::optional<sync::OnlineError> m_errorKind;
    bool m_busy = false;
    QTimer m_ticker;
    QWidget *m_loading;
    QLabel *m_error;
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

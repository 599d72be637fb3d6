#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "sync/online/online_answers.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class AddButton;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::online {

// "Windows", "macOS", "Linux", "iOS", "Android"; any other platform as it is.
QString platformName(const QString &platform);
// The symbol of a device's platform: a smartphone, a laptop or a desktop computer.
QString platformIcon(const QString &platform);
// "Kelvara 1.1.1 (5)" for "1.1.1+5", "Kelvara 1.2" for "1.2".
QString appVersionText(const QString &version);
// The lines under a device's name: "This device", the platform with the version, the last
// access; empty lines are left out.
QStringList deviceLines(const l10n::AppLocalizations &l, const QString &languageCode, const sync::OnlineDevice &device,
                        bool thisDevice);
// Whether the device is this computer: the service says so, or it has this computer's id.
bool isThisDevice(const sync::OnlineDevice &device, const std::optional<QString> &ownId);

// Every device linked to the account: this computer marked, the others with "Unlink"; a button
// to link another device shows the pairing dialog. Loaded when it opens, after each unlinking,
// after the pairing dialog and on "Refresh"; the newest load wins.
class OnlineDevicesPage : public QWidget
{
    Q_OBJECT
public:
    explicit OnlineDevicesPage(Providers &providers, QWidget *parent = nullptr);

    TopBar *topBar() const { return m_bar; }
    QToolButton *refreshButton() const { return m_refresh; }
    AddButton *addButton() const { return m_add; }
    bool isLoading() const { return m_loading; }
    // The message of a failed load; hidden otherwise.
    QLabel *errorLabel() const { return m_error; }
    // The devices shown, in the service's order.
    QList<sync::OnlineDevice> devices() const { return m_devices; }
    // The cards of the devices, in the same order.
    QList<QWidget *> cards() const { return m_cards; }

Q_SIGNALS:
    // A load ended (with a list or a failure).
    void loaded();

private:
    void reload();
    void showDevices(const QList<sync::OnlineDevice> &devices);
    void revoke(const sync::OnlineDevice &device);
    QWidget *makeCard(const sync::OnlineDevice &device);

    Providers &m_providers;
    TopBar *m_bar;
    QToolButton *m_refresh;
    QStackedWidget *m_body;
    QWidget *m_spinner;
    QLabel *m_error;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    AddButton *m_add;
    QList<sync::OnlineDevice> m_devices;
    QList<QWidget *> m_cards;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace kelvara::ui::online

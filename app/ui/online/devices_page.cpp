/*
 * Shows the devices linked to the online account and lets the user link or unlink them. A stacked
 * body switches between a spinner, an error label and a scrolling list of cards. reload fetches
 * the list from the online client, showDevices rebuilds the cards, and revoke asks, unlinks and
 * reloads. A generation counter lets only the latest load show its answer, and the kept device
 * list lets a language change rebuild the cards without fetching them again.
 */
#include "ui/online/devices_page.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "sync/online/online_client.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/actions/sync_action.h"
#include "ui/online/pairing_dialog.h"
#include "ui/shared/add_button.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::online {

using L = l10n::AppLocalizations;

namespace {

constexpr int kMaxWidth = 700;
constexpr int kBottomRoom = 96;

} // namespace

// Maps known platform keys to display names; any other key, an empty one included, is shown as it
// is.
QString platformName(const QString &platform)
{
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("windows"), QStringLiteral("Windows")}, {QStringLiteral("macos"), QStringLiteral("macOS")},
        {QStringLiteral("linux"), QStringLiteral("Linux")},     {QStringLiteral("ios"), QStringLiteral("iOS")},
        {QStringLiteral("android"), QStringLiteral("Android")},
    };
    for (const auto &[key, name] : names)
        if (platform == key)
            return name;
    return platform;
}

QString platformIcon(const QString &platform)
{
    if (platform == QLatin1String("ios") || platform == QLatin1String("android"))
        return QStringLiteral("mobile");
    if (platform == QLatin1String("macos"))
        return QStringLiteral("laptop_mac");
    // Every other platform, Linux and unknown ones included, gets the desktop icon.
    return QStringLiteral("desktop_windows");
}

// A build suffix after the first plus goes in parentheses: "1.2.3+45" becomes the app name
// followed by "1.2.3 (45)"; without a plus, the version follows the name unchanged.
QString appVersionText(const QString &version)
{
    const qsizetype plus = version.indexOf(u'+');
    if (plus < 0)
        return QStringLiteral("Kelvara ") + version;
    return QStringLiteral("Kelvara %1 (%2)").arg(version.left(plus), version.mid(plus + 1));
}

bool isThisDevice(const sync::OnlineDevice &device, const std::optional<QString> &ownId)
{
    // The device is this one either when the service flags it or when its id matches the id stored
    // locally; with no stored id, only the flag counts.
    return device.isThisDevice || (ownId && device.deviceId == *ownId);
}

// Gives up to three lines: the this-device note, the platform with its version, and the last-seen
// time; an Android device that is not this one and has no version or last-seen time gives just
// "Android".
QStringList deviceLines(const L &l, const QString &languageCode, const sync::OnlineDevice &device, bool thisDevice)
{
    QStringList lines;
    if (thisDevice)
        lines << l.onlineThisDevice();
    QString platform = platformName(device.platform);
    if (device.appVersion && !device.appVersion->isEmpty())
        platform += QStringLiteral(" · ") + appVersionText(*device.appVersion);
    lines << platform;
    if (device.lastSeen)
        lines << l.onlineLastSeen(formatDateTime(languageCode, *device.lastSeen));
    return lines;
}

OnlineDevicesPage::OnlineDevicesPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    setObjectName(QStringLiteral("onlineDevicesPage"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new TopBar(this);
    m_refresh = m_bar->addIconAction(QStringLiteral("refresh"), QString());
    column->addWidget(m_bar);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    // Pages are added in a fixed order (spinner 0, error 1, list 2), and later code switches
    // between them by these indexes.
    m_spinner = loadingBox(m_body);
    m_body->addWidget(m_spinner);
    m_error = createLabel(TextRole::bodyLarge, ColorRole::onSurfaceVariant);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(32, 32, 32, 32);
    m_body->addWidget(centredBox(m_error, m_body));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, kBottomRoom);
    m_listLayout->setSpacing(8);
    auto *listPage = new QWidget;
    setScrollingBody(listPage, m_list, kMaxWidth);
    m_body->addWidget(listPage);

    m_add = new AddButton(m_body, this);
    m_add->setIcon(icon(QStringLiteral("link")));
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The list is reloaded whenever the pairing dialog ends, whatever its outcome; the watcher
        // is parented to the page, so it is deleted along with it.
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            reload();
        });
        watcher->setFuture(showPairingDialog(this, m_providers));
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    onLanguageChanged(this, [this](const L &l) {
        m_bar->setTitle(l.onlineDevices());
        m_refresh->setToolTip(l.refresh());
        m_add->setLabel(l.onlineAddDevice());
        // Cards hold translated text, so they are rebuilt from the kept devices; while a load is
        // pending, its answer builds them in the new language.
        if (!m_loading && m_body->currentWidget() != m_spinner)
            showDevices(m_devices);
    });
    reload();
}

void OnlineDevicesPage::reload()
{
    // The handler keeps this number, and only the load whose number is still current may change
    // the page.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_body->setCurrentWidget(m_spinner);
    OnlineAccountProvider::of(m_providers).invalidate();
    auto *watcher = new QFutureWatcher<QList<sync::OnlineDevice>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer load replaced this one: its answer is not shown.
        if (generation != m_generation)
            return;
        m_loading = false;
        const L &l = L::of(this);
        try {
            watcher->future().waitForFinished(); // a failure first: it also reads as cancelled
            if (watcher->future().isCanceled())
                throw std::runtime_error("cancelled");
            showDevices(watcher->future().result());
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Dispositivi non letti: ") + QString::fromUtf8(error.what());
            m_error->setText(onlineFailureText(l, error));
            m_body->setCurrentIndex(1);
        }
        // Emitted after every load that is still current, whether it showed devices or an error.
        Q_EMIT loaded();
    });
    watcher->setFuture(m_providers.services().onlineClient().devices());
}

void OnlineDevicesPage::showDevices(const QList<sync::OnlineDevice> &devices)
{
    m_devices = devices;
    // The old cards are deleted first; the loop then frees what is left in the layout, among it
    // the stretch the previous call appended, so stretches do not pile up.
    qDeleteAll(m_cards);
    m_cards.clear();
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    for (const sync::OnlineDevice &device : devices) {
        QWidget *card = makeCard(device);
        m_cards << card;
        m_listLayout->addWidget(card);
    }
    m_listLayout->addStretch(1);
    m_body->setCurrentIndex(2);
}

QWidget *OnlineDevicesPage::makeCard(const sync::OnlineDevice &device)
{
    const L &l = L::of(this);
    // Whether the card is for this device decides its first line and whether it can be unlinked.
    const bool mine = isThisDevice(device, m_providers.services().syncStateStore().value().onlineDeviceId);
    auto *card = new Card;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *tile = new ListTile(card);
    tile->setLeading(createSymbol(platformIcon(device.platform), ColorRole::onSurfaceVariant, 24));
    tile->titleLabel()->setTextFormat(Qt::PlainText);
    tile->subtitleLabel()->setTextFormat(Qt::PlainText);
    tile->setTitle(device.name);
    tile->setSubtitle(deviceLines(l, languageOf(this), device, mine).join(u'\n'));
    if (!mine) {
        auto *unlink = new QPushButton(l.onlineRevoke());
        unlink->setObjectName(QStringLiteral("revokeDevice"));
        styleButton(unlink, ButtonKind::text);
        // The device is copied into the handler, so a later rebuild of the list does not affect
        // it.
        connect(unlink, &QPushButton::clicked, this, [this, device] { revoke(device); });
        tile->setTrailing(unlink);
    }
    layout->addWidget(tile);
    return card;
}

void OnlineDevicesPage::revoke(const sync::OnlineDevice &device)
{
    const L &l = L::of(this);
    Confirmation question;
    question.title = l.onlineRevoke();
    question.message = l.onlineRevokeConfirm(device.name);
    question.confirmLabel = l.onlineRevoke();
    const QString id = device.deviceId;
    // The answer is handled in the page's context; a no ends here without contacting the service.
    confirm(this, question).then(this, [this, id](bool yes) {
        if (!yes)
            return;
        QPointer<MessageArea> messages = &MessageArea::of(this);
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, messages] {
            watcher->deleteLater();
            try {
                watcher->future().waitForFinished();
            } catch (const sync::OnlineException &error) {
                if (messages)
                    messages->showMessage(onlineErrorText(L::of(this), error.error()));
            } catch (const std::exception &error) {
                // Not the service's answer: the list stays as it is.
                qDebug().noquote() << QStringLiteral("Dispositivo non scollegato: ") + QString::fromUtf8(error.what());
                if (messages)
                    messages->showMessage(onlineFailureText(L::of(this), error));
                return;
            }
            // Reached on success and after a service error.
            reload();
        });
        watcher->setFuture(m_providers.services().onlineClient().revokeDevice(id));
    });
}

} // namespace kelvara::ui::online

/*
 * Builds the sync settings: a head that either invites the user to enter a link code or shows the
 * linked account with its quota bar, figures and Devices and Unlink buttons, and below it a choice
 * between the online and folder destinations, each with its own tile. Every widget redraws through
 * its own refresh(), which reads the current SyncState from the providers. Each widget calls
 * refresh() again when the sync state or the language changes, and the tiles also do so for
 * failures, folder copies and the busy flag. A refresh that finds no localization scope does
 * nothing, so a widget built before it joins a window is first drawn by the language callback. The
 * tile base class owns the watching, and its subclasses supply only draw() and retranslate().
 */
#include "ui/settings/sync_section.h"

#include <algorithm>
#include <optional>

#include <QBoxLayout>
#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "sync/online/online_client.h"
#include "sync/remote_folder.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/actions/sync_action.h"
#include "ui/actions/sync_status.h"
#include "ui/routes.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::settings {

using L = l10n::AppLocalizations;

namespace {

// The used space of the account: a bar with rounded ends, 4 high.
class QuotaBar : public QWidget
{
public:
    explicit QuotaBar(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Eight high with a corner radius of 4, half the height, so both ends of the track and of
        // the fill are fully round.
        setFixedHeight(8);
        // The colours are read from Theme::current() at paint time, so a repaint is all a theme
        // change needs.
        onThemeChanged(this, [this](const Theme &) { update(); });
    }

    void setFraction(double fraction)
    {
        // Not clamped here; callers pass quotaFraction's result, which is already within 0 … 1.
        m_fraction = fraction;
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const ColorScheme &colors = Theme::current().colors;
        const QRectF track(0, 0, width(), height());
        painter.setBrush(colors.surfaceContainerHighest());
        painter.drawRoundedRect(track, 4, 4);
        // A zero fraction draws no fill. Any positive fraction is at least 8 wide, so a small
        // share still shows as a round dot: a width of 200 at 0.01 gives 2, which is raised to 8.
        if (m_fraction > 0) {
            painter.setBrush(colors.primary());
            painter.drawRoundedRect(QRectF(0, 0, std::max(8.0, width() * m_fraction), height()), 4, 4);
        }
    }

private:
    double m_fraction = 0;
};

// The symbol of a destination in use: where its synchronisation stands.
QLabel *standingSymbol(const sync::SyncState &state, const SyncSight &sight)
{
    // Only the failed standing is drawn in the error colour; every other standing uses
    // onSurfaceVariant.
    const SyncStanding standing = syncStanding(state, sight);
    return createSymbol(syncStandingSymbol(standing),
                        standing == SyncStanding::failed ? ColorRole::error : ColorRole::onSurfaceVariant, 24);
}

QLabel *plainLabel(TextRole role, ColorRole color)
{
    QLabel *label = createLabel(role, color);
    // Plain text, so account names and folder descriptions are shown as written and never read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A destination's button, named for tests; with `icon` and styled as `kind` when given.
QPushButton *destinationButton(const QString &name, const QIcon &icon = {},
                               std::optional<ButtonKind> kind = std::nullopt)
{
    // Created without a parent. SyncDestinationTile's constructor passes it into the row's
    // ActionListTile.
    auto *button = new QPushButton(icon, QString());
    button->setObjectName(name);
    if (kind)
        styleButton(button, *kind);
    return button;
}

} // namespace

QString formatBytes(const QString &languageCode, qint64 bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    double value = double(bytes);
    int unit = 0;
    // Divides by 1024 until the value is below 1024 or GB is reached, so sizes above that stay in
    // GB: 2 TiB shows as 2048 GB. Negative sizes skip the loop and show in bytes.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Plain bytes never get decimals. From KB on, one decimal shows below 100: 1536 gives 1.5 with
    // unit KB, so "1.5 KB". 150 MiB gives 150 with no decimal.
    const int decimals = unit > 0 && value < 100 ? 1 : 0;
    return formatDecimal(languageCode, value, decimals) + u' ' + QLatin1String(units[unit]);
}

double quotaFraction(qint64 usedBytes, qint64 quotaBytes)
{
    // A quota of zero or less means there is no quota. Returning 0 avoids the division, and the
    // bar is hidden in that case anyway.
    if (quotaBytes <= 0)
        return 0;
    // Over-quota use fills the bar: 6 GB used of 5 GB gives 1.2, clamped to 1. A negative used
    // size gives 0.
    return std::clamp(double(usedBytes) / double(quotaBytes), 0.0, 1.0);
}

// --- the head: invitation or account ---

SyncActivationSettings::SyncActivationSettings(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    setObjectName(QStringLiteral("syncActivation"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_head = new ListTile(this);
    m_head->titleLabel()->setTextFormat(Qt::PlainText);
    m_head->subtitleLabel()->setTextFormat(Qt::PlainText);
    column->addWidget(m_head);
    // Under the head, where a narrow window gives it lines of its own.
    m_linkAgain = plainLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    m_linkAgain->setObjectName(QStringLiteral("onlineLinkAgain"));
    m_linkAgain->setContentsMargins(56, 0, 24, 8);
    m_linkAgain->hide();
    column->addWidget(m_linkAgain);
    // Starts hidden and outside any layout. refresh() moves it into the head's trailing slot while
    // no device is linked, and takes it out again once one is.
    m_enterCode = new QPushButton(this);
    m_enterCode->hide();
    m_enterCode->setObjectName(QStringLiteral("enterCode"));
    styleButton(m_enterCode, ButtonKind::tonal);
    connect(m_enterCode, &QPushButton::clicked, this, [this] { routes::linkAndSync(this, m_providers, std::nullopt); });

    // Holds the quota bar, the figures and the age of the figures. It is shown only while an
    // account has been fetched.
    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(72, 0, 16, 8);
    details->setSpacing(6);
    m_bar = new QuotaBar(m_details);
    m_bar->setObjectName(QStringLiteral("quotaBar"));
    details->addWidget(m_bar);
    m_figures = plainLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    m_figures->setObjectName(QStringLiteral("accountFigures"));
    details->addWidget(m_figures);
    m_figuresAge = plainLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    m_figuresAge->setObjectName(QStringLiteral("accountFiguresAge"));
    m_figuresAge->hide();
    details->addWidget(m_figuresAge);
    column->addWidget(m_details);

    // Holds the Devices and Unlink buttons. It is shown only while a device is linked.
    m_actions = new QWidget(this);
    auto *actions = new FlowLayout(m_actions, 8, 4);
    actions->setContentsMargins(60, 0, 16, 4);
    m_devices = new QPushButton(icon(QStringLiteral("devices")), QString());
    m_devices->setObjectName(QStringLiteral("onlineDevices"));
    m_unlink = new QPushButton(icon(QStringLiteral("link_off")), QString());
    m_unlink->setObjectName(QStringLiteral("onlineUnlink"));
    for (QPushButton *button : {m_devices, m_unlink}) {
        styleButton(button, ButtonKind::text);
        actions->addWidget(button);
    }
    column->addWidget(m_actions);
    connect(m_devices, &QPushButton::clicked, this, [this] { routes::openOnlineDevices(this, m_providers); });
    connect(m_unlink, &QPushButton::clicked, this, [this] { unlink(); });

    // Both the sync state and the fetched account feed refresh(), so a change to either redraws
    // the head.
    providers.syncStateProvider().watch(this, [this] { refresh(); });
    OnlineAccountProvider::of(providers).watch(this, [this] { refresh(); });
    // The button texts are set only here, so they stay empty until the first language call. That
    // call also gives refresh() its first chance to run in a window.
    onLanguageChanged(this, [this](const L &l) {
        m_enterCode->setText(l.onlineEnterCode());
        m_devices->setText(l.onlineDevices());
        m_unlink->setText(l.onlineUnlink());
        refresh();
    });
    refresh();
}

void SyncActivationSettings::refresh()
{
    if (!l10n::LocalizationScope::find(this))
        return; // not in a window yet: the language's first call draws it
    const L &l = L::of(this);
    const QString language = languageOf(this);
    const sync::SyncState &state = m_providers.syncStateProvider().current();
    // A linked device is one whose id is stored in the sync state. Every other field of the head
    // follows from this test.
    const bool linked = state.onlineDeviceId.has_value();
    // Without a configured service, the subtitle says so and the enter-code button stays hidden.
    const bool serviceKnown = m_providers.services().onlineClient().isConfigured();

    if (!linked) {
        m_head->setLeading(createSymbol(QStringLiteral("lock"), ColorRole::onSurfaceVariant, 24));
        // While the folder destination is in use, sync works without the online service.
        m_head->setTitle(state.destination == sync::SyncDestination::online ? l.syncNotActivated()
                                                                            : l.onlineNotActivated());
        // Linked at the service's earlier address: a code links it again at the new one.
        const QString linkAgainAt = syncSight(m_providers, false).linkAgainAt;
        m_head->setSubtitle(serviceKnown ? l.onlineInviteOnly() : l.onlineNotConfigured());
        // The link-again message shows only when the service is configured and syncSight reports
        // an earlier address. Otherwise the text is empty.
        m_linkAgain->setText(serviceKnown && !linkAgainAt.isEmpty() ? l.syncLinkAgainMessage(linkAgainAt) : QString());
        // Visibility follows the text, so an empty message hides the label.
        m_linkAgain->setVisible(!m_linkAgain->text().isEmpty());
        // The button is set as trailing only when it isn't already there, so repeated refreshes
        // leave the head untouched.
        if (m_head->trailing() != m_enterCode) {
            m_head->setTrailing(m_enterCode);
        }
        m_enterCode->setVisible(serviceKnown);
        m_details->hide();
        m_actions->hide();
        return;
    }
    m_linkAgain->hide();
    // On linking, the button is taken back out of the head. It is reparented to this widget so it
    // stays alive for a later unlink, and it is hidden.
    if (m_head->trailing() == m_enterCode) {
        m_head->takeTrailing();
        m_enterCode->setParent(this);
        m_enterCode->hide();
    }
    const OnlineAccountProvider &account = OnlineAccountProvider::of(m_providers);
    m_head->setLeading(createSymbol(QStringLiteral("verified_user"), ColorRole::primary, 24));
    const std::optional<sync::OnlineAccount> &known = account.account();
    // Uses the fetched account's name first, then the name stored in the sync state, and else an
    // empty title.
    m_head->setTitle(known ? known->name : state.onlineAccountName.value_or(QString()));
    QString subtitle;
    // A failure text takes precedence over the loading ellipsis. With neither, the subtitle is
    // empty.
    if (account.hasFailed())
        subtitle = account.failureText(l);
    else if (account.isLoading())
        subtitle = QStringLiteral("…");
    m_head->setSubtitle(subtitle);

    m_details->setVisible(known.has_value());
    if (known) {
        const bool online = state.destination == sync::SyncDestination::online;
        // The bar needs the online destination and a positive quota. Its fraction is still set
        // even while it is hidden.
        m_bar->setVisible(online && known->quotaBytes > 0);
        // The cast holds because the constructor creates m_bar as a QuotaBar and nothing else
        // assigns it.
        static_cast<QuotaBar *>(m_bar)->setFraction(quotaFraction(known->usedBytes, known->quotaBytes));
        QStringList parts;
        // Space and uploads are listed only for the online destination, while the device count is
        // always listed. All parts are joined by " · ", so a folder destination shows only the
        // device count.
        if (online) {
            parts << l.onlineSpaceUsed(formatBytes(language, known->usedBytes), formatBytes(language, known->quotaBytes))
                  << l.onlineUploadsToday(int(known->uploadsToday), int(known->maxUploadsPerDay));
        }
        parts << l.onlineDevicesCount(int(known->deviceCount), int(known->maxDevices));
        m_figures->setText(parts.join(QStringLiteral(" · ")));
        // Beside a failure they are the last look's, not the account's of now.
        const bool stale = account.hasFailed() && account.accountAt().isValid();
        // The age line needs both a failed request and a valid time of the last successful fetch.
        // Without that time, no age shows even after a failure.
        m_figuresAge->setText(stale ? l.onlineFiguresChecked(formatDateTime(language, account.accountAt())) : QString());
        m_figuresAge->setVisible(stale);
    }
    m_actions->show();
}

void SyncActivationSettings::unlink()
{
    const L &l = L::of(this);
    Confirmation question;
    question.title = l.onlineUnlink();
    question.message = l.onlineUnlinkConfirm();
    question.confirmLabel = l.onlineUnlink();
    // Guarded by a QPointer, so the later callback can tell whether the message area has been
    // destroyed before the unlink finished.
    QPointer<MessageArea> messages = &MessageArea::of(this);
    // The continuation captures Providers by reference instead of capturing this, so Providers has
    // to outlive the unlink.
    Providers &providers = m_providers;
    confirm(this, question).then(this, [&providers, messages](bool yes) {
        if (!yes)
            return;
        // Parented to Providers rather than to this widget. It deletes itself once finished.
        auto *watcher = new QFutureWatcher<void>(&providers);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, messages] {
            watcher->deleteLater();
            // If the message area is gone, the outcome is not reported anywhere.
            if (!messages)
                return;
            const L &l = L::of(messages.data());
            try {
                // waitForFinished rethrows an exception stored in the future, which sends a failed
                // unlink into the catch below.
                watcher->future().waitForFinished();
                messages->showMessage(l.onlineUnlinked());
            } catch (const std::exception &error) {
                // Writes the failure to the debug output before telling the user.
                qDebug().noquote() << QStringLiteral("Dispositivo non scollegato: ") + QString::fromUtf8(error.what());
                messages->showMessage(onlineFailureText(l, error));
            }
        });
        // The future is set only after finished is connected, so the signal cannot be missed.
        watcher->setFuture(providers.services().unlinkOnline(true));
    });
}

// --- the destinations ---

SyncDestinationTile::SyncDestinationTile(Providers &providers, const QString &symbol, QPushButton *button,
                                         QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_button(button)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_title = plainLabel(TextRole::bodyLarge, ColorRole::onSurface);
    m_subtitle = plainLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    // This symbol is only the first leading widget. Every draw() replaces it.
    m_tile = new ActionListTile(createSymbol(symbol, ColorRole::onSurfaceVariant, 24), m_title, m_subtitle, m_button);
    m_column->addWidget(m_tile);
    // Lined up with the title.
    m_failure = plainLabel(TextRole::bodyMedium, ColorRole::error);
    m_failure->setObjectName(QStringLiteral("syncFailure"));
    m_failure->setContentsMargins(56, 0, 24, 8);
    m_failure->hide();
    m_column->addWidget(m_failure);
}

void SyncDestinationTile::follow()
{
    // follow() has to run from the subclass constructor. retranslate() and draw() are pure
    // virtual, so calling them before the subclass is built would fail.
    m_providers.syncStateProvider().watch(this, [this] { refresh(); });
    connect(&SyncFailureProvider::of(m_providers), &SyncFailureProvider::changed, this, [this] { refresh(); });
    connect(&FolderCopyProvider::of(m_providers), &FolderCopyProvider::changed, this, [this] { refresh(); });
    // SyncBusy drives whether the sync button is enabled, so each change to it redraws the row.
    connect(&SyncBusy::instance(), &SyncBusy::changed, this, [this] { refresh(); });
    onLanguageChanged(this, [this](const L &l) {
        retranslate(l);
        refresh();
    });
    refresh();
}

void SyncDestinationTile::showEvent(QShowEvent *event)
{
    // Another computer may have moved the folder on since the row was last seen.
    FolderCopyProvider::of(m_providers).refresh();
    QWidget::showEvent(event);
}

void SyncDestinationTile::refresh()
{
    if (!l10n::LocalizationScope::find(this))
        return; // not in a window yet: the language's first call draws it
    const L &l = L::of(this);
    const sync::SyncState &state = m_providers.syncStateProvider().current();
    // The last run's failure, until a run succeeds; only a destination in use has one.
    const QString failure = state.isConfigured() ? SyncFailureProvider::of(m_providers).text(l) : QString();
    m_failure->setText(failure);
    m_failure->setVisible(!failure.isEmpty());
    // The sight's failed flag is set exactly when a failure text is shown below the row.
    draw(l, state, syncSight(m_providers, !failure.isEmpty()));
}

OnlineDestinationTile::OnlineDestinationTile(Providers &providers, QWidget *parent)
    : SyncDestinationTile(providers, QStringLiteral("cloud_done"),
                          destinationButton(QStringLiteral("onlineSyncNow"), icon(QStringLiteral("sync")),
                                            ButtonKind::filled),
                          parent)
{
    // Starts a run in user mode. The button is disabled in draw() while a sync is busy.
    connect(m_button, &QPushButton::clicked, this,
            [this] { routes::runSync(this, m_providers, routes::SyncMode::user); });
    // The last step, as the base class requires.
    follow();
}

void OnlineDestinationTile::retranslate(const L &l)
{
    m_button->setText(l.syncNow());
}

void OnlineDestinationTile::draw(const L &l, const sync::SyncState &state, const SyncSight &sight)
{
    m_tile->tile()->setLeading(standingSymbol(state, sight));
    m_title->setText(l.syncDestinationOnline());
    m_subtitle->setText(destinationSyncLine(l, languageOf(this), state, sight));
    // Disabled while any sync is busy, so a second run cannot be started from this row.
    m_button->setEnabled(!SyncBusy::instance().value());
}

FolderDestinationTile::FolderDestinationTile(Providers &providers, QWidget *parent)
    : SyncDestinationTile(providers, QStringLiteral("folder_off"), destinationButton(QStringLiteral("folderAction")),
                          parent)
{
    m_title->setObjectName(QStringLiteral("folderTitle"));
    // The Change folder row sits under the tile. draw() shows it only once a folder is chosen.
    auto *changeRow = new QHBoxLayout;
    changeRow->setContentsMargins(60, 0, 16, 4);
    m_change = new QPushButton(icon(QStringLiteral("folder")), QString());
    m_change->setObjectName(QStringLiteral("changeFolder"));
    m_change->setIconSize(QSize(18, 18));
    styleButton(m_change, ButtonKind::text);
    changeRow->addWidget(m_change);
    changeRow->addStretch(1);
    m_column->addLayout(changeRow);

    // The same button does two things: it syncs once a folder path is stored, and it otherwise
    // opens the folder choice, whose failure reportFailure shows.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_providers.syncStateProvider().current().folderPath)
            routes::runSync(this, m_providers, routes::SyncMode::user);
        else
            reportFailure(this, chooseSyncFolder(this, m_providers));
    });
    connect(m_change, &QPushButton::clicked, this,
            [this] { reportFailure(this, chooseSyncFolder(this, m_providers)); });
    follow();
}

void FolderDestinationTile::retranslate(const L &l)
{
    m_change->setText(l.syncChangeFolder());
}

void FolderDestinationTile::draw(const L &l, const sync::SyncState &state, const SyncSight &sight)
{
    // A folder counts as chosen only with both a stored path and a RemoteFolder from the services.
    // If either is missing, the tile shows the no-folder look.
    const std::shared_ptr<sync::RemoteFolder> folder = m_providers.services().remoteFolder();
    const bool chosen = state.folderPath.has_value() && folder;
    m_tile->tile()->setLeading(chosen ? standingSymbol(state, sight)
                                      : createSymbol(QStringLiteral("folder_off"), ColorRole::onSurfaceVariant, 24));
    m_title->setText(chosen ? folder->description() : l.syncNoFolder());
    m_subtitle->setVisible(chosen);
    m_subtitle->setText(chosen ? destinationSyncLine(l, languageOf(this), state, sight) : QString());
    // The button's icon, text and style are reset on every draw, because the same button switches
    // between syncing and choosing.
    if (chosen) {
        m_button->setIcon(icon(QStringLiteral("sync")));
        m_button->setText(l.syncNow());
        styleButton(m_button, ButtonKind::filled);
        m_button->setEnabled(!SyncBusy::instance().value());
    } else {
        m_button->setIcon(QIcon());
        m_button->setText(l.syncChooseFolder());
        styleButton(m_button, ButtonKind::tonal);
        // Choosing a folder stays enabled even while a sync is busy.
        m_button->setEnabled(true);
    }
    m_change->setVisible(chosen);
}

// --- the destination choice ---

SyncDestinationRows::SyncDestinationRows(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Segment 0 is online and segment 1 is folder. The index mapping in the chosen handler and in
    // refresh() depends on this order.
    m_choice = new SegmentedChoice;
    m_choice->setObjectName(QStringLiteral("syncDestination"));
    QPushButton *online = m_choice->addSegment(QStringLiteral("cloud"));
    QPushButton *folder = m_choice->addSegment(QStringLiteral("folder"));
    auto *choiceRow = new QHBoxLayout;
    choiceRow->setContentsMargins(16, 8, 16, 0);
    choiceRow->addWidget(m_choice);
    choiceRow->addStretch(1);
    column->addLayout(choiceRow);
    m_online = new OnlineDestinationTile(providers, this);
    m_folder = new FolderDestinationTile(providers, this);
    column->addWidget(m_online);
    column->addWidget(m_folder);

    sync::SyncStateStore &store = providers.services().syncStateStore();
    // Holds the store by reference, so the services' store must outlive these rows.
    connect(m_choice, &SegmentedChoice::chosen, this, [&store](int index) {
        const auto destination = index == 0 ? sync::SyncDestination::online : sync::SyncDestination::folder;
        // Writes a copy of the current state with only the destination changed.
        store.update(store.value().withDestination(destination));
    });
    providers.syncStateProvider().watch(this, [this] { refresh(); });
    // The segment texts are set only here, so they are empty until the first language call.
    onLanguageChanged(this, [this, online, folder](const L &l) {
        online->setText(l.syncDestinationOnline());
        folder->setText(l.syncDestinationFolder());
    });
    refresh();
}

void SyncDestinationRows::refresh()
{
    const sync::SyncState &state = m_providers.syncStateProvider().current();
    const bool online = state.destination == sync::SyncDestination::online;
    const bool serviceKnown = m_providers.services().onlineClient().isConfigured();
    // The selection always follows the stored destination, including after the user picks a
    // segment.
    m_choice->setSelected(online ? 0 : 1);
    // Without a service the online choice stays offered only while it is the current one.
    m_choice->segments().at(0)->setEnabled(serviceKnown || online);
    // The online tile needs a linked device, and the folder tile needs only the folder
    // destination. An online destination without a link therefore shows neither tile.
    m_online->setVisible(online && state.onlineDeviceId.has_value());
    m_folder->setVisible(!online);
}

} // namespace kelvara::ui::settings

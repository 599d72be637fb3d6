/*
 * The overview's sync card and the texts it shows. The free functions turn a SyncStanding and a
 * SyncState into the title and the status lines, and SyncCard builds two rows, wide and compact,
 * of which only one is visible at a time, chosen from the card's width on each resize. Changes
 * from the sync state, the failure provider, the folder copy provider, SyncBusy and the language
 * all lead to refresh, which rewrites the texts, colours, symbols and buttons of both rows
 * together, so setWide only has to swap visibility. Both sync buttons go through startSync, which
 * starts a user sync only while none is running.
 */
#include "ui/overview/sync_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/actions/sync_action.h"
#include "ui/routes.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/progress_ring.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::overview {

namespace {

// Left and right margin of both rows, and the spacing between the wide row's items.
constexpr int kPadding = 16;
// Side of the wide form's round badge; its icon is drawn 24 across in the middle.
constexpr int kBadgeSize = 40;

// A symbol that can change, drawn in a colour role of the theme.
class Symbol : public QWidget
{
public:
    // The size is fixed, and paintEvent reads the current theme on every paint, so a theme change
    // only needs a repaint.
    explicit Symbol(int size, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_size(size)
    {
        setFixedSize(size, size);
        onThemeChanged(this, [this](const Theme &) { update(); });
    }

    // Replaces all four settings at once, so a call without `circle` also removes a circle drawn
    // before.
    void set(const QString &name, ColorRole color, int size, std::optional<ColorRole> circle = std::nullopt)
    {
        m_name = name;
        m_color = color;
        m_iconSize = size;
        m_circle = circle;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &colors = Theme::current().colors;
        // The circle fills the whole square behind the icon.
        if (m_circle) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.color(*m_circle));
            painter.drawEllipse(rect());
        }
        // Centres the icon: in the 40 badge a 24 icon starts at (40 − 24) / 2 = 8; in the 26
        // compact symbol a 22 icon starts at 2 and a 26 icon at 0.
        const QRect box((m_size - m_iconSize) / 2, (m_size - m_iconSize) / 2, m_iconSize, m_iconSize);
        icon(m_name, IconForm::outlined, colors.color(m_color)).paint(&painter, box);
    }

private:
    int m_size;
    QString m_name;
    // What is drawn before the first call to set; the name starts empty.
    ColorRole m_color = ColorRole::onSurfaceVariant;
    int m_iconSize = 24;
    std::optional<ColorRole> m_circle;
};

// Every destination other than the online service is named as a folder.
QString destinationName(const l10n::AppLocalizations &l, sync::SyncDestination destination)
{
    return destination == sync::SyncDestination::online ? l.syncDestinationOnline() : l.syncDestinationFolder();
}

} // namespace

// 559 gives the compact form, 560 the wide one.
bool syncCardWide(int width)
{
    return width >= kSyncCardWideFrom;
}

// Both forms share this title; synced, and any value not listed, ends at the final return.
QString syncCardTitle(const l10n::AppLocalizations &l, SyncStanding standing)
{
    switch (standing) {
    case SyncStanding::notSetUp:
        return l.syncNotConfigured();
    case SyncStanding::failed:
        return l.syncFailedTitle();
    case SyncStanding::pendingChanges:
        return l.syncPendingChanges();
    case SyncStanding::neverSynced:
        return l.syncReady();
    case SyncStanding::linkAgain:
        return l.syncLinkAgainTitle();
    case SyncStanding::folderChanged:
        return l.syncFolderChanged();
    case SyncStanding::synced:
        break;
    }
    return l.syncNoPendingChanges();
}

// Only the online destination is named here; for a folder the line is just when the last sync was.
QString wideSyncStatus(const l10n::AppLocalizations &l, const QString &languageCode, const sync::SyncState &state,
                       const QString &linkAgainAt)
{
    if (!state.isConfigured())
        return linkAgainAt.isEmpty() ? l.syncOnlyHere() : l.syncLinkAgainMessage(linkAgainAt);
    const QString when = state.lastSyncAt ? l.syncLast(formatDateTime(languageCode, *state.lastSyncAt)) : l.syncNever();
    if (state.destination == sync::SyncDestination::online)
        return l.syncDestinationOnline() + QStringLiteral(" · ") + when;
    return when;
}

// The destination is always named here, unlike the wide form.
QString compactSyncStatus(const l10n::AppLocalizations &l, const QString &languageCode, const sync::SyncState &state,
                          const QDateTime &now, const QString &linkAgainAt)
{
    if (!state.isConfigured())
        return linkAgainAt.isEmpty() ? l.syncOnlyHere() : l.syncLinkAgainMessage(linkAgainAt);
    QString when;
    // Compares calendar days in local time: a sync at 09:15 today shows only the time, one from
    // yesterday the date and time.
    if (!state.lastSyncAt)
        when = l.syncNever();
    else if (state.lastSyncAt->toLocalTime().date() == now.toLocalTime().date())
        when = formatTime(languageCode, state.lastSyncAt->toLocalTime());
    else
        when = formatDateTime(languageCode, *state.lastSyncAt);
    return destinationName(l, state.destination) + QStringLiteral(" · ") + when;
}

// Builds both rows once; the wide one is visible first, which matches m_wide starting as true.
SyncCard::SyncCard(Providers &providers, std::function<void()> onOpenSettings, QWidget *parent)
    : Card(parent)
    , m_providers(providers)
    , m_onOpenSettings(std::move(onOpenSettings))
{
    setObjectName(QStringLiteral("syncCard"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Wide: a badge, two lines, the gear and the sync button.
    m_wideRow = new QWidget(this);
    auto *wide = new QHBoxLayout(m_wideRow);
    wide->setContentsMargins(kPadding, 12, kPadding, 12);
    wide->setSpacing(kPadding);
    auto *badge = new Symbol(kBadgeSize, m_wideRow);
    m_badge = badge;
    wide->addWidget(badge);
    auto *wideTexts = new QVBoxLayout;
    wideTexts->setSpacing(2);
    m_wideTitle = createLabel(TextRole::bodyLarge, ColorRole::onSurface);
    m_wideStatus = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    m_wideFailure = createLabel(TextRole::bodyMedium, ColorRole::error);
    m_wideFailure->setObjectName(QStringLiteral("syncFailure"));
    m_wideFailure->hide();
    wideTexts->addWidget(m_wideTitle);
    wideTexts->addWidget(m_wideStatus);
    wideTexts->addWidget(m_wideFailure);
    wide->addLayout(wideTexts, 1);
    m_gear = new QToolButton(m_wideRow);
    m_gear->setObjectName(QStringLiteral("syncSettings"));
    m_gear->setIcon(icon(QStringLiteral("settings")));
    wide->addWidget(m_gear);
    // The spacer's size is 8 minus the row's spacing of 16, which narrows the gap between the gear
    // and the sync button.
    wide->addSpacing(8 - wide->spacing());
    m_wideSync = new QPushButton(m_wideRow);
    m_wideSync->setObjectName(QStringLiteral("syncNow"));
    m_wideSync->setIcon(icon(QStringLiteral("sync")));
    wide->addWidget(m_wideSync);
    stack->addWidget(m_wideRow);

    // Compact: an icon, two lines cut short, an icon button.
    m_compactRow = new QWidget(this);
    auto *compact = new QHBoxLayout(m_compactRow);
    compact->setContentsMargins(kPadding, 12, 8, 12);
    compact->setSpacing(12);
    m_compactIcon = new Symbol(26, m_compactRow);
    compact->addWidget(m_compactIcon);
    auto *compactTexts = new QVBoxLayout;
    compactTexts->setSpacing(2);
    m_compactTitle = createLabel(TextRole::bodyLarge, ColorRole::onSurface);
    m_compactStatus = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    // An ignored horizontal size policy and a minimum width of 0 let these labels shrink below
    // their text, so long text never widens the compact row; refresh may turn wrapping back on for
    // the status.
    for (QLabel *label : {m_compactTitle, m_compactStatus}) {
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        compactTexts->addWidget(label);
    }
    compact->addLayout(compactTexts, 1);
    // An icon button, filled or tonal like the wide form's.
    m_compactSync = new QPushButton(m_compactRow);
    m_compactSync->setObjectName(QStringLiteral("syncNowCompact"));
    m_compactSync->setIcon(icon(QStringLiteral("sync")));
    m_compactSync->setFixedSize(40, 40);
    compact->addWidget(m_compactSync);
    stack->addWidget(m_compactRow);
    // Stays hidden until setWide(false) swaps the rows.
    m_compactRow->hide();

    connect(m_gear, &QToolButton::clicked, this, [this] { m_onOpenSettings(); });
    connect(m_wideSync, &QPushButton::clicked, this, [this] { startSync(); });
    connect(m_compactSync, &QPushButton::clicked, this, [this] { startSync(); });
    // Each source below only triggers refresh, which reads all of them again, so the order of
    // their signals does not matter.
    providers.syncStateProvider().watch(this, [this] { refresh(); });
    connect(&SyncFailureProvider::of(providers), &SyncFailureProvider::changed, this, [this] { refresh(); });
    connect(&FolderCopyProvider::of(providers), &FolderCopyProvider::changed, this, [this] { refresh(); });
    connect(&SyncBusy::instance(), &SyncBusy::changed, this, [this] { refresh(); });
    // Button texts exist only here, so they are set on the first language call as well as on each
    // change.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_gear->setToolTip(l.settings());
        m_wideSync->setText(l.syncNow());
        m_compactSync->setToolTip(l.syncNow());
        refresh();
    });
    // Returns early while the card has no localization scope; the language call above draws it
    // then.
    refresh();
}

// These accessors follow the form shown now, so they switch when setWide does.
QLabel *SyncCard::titleLabel() const
{
    return m_wide ? m_wideTitle : m_compactTitle;
}

QLabel *SyncCard::statusLabel() const
{
    return m_wide ? m_wideStatus : m_compactStatus;
}

QAbstractButton *SyncCard::syncButton() const
{
    return m_wide ? static_cast<QAbstractButton *>(m_wideSync) : m_compactSync;
}

// Both forms' buttons come here; a click while a sync runs does nothing.
void SyncCard::startSync()
{
    if (!SyncBusy::instance().value())
        routes::runSync(this, m_providers, routes::SyncMode::user);
}

void SyncCard::refresh()
{
    if (!l10n::LocalizationScope::find(this))
        return; // not in a window yet: the language's first call draws it
    const sync::SyncState &state = m_providers.syncStateProvider().current();
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QString language = languageOf(this);
    const QString failure = SyncFailureProvider::of(m_providers).text(l);
    // Whether a failure text exists feeds into the sight, so the standing can be failed.
    const SyncSight sight = syncSight(m_providers, !failure.isEmpty());
    const SyncStanding standing = syncStanding(state, sight);
    // Unlike the tint, this is the raw dirty flag: the buttons are filled whenever changes are
    // pending, also while the standing is, for example, failed.
    const bool pending = state.dirty;
    // Tinted, and its title bold, only when changes wait for a sync that can take them.
    const bool tinted = standing == SyncStanding::pendingChanges;
    // No role clears the tint.
    setBackground(tinted ? std::optional<ColorRole>(ColorRole::primaryContainer) : std::nullopt);

    const ColorRole text = tinted ? ColorRole::onPrimaryContainer : ColorRole::onSurface;
    const ColorRole quiet = tinted ? ColorRole::onPrimaryContainer : ColorRole::onSurfaceVariant;
    const QString title = syncCardTitle(l, standing);
    // Both titles are written whatever the form, so a later swap shows current text without
    // another refresh.
    for (QLabel *label : {m_wideTitle, m_compactTitle}) {
        label->setText(title);
        setTextColor(label, text);
        QFont font = label->font();
        // Set every time, so a title bold from an earlier tinted state turns plain again.
        font.setBold(tinted);
        label->setFont(font);
    }
    setTextColor(m_wideStatus, quiet);
    m_wideStatus->setText(wideSyncStatus(l, language, state, sight.linkAgainAt));
    m_wideFailure->setText(failure);
    m_wideFailure->setVisible(!failure.isEmpty());
    // The compact form's line below the title: the failure while there is one, whole on as many
    // lines as it takes (it says what to do), as is the request to link again; else the status,
    // cut to one line.
    setTextColor(m_compactStatus, failure.isEmpty() ? quiet : ColorRole::error);
    m_compactStatus->setWordWrap(!failure.isEmpty() || standing == SyncStanding::linkAgain);
    // The current time decides whether a sync from today shows only its time.
    m_compactStatus->setText(failure.isEmpty() ? compactSyncStatus(l, language, state, QDateTime::currentDateTime(),
                                                                   sight.linkAgainAt)
                                               : failure);

    const QString symbol = syncStandingSymbol(standing);
    const bool failed = standing == SyncStanding::failed;
    // m_badge and m_compactIcon are created as Symbol in the constructor and stored as QWidget.
    // The badge has a circle: the error container when failed, primary when tinted, else a raised
    // surface.
    static_cast<Symbol *>(m_badge)->set(
        symbol, failed ? ColorRole::onErrorContainer : tinted ? ColorRole::onPrimary : ColorRole::onSurfaceVariant, 24,
        failed ? ColorRole::errorContainer : tinted ? ColorRole::primary : ColorRole::surfaceContainerHigh);
    // The compact symbol has no circle; it grows from 22 to 26 when tinted.
    static_cast<Symbol *>(m_compactIcon)
        ->set(symbol, failed ? ColorRole::error : tinted ? ColorRole::primary : ColorRole::onSurfaceVariant,
              tinted ? 26 : 22);

    styleButton(m_wideSync, pending ? ButtonKind::filled : ButtonKind::tonal);
    styleButton(m_compactSync, pending ? ButtonKind::filled : ButtonKind::tonal);
    const bool busy = SyncBusy::instance().value();
    // The busy ring is 16 on the wide button and 18 on the 40 by 40 compact one.
    setButtonBusy(m_wideSync, busy, 16);
    setButtonBusy(m_compactSync, busy, 18);
}

void SyncCard::setWide(bool wide)
{
    // Nothing changes when the form stays the same, so repeated resizes cost nothing.
    if (wide == m_wide)
        return;
    m_wide = wide;
    m_wideRow->setVisible(wide);
    m_compactRow->setVisible(!wide);
    // The pointing hand shows that the whole compact card can be clicked.
    setCursor(wide ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void SyncCard::showEvent(QShowEvent *event)
{
    // Another computer may have moved the folder on since the card was last seen.
    FolderCopyProvider::of(m_providers).refresh();
    Card::showEvent(event);
}

void SyncCard::resizeEvent(QResizeEvent *event)
{
    // The form follows the card's own width, not the window's.
    setWide(syncCardWide(width()));
    Card::resizeEvent(event);
}

void SyncCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The compact card opens the settings from anywhere but its button.
    if (!m_wide && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onOpenSettings();
    Card::mouseReleaseEvent(event);
}

} // namespace kelvara::ui::overview

#include "ui/home/home_page.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/home/home_destinations.h"
#include "providers.h"
#include "sync/auto_sync.h"
#include "sync/online/online_client.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/app_lifecycle.h"
#include "ui/home/navigation_bars.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/message_area.h"
#include "ui/shared/language.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_buttons.h"

namespace kelvara::ui {

namespace {

constexpr int kLogoSize = 28;
constexpr int kLogoGap = 10;

QStringList destinationIcons()
{
    QStringList icons;
    for (int i = 0; i < kHomeDestinationCount; ++i)
        icons << destinationIcon(homeDestinationAt(i));
    return icons;
}

} // namespace

HomePage::HomePage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new TopBar(this);
    m_bar->setLeadingWidget(new KelvaraLogo(kLogoSize), kLogoGap);
    m_undo = new UndoButtons(providers);
    m_bar->addAction(m_undo);
    m_photo = m_bar->addIconAction(QStringLiteral("photo_camera"), QString());
    m_whereIs = m_bar->addIconAction(QStringLiteral("manage_search"), QString());
    column->addWidget(m_bar);

    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new NavigationRail(destinationIcons(), body);
    m_railDivider = createDivider(Qt::Vertical, body);
    m_pageHost = new QWidget(body);
    auto *pageLayout = new QVBoxLayout(m_pageHost);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_rail);
    row->addWidget(m_railDivider);
    row->addWidget(m_pageHost, 1);
    column->addWidget(body, 1);

    m_bottomBar = new NavigationBottomBar(destinationIcons(), this);
    column->addWidget(m_bottomBar);

    m_add = new AddButton(m_pageHost, this);

    for (NavigationDestinations *destinations : {static_cast<NavigationDestinations *>(m_rail),
                                                 static_cast<NavigationDestinations *>(m_bottomBar)})
        connect(destinations, &NavigationDestinations::chosen, this,
                [this](int index) { setDestination(homeDestinationAt(index)); });
    connect(m_photo, &QToolButton::clicked, this, [this] { routes::openPhotoFinder(this, m_providers); });
    connect(m_whereIs, &QToolButton::clicked, this, [this] { routes::openWhereIs(this, m_providers); });
    connect(m_add, &QPushButton::clicked, this, [this] { routes::openQuickAdd(this, m_providers); });

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        QStringList labels;
        for (int i = 0; i < kHomeDestinationCount; ++i)
            labels << destinationLabel(l, homeDestinationAt(i));
        m_rail->setLabels(labels);
        m_bottomBar->setLabels(labels);
        m_photo->setToolTip(l.photoFindPart());
        m_whereIs->setToolTip(l.whereIs());
        m_add->setLabel(l.quickAddTitle());
        updateTitle();
    });

    makePage();
    applyLayout();
    startAutoSync();
}

HomePage::~HomePage()
{
    if (m_autoSync) {
        m_autoSync->dispose();
        sync::AutoSyncScheduler::clearCurrent(m_autoSync.get());
    }
}

void HomePage::startAutoSync()
{
    AppServices &services = m_providers.services();
    sync::SyncStateStore &store = services.syncStateStore();
    QPointer<HomePage> self = this;
    m_autoSync = std::make_unique<sync::AutoSyncScheduler>(
        [self]() -> QFuture<sync::SyncRun> {
            if (!self)
                return QtFuture::makeReadyFuture(sync::SyncRun{});
            return routes::runSync(self, self->m_providers, routes::SyncMode::automatic);
        },
        // Read at the moment of the question: only the online service is synchronised by itself.
        [&store, &client = services.onlineClient()] {
            const sync::SyncState &state = store.value();
            return state.destination == sync::SyncDestination::online && state.isLinkedWith(client.host());
        },
        [&store] { return store.value().dirty; });
    sync::AutoSyncScheduler::setCurrent(m_autoSync.get());
    connect(&services.localChanges(), &IntNotifier::changed, this, [this] { m_autoSync->onLocalChange(); });
}

void HomePage::setDestination(HomeDestination destination)
{
    if (destination == m_destination && m_page)
        return;
    m_destination = destination;
    makePage();
    Q_EMIT destinationChanged(destination);
}

void HomePage::makePage()
{
    if (m_page) {
        // Later: the old page may be inside the handler that chose the new one.
        m_page->hide();
        m_page->deleteLater();
    }
    HomeHooks hooks;
    hooks.openSettings = [this] { setDestination(HomeDestination::settings); };
    // Made in its host, not moved into it: a moved widget is styled again with everything in it.
    m_page = createDestinationPage(m_destination, m_providers, hooks, m_pageHost);
    m_pageHost->layout()->addWidget(m_page);
    // At once, not on the layout's next turn: the page is on screen from its first frame.
    m_page->show();
    if (m_page->metaObject()->indexOfSignal("contentReady()") >= 0)
        connect(m_page, SIGNAL(contentReady()), this, SIGNAL(pageReady()));
    else
        QMetaObject::invokeMethod(this, &HomePage::pageReady, Qt::QueuedConnection);

    m_rail->setCurrentIndex(indexOf(m_destination));
    m_bottomBar->setCurrentIndex(indexOf(m_destination));
    m_add->setVisible(hasAddButton(m_destination));
    updateTitle();
}

bool HomePage::isWideLayout() const
{
    return isWideHomeLayout(width());
}

void HomePage::applyLayout()
{
    const bool wide = isWideLayout();
    m_rail->setVisible(wide);
    m_railDivider->setVisible(wide);
    m_bottomBar->setVisible(!wide);
    if (isVisible())
        setMessageInset(wide ? 0 : NavigationBottomBar::barHeight);
    updateTitle();
}

void HomePage::updateTitle()
{
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this))
        m_bar->setTitle(homeTitle(scope->localizations(), width(), m_destination));
}

void HomePage::setMessageInset(int inset)
{
    MessageArea::of(this).setBottomInset(inset);
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyLayout();
    if (!m_lifecycleFollowed) {
        m_lifecycleFollowed = true;
        // After the first frame, when the root view follows its window: the start-up sync never
        // holds up the first picture.
        QTimer::singleShot(0, this, [this] {
            if (AppLifecycle *lifecycle = AppLifecycle::find(this)) {
                connect(lifecycle, &AppLifecycle::resumed, this, [this] { m_autoSync->onResume(); });
                connect(lifecycle, &AppLifecycle::hidden, this, [this] { m_autoSync->onBackground(); });
                // The window closing stops the sync run under way at its next step, as it stops a
                // run the exit no longer waits for; the last run of the exit starts after this.
                const auto stopRun = [this] { m_providers.services().syncService().stopRun(); };
                connect(lifecycle, &AppLifecycle::exitRequested, this, stopRun);
                connect(lifecycle, &AppLifecycle::exitReady, this, stopRun);
                lifecycle->addExitWork(this, [this] {
                    // A sync question left open goes unanswered, its changes stay marked: the
                    // window closes at once, without a last run that would only meet it again.
                    if (closeSyncQuestions(m_providers))
                        return QtFuture::makeReadyFuture();
                    return m_autoSync->flushBeforeExit();
                });
            }
            m_autoSync->onResume();
        });
    }
}

void HomePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page on top of this one has no bottom bar to keep the messages above.
    if (MessageArea *messages = MessageArea::find(this))
        messages->setBottomInset(0);
}

} // namespace kelvara::ui

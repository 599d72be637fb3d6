/*
 * Runs a page that turns a series of photos into stock or wanted additions. Each photo, whether
 * taken by the camera or picked as a file, reaches onPhoto through the camera's processPhoto.
 * Photos picked in a group wait in m_pending and are fed to the camera one at a time. Each
 * recognised item becomes either a draft, edited and added on its own through addDraft,
 * saveChecked and writeDraft, or an entry in m_queue that is confirmed later on the review screen.
 * m_saving blocks a second write, Skip and undo while a write or undo runs. Every change ends in
 * refresh, which derives all widget states from the members and does nothing until the page has
 * its language.
 */
#include "ui/recognition/photo_batch_page.h"

#include <chrono>
#include <memory>

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "preferences_store.h"
#include "providers.h"
#include "ui/app_lifecycle.h"
#include "ui/icons.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/panel_surface.h"
#include "ui/recognition/photo_batch_review.h"
#include "ui/recognition/photo_batch_rows.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/recent_colors.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_commands.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::enqueuePhotoBatchItem;
using kelvara::recognition::PhotoBatchQueries;
using kelvara::recognition::PhotoBatchSettings;
using kelvara::recognition::PhotoRecognition;
using kelvara::recognition::RecognitionPhoto;

namespace {

// Width of the panel when it sits beside the viewfinder.
constexpr int batchPanelWidth = 420;
// Photos are decoded once, sharp in the editor's 56 pixel square on a screen of twice the density;
// the rows' smaller squares take the same picture.
constexpr int batchThumbnailSide = 112;

} // namespace

// A given location starts pinned, so every draft starts with it; the starting condition is the
// wanted or the stock code.
PhotoBatchPage::PhotoBatchPage(Providers &providers, std::optional<QString> locationId, bool wanted,
                               CameraSystem &cameras, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_locationId(std::move(locationId))
    , m_wanted(wanted)
    , m_pinned(m_locationId.has_value())
    , m_pinnedLocationId(m_locationId)
    , m_condition(wanted ? QStringLiteral("X") : QStringLiteral("N"))
{
    setFocusPolicy(Qt::ClickFocus);
    // The page owns the camera, and every photo the camera processes comes back to onPhoto.
    m_camera = new LiveRecognitionCamera(this, [this](const RecognitionPhoto &photo) { return onPhoto(photo); }, cameras);
    m_thumbnails = new PhotoThumbnails(batchThumbnailSide, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_screens = new QStackedWidget(this);
    m_screens->addWidget(buildCameraScreen());
    // The stacked widget takes ownership of the review screen. Index 0 is the camera screen and
    // index 1 is the review screen, which refresh chooses from m_reviewing.
    m_review = new PhotoBatchReview(m_providers, *m_thumbnails, m_wanted);
    m_screens->addWidget(m_review);
    column->addWidget(m_screens);

    connect(m_review, &PhotoBatchReview::backRequested, this, &PhotoBatchPage::backToCamera);
    connect(m_review, &PhotoBatchReview::toggleAllRequested, this, [this] {
        photoBatchToggleAll(m_queue, m_excluded);
        refresh();
    });
    // m_excluded holds raw item pointers, so ticking a row removes it from the set and unticking
    // adds it.
    connect(m_review, &PhotoBatchReview::checkChanged, this, [this](const PhotoBatchItemPtr &item, bool checked) {
        if (checked)
            m_excluded.remove(item.get());
        else
            m_excluded.insert(item.get());
        refresh();
    });
    connect(m_review, &PhotoBatchReview::editRequested, this, &PhotoBatchPage::editQueued);
    connect(m_review, &PhotoBatchReview::locationForAllRequested, this, &PhotoBatchPage::locationForAll);
    connect(m_review, &PhotoBatchReview::addRequested, this, &PhotoBatchPage::confirmQueue);
    connect(m_review, &PhotoBatchReview::leaveOutRequested, this, &PhotoBatchPage::leaveOut);
    connect(m_review, &PhotoBatchReview::retryRequested, this, &PhotoBatchPage::retry);

    connect(m_camera, &LiveRecognitionCamera::changed, this, &PhotoBatchPage::refresh);
    // Any change to preferences, undo state, colours or locations redraws the page; the mode
    // switch, for example, lives in preferences.
    m_providers.preferencesProvider().watch(this, [this] { refresh(); });
    m_providers.undoStateProvider().watch(this, [this] { refresh(); });
    m_providers.colorsByIdProvider().watch(this, [this] { refresh(); });
    m_providers.locationTreeProvider().watch(this, [this] { refresh(); });
    // Without an archive repository there is no history to follow, and undo stays disabled.
    if (const archive::ArchiveHistory *h = history())
        connect(h, &archive::ArchiveHistory::changed, this, &PhotoBatchPage::refresh);
    // Until this runs m_texts is null, and refresh returns at once.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        retranslate();
    });

    // A failed load of recent colours is ignored. The editor copies the recent colours when it is
    // built, so an untouched draft is rebuilt to show them; a touched one is left alone so no
    // edits are lost.
    onFailure(m_providers.archiveRepoProvider().current()->recentColorIds().then(this, [this](const QList<int> &ids) {
        m_recentColorIds = ids;
        if (m_draft && !m_draftTouched)
            showDraftEditor();
    }), this, [](const std::exception &) {});
    // Places the viewfinder and the panel for the starting width; resizeEvent does the same for
    // each later width.
    m_split->arrange(width());
    refresh();
}

PhotoBatchPage::~PhotoBatchPage() = default;

QWidget *PhotoBatchPage::buildCameraScreen()
{
    auto *screen = new QWidget;
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopBar(screen);
    m_captureAction = m_topBar->addIconAction(QStringLiteral("photo_camera"), QString());
    m_fileAction = m_topBar->addIconAction(QStringLiteral("photo_library"), QString());
    column->addWidget(m_topBar);
    // The way back asks first while something would be lost.
    disconnect(m_topBar->backButton(), &QToolButton::clicked, nullptr, nullptr);
    connect(m_topBar->backButton(), &QToolButton::clicked, this, &PhotoBatchPage::requestBack);

    // The panel never asks for height; below the viewfinder it takes three fifths of it.
    m_split = new PhotoSplit({.panelWidth = batchPanelWidth,
                              .panelHeightBeside = QSizePolicy::Ignored,
                              .panelWidthBelow = QSizePolicy::Ignored,
                              .viewfinderShareBelow = 2,
                              .panelShareBelow = 3},
                             screen);
    // The batch page shows the viewfinder with its own capture button.
    m_viewfinder = m_camera->buildViewfinder(true, m_split);
    m_split->setParts(m_viewfinder, buildPanel());
    column->addWidget(m_split, 1);

    // Capturing needs an open camera; refresh hides this action while there is no controller.
    connect(m_captureAction, &QToolButton::clicked, m_camera, &LiveRecognitionCamera::captureNow);
    connect(m_fileAction, &QToolButton::clicked, this, &PhotoBatchPage::pickPhotos);
    return screen;
}

QWidget *PhotoBatchPage::buildPanel()
{
    m_panel = new PanelSurface;
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    m_modeSwitch = new SegmentedSwitch(m_panel);
    column->addWidget(m_modeSwitch, 0, Qt::AlignLeft);
    // Segment 1 is the review-later mode and segment 0 is one photo at a time.
    connect(m_modeSwitch, &SegmentedSwitch::chosen, this, [this](int index) { setReviewLater(index == 1); });

    m_status = new PhotoBatchStatus(m_panel);
    column->addWidget(m_status);
    connect(m_status, &PhotoBatchStatus::retryRequested, this, &PhotoBatchPage::retry);

    // Index 0 holds the draft area and index 1 holds the queue list; refresh picks one of them.
    m_area = new QStackedWidget(m_panel);
    // One at a time: the hint while no draft is shown, else Skip and Add above the editor.
    m_draftArea = new QStackedWidget;
    auto *waiting = new QWidget;
    auto *waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->setContentsMargins(0, 0, 0, 0);
    waitingColumn->setSpacing(8);
    m_hint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, waiting);
    waitingColumn->addWidget(m_hint);
    // Shown only after a failure or an unrecognised photo while more photos are waiting, so the
    // user can move on to the next one.
    m_waitingSkip = new QPushButton(waiting);
    styleButton(m_waitingSkip, ButtonKind::text);
    waitingColumn->addWidget(m_waitingSkip, 0, Qt::AlignRight);
    waitingColumn->addStretch(1);
    connect(m_waitingSkip, &QPushButton::clicked, this, &PhotoBatchPage::nextDraft);
    m_draftArea->addWidget(waiting);

    auto *drafting = new QWidget;
    auto *draftColumn = new QVBoxLayout(drafting);
    draftColumn->setContentsMargins(0, 0, 0, 0);
    draftColumn->setSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_skip = new QPushButton(drafting);
    styleButton(m_skip, ButtonKind::outlined);
    buttons->addWidget(m_skip, 1);
    m_add = new QPushButton(drafting);
    m_add->setIcon(icon(QStringLiteral("add")));
    styleButton(m_add, ButtonKind::filled);
    buttons->addWidget(m_add, 1);
    draftColumn->addLayout(buttons);
    // Stays empty until showDraftEditor puts an editor in it.
    m_editorScroll = createPanelScroll(nullptr, drafting);
    draftColumn->addWidget(m_editorScroll, 1);
    connect(m_skip, &QPushButton::clicked, this, &PhotoBatchPage::nextDraft);
    connect(m_add, &QPushButton::clicked, this, &PhotoBatchPage::addDraft);
    m_draftArea->addWidget(drafting);
    m_area->addWidget(m_draftArea);
    // Confirm at the end: the queue, newest first.
    m_area->addWidget(buildQueueList());
    column->addWidget(m_area, 1);

    // The running total of pieces added in this session, with undo for the last addition.
    m_sessionBar = new QWidget(m_panel);
    QHBoxLayout *session = createPanelRow(m_sessionBar, 8);
    session->addWidget(createSymbol(QStringLiteral("check_circle"), ColorRole::primary, 20, IconForm::outlined, m_sessionBar));
    m_sessionLabel = createLabel(TextRole::bodyMedium, ColorRole::onSurface, m_sessionBar);
    session->addWidget(m_sessionLabel, 1);
    m_undo = new QPushButton(m_sessionBar);
    m_undo->setIcon(icon(QStringLiteral("undo")));
    styleButton(m_undo, ButtonKind::text);
    session->addWidget(m_undo);
    column->addWidget(m_sessionBar);
    connect(m_undo, &QPushButton::clicked, this, &PhotoBatchPage::undoLast);

    m_poweredBy = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_panel);
    m_poweredBy->setAlignment(Qt::AlignRight);
    column->addWidget(m_poweredBy);
    return m_panel;
}

void PhotoBatchPage::retranslate()
{
    const l10n::AppLocalizations &l = *m_texts;
    m_topBar->setTitle(m_wanted ? l.photoBatchTitle() + QStringLiteral(" · ") + l.wantedAdd() : l.photoBatchTitle());
    m_captureAction->setToolTip(l.photoCaptureNow());
    m_fileAction->setToolTip(l.photoChooseFile());
    m_topBar->backButton()->setToolTip(l.back());
    m_modeSwitch->setSegments({l.photoBatchModeEach(), l.photoBatchModeLater()});
    m_status->retranslate(l);
    m_hint->setText(l.photoBatchHintEach());
    m_waitingSkip->setText(l.photoBatchSkip());
    m_skip->setText(l.photoBatchSkip());
    m_add->setText(l.add());
    m_undo->setText(l.photoBatchUndoLast());
    m_queueHint->setText(l.photoBatchHintLater());
    m_poweredBy->setText(l.photoPoweredBy());
    m_review->retranslate(l);
    // Texts shown by refresh, such as the status and the session count, are rebuilt in the new
    // language.
    refresh();
}

bool PhotoBatchPage::reviewLater() const
{
    // Read each time rather than cached, so a mode change made elsewhere takes effect at the next
    // check.
    return m_providers.preferencesProvider().current().photoBatchReviewLater;
}

int PhotoBatchPage::photosToRecognize() const
{
    const PhotoBatchPhotos now = photos();
    // Counts the waiting photos plus the one being recognised; with 3 waiting and one in flight
    // this gives 4.
    return now.pending + (now.recognizing ? 1 : 0);
}

PhotoBatchPhotos PhotoBatchPage::photos() const
{
    // Before the page has its language the failure has no words yet, only its line.
    const auto error = [this] { return m_texts ? m_error->text(*m_texts) : QString(); };
    // A photo dropped while in flight no longer counts as recognising, even though its work has
    // not ended yet.
    return {.recognizing = m_recognizing && !m_dropInFlight,
            .error = m_error ? std::optional(error()) : std::nullopt,
            .notRecognized = m_notRecognized,
            .pending = int(m_pending.size())};
}

qint64 PhotoBatchPage::sessionPieces() const
{
    qint64 pieces = 0;
    // Sums the quantities of all additions; additions of 2 and 5 give 7.
    for (const Addition &addition : m_sessionLog)
        pieces += addition.quantity;
    return pieces;
}

PhotoBatchQueries PhotoBatchPage::queries() const
{
    return PhotoBatchQueries::of(m_providers.catalogRepoProvider().current(), m_providers.archiveRepoProvider().current());
}

const archive::ArchiveHistory *PhotoBatchPage::history() const
{
    const std::shared_ptr<archive::ArchiveRepository> &repository = m_providers.archiveRepoProvider().current();
    return repository ? &repository->history() : nullptr;
}

// --- photos ---

QFuture<void> PhotoBatchPage::onPhoto(const RecognitionPhoto &given)
{
    // A copy: the photo given may be the failed one, which is cleared below (Retry).
    const RecognitionPhoto photo = given;
    // A new photo clears the outcome of the previous one, including a failure and the photo kept
    // for Retry.
    m_recognizing = true;
    m_dropInFlight = false;
    m_error.reset();
    m_failedPhoto.reset();
    m_notRecognized = false;
    refresh();
    // Settings and queries are fixed when the photo starts, so pin or condition changes made
    // during recognition apply only to later photos.
    const PhotoBatchSettings settings{m_condition, m_wanted, m_pinned, m_pinnedLocationId};
    const PhotoBatchQueries asked = queries();
    // recognizePhoto yields a recognition, and photoBatchItemFrom turns it into a future of an
    // item; unwrap flattens the nested future.
    QFuture<PhotoBatchItemPtr> built =
        recognizePhoto(m_providers, photo)
            .then(this, [settings, asked, photo](const PhotoRecognition &recognition) {
                return kelvara::recognition::photoBatchItemFrom(recognition, photo, settings, asked);
            })
            .unwrap();
    // Ends once the outcome is shown: the camera takes the next photo then.
    return built.then(this, [this, photo](const QFuture<PhotoBatchItemPtr> &done) {
        m_recognizing = false;
        // Reads and clears the drop flag in one step, so the next photo starts undropped.
        if (std::exchange(m_dropInFlight, false)) {
            // Left out while it was recognised; photos picked since were waiting for the camera.
            refresh();
            // The next waiting photo starts only when no draft is waiting for the user; otherwise
            // Skip or a finished Add starts it through nextDraft.
            if (reviewLater() || !m_draft)
                scheduleNextPending();
            return;
        }
        // A future with no result has failed. Its photo is kept so Retry can send it again.
        if (done.resultCount() == 0) {
            // Nothing further starts by itself: the user retries, skips or takes another photo.
            m_error = RecognitionFailure::of(done);
            m_failedPhoto = photo;
            m_addWaiting = false;
            refresh();
            return;
        }
        const PhotoBatchItemPtr item = done.result();
        // The mode of this moment: a switch made meanwhile applies to this photo.
        const bool later = reviewLater();
        // A null item means nothing was recognised; the status says so and the page moves on.
        if (!item) {
            m_notRecognized = true;
        } else if (later) {
            enqueuePhotoBatchItem(m_queue, item);
        } else {
            m_draft = item;
            m_draftTouched = false;
            showDraftEditor();
        }
        refresh();
        // Moves on by itself after an unrecognised photo or in review-later mode; a fresh draft
        // waits for Add or Skip.
        if (later || !item)
            scheduleNextPending();
        continueWaitingAdd();
    });
}

void PhotoBatchPage::processNextPending()
{
    // The camera drops a photo given while another is in flight, so this leaves the photo in
    // m_pending until the camera is free.
    if (m_pending.isEmpty() || m_camera->isBusy())
        return;
    m_camera->processPhoto(m_pending.takeFirst());
}

void PhotoBatchPage::scheduleNextPending()
{
    // With nothing waiting, no timer is started.
    if (m_pending.isEmpty())
        return;
    // Once the photo just finished has released the camera's one-photo lock.
    QTimer::singleShot(0, this, &PhotoBatchPage::processNextPending);
}

void PhotoBatchPage::dropPhotosToRecognize()
{
    // Waiting photos are discarded at once; a photo still in flight is only marked, and its
    // outcome is thrown away when it ends.
    m_pending.clear();
    if (m_recognizing)
        m_dropInFlight = true;
}

void PhotoBatchPage::pickPhotos()
{
    // A failed pick is reported by reportFailure, and an empty list changes nothing.
    reportFailure(this, pickRecognitionPhotos(this)).then(this, [this](const QList<RecognitionPhoto> &photos) {
        if (photos.isEmpty())
            return;
        m_pending.append(photos);
        // Starts at once only when the camera is free and no draft needs attention; otherwise the
        // photos wait, and refresh shows how many there are.
        if (!m_camera->isBusy() && (reviewLater() || !m_draft))
            processNextPending();
        else
            refresh();
    });
}

void PhotoBatchPage::retry()
{
    // Sends the failed photo through the camera again; onPhoto copies it first because it clears
    // m_failedPhoto.
    if (m_failedPhoto)
        m_camera->processPhoto(*m_failedPhoto);
}

// --- one at a time ---

void PhotoBatchPage::showDraftEditor()
{
    // The editor is taken out of the scroll area first, because setting a new widget would delete
    // the old one at once. deleteLater then removes it only once control returns to the event
    // loop.
    if (m_editor) {
        m_editorScroll->takeWidget();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!m_draft)
        return;
    // The callbacks capture this copy, so they keep acting on this draft even after m_draft moves
    // on.
    const PhotoBatchItemPtr draft = m_draft;
    BatchItemEditorOptions options = editorOptions(draft);
    options.onChanged = [this] {
        m_draftTouched = true;
        refresh();
    };
    options.onSubmit = [this] { addDraft(); };
    options.pinned = m_pinned;
    // Pinning takes the draft's current location for the photos that follow, and unpinning forgets
    // it.
    options.onPinChanged = [this, draft](bool pinned) {
        m_pinned = pinned;
        m_pinnedLocationId = pinned ? draft->locationId : std::nullopt;
        if (m_editor)
            m_editor->setPinned(pinned);
        refresh();
    };
    // While pinned, each location chosen in the editor becomes the pinned one.
    options.onLocationChanged = [this](const std::optional<QString> &placeId) {
        if (m_pinned)
            m_pinnedLocationId = placeId;
    };
    m_editor = new BatchItemEditor(m_providers, draft, options);
    m_editorScroll->setWidget(m_editor);
}

BatchItemEditorOptions PhotoBatchPage::editorOptions(const PhotoBatchItemPtr &item)
{
    BatchItemEditorOptions options;
    options.wanted = m_wanted;
    options.recentColorIds = m_recentColorIds;
    options.thumbnails = m_thumbnails;
    // Refreshing before and after the selection lets the Add button follow the item's readiness
    // while the new part's data loads.
    options.onCandidate = [this, item](int index) {
        QFuture<void> chosen = kelvara::recognition::selectPhotoBatchCandidate(item, index, m_wanted, queries());
        // Adding waits until the new part's colours are known.
        refresh();
        return chosen.then(this, [this](QFuture<void> done) {
            refresh();
            done.waitForFinished(); // passes a failure on
        });
    };
    options.onColorPicked = [this, item] {
        return kelvara::recognition::suggestPhotoBatchLocation(item, m_wanted, queries()).then(this, [this] {
            refresh();
        });
    };
    return options;
}

void PhotoBatchPage::addDraft()
{
    // Does nothing without a ready draft or while a write is in progress, so repeated Enter
    // presses or clicks write nothing more.
    if (!m_draft || !m_draft->isReady() || m_saving)
        return;
    const PhotoBatchItemPtr draft = m_draft;
    saveChecked({draft}, [this, draft] { writeDraft(draft); });
}

void PhotoBatchPage::saveChecked(const QList<PhotoBatchItemPtr> &items, const std::function<void()> &write)
{
    // Saving from here on, through the capacity question: a second click writes nothing.
    m_saving = true;
    refresh();
    // Wanted entries add no stock, so no capacity question is asked.
    if (m_wanted) {
        write();
        return;
    }
    occupancy::confirmCapacity(this, m_providers, photoBatchStockChanges(items), WriteAction::addPieces)
        .then(this, [this, write](QFuture<bool> asked) {
            bool proceed = false;
            // A failure of the capacity question counts as a No, which releases the saving lock.
            try {
                proceed = asked.result();
            } catch (...) {
            }
            if (!proceed) {
                m_saving = false;
                refresh();
                return;
            }
            write();
        });
}

void PhotoBatchPage::writeDraft(const PhotoBatchItemPtr &draft)
{
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // Stock is written one lot at a time from the draft's fields, and the returned lot is dropped
    // to give a plain future. A ready draft is assumed to have a colour.
    QFuture<void> written = m_wanted ? repository->addWanted(photoBatchWantedRows({draft}))
                                     : repository->addStock(draft->part().partNum, *draft->colorId, draft->quantity,
                                                            draft->condition, draft->locationId)
                                           .then([](const archive::Lot &) {});
    // A failed write says so for 4 s and keeps the draft.
    const WriteAction action(m_wanted ? WriteAction::addToWanted : WriteAction::addPieces, m_providers);
    reportFailure(this, written, action)
        .then(this, [this, draft, repository](QFuture<void> done) {
        m_saving = false;
        if (!succeeded(done)) {
            refresh();
            return;
        }
        // Records the history entry this write created, so undoLast can later check that it is
        // still the next one to undo.
        m_sessionLog.append({*draft->colorId, draft->part().partNum, draft->quantity, repository->history().nextUndo()});
        // The condition just used becomes the default for the photos that follow.
        m_condition = draft->condition;
        m_recentColorIds = recentAfterAdd(m_recentColorIds, *draft->colorId);
        // Moves on only if the written draft is still the one shown; a photo recognised meanwhile
        // may already have replaced it.
        if (m_draft == draft)
            nextDraft();
        else
            refresh();
    });
}

void PhotoBatchPage::nextDraft()
{
    // Skipping is refused while a write is in progress, so the draft being saved stays in place.
    if (m_saving)
        return;
    m_draft.reset();
    m_draftTouched = false;
    m_notRecognized = false;
    m_error.reset();
    m_failedPhoto.reset();
    showDraftEditor();
    refresh();
    // Starts the next waiting photo, if there is one and the camera is free.
    processNextPending();
}

void PhotoBatchPage::undoLast()
{
    const archive::ArchiveHistory *h = history();
    // photoBatchCanUndo decides from the history's next undo, the last logged change and m_saving,
    // so the button and this guard agree.
    if (m_sessionLog.isEmpty() || !h || !photoBatchCanUndo(h->nextUndo(), m_sessionLog.last().change, m_saving))
        return;
    m_saving = true;
    refresh();
    ui::undoLast(this, m_providers).then(this, [this](QFuture<void> done) {
        m_saving = false;
        // The log entry is removed only when the undo succeeded.
        if (succeeded(done) && !m_sessionLog.isEmpty())
            m_sessionLog.removeLast();
        refresh();
    });
}

// --- leaving ---

void PhotoBatchPage::requestBack()
{
    // On the review screen, back returns to the camera screen rather than leaving the page.
    if (m_reviewing) {
        backToCamera();
        return;
    }
    confirmLeaving().then(this, [this](bool leave) {
        if (leave)
            leavePage(this);
    });
}

QFuture<bool> PhotoBatchPage::confirmLeaving()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const std::optional<PhotoBatchLeaveQuestion> question =
        photoBatchLeaveQuestion(l, int(m_queue.size()), photosToRecognize());
    // With nothing to lose, leaving needs no dialog.
    if (!question)
        return QtFuture::makeReadyFuture(true);
    auto *dialog = new AlertDialog;
    dialog->setTitle(question->title);
    dialog->setMessage(question->message);
    dialog->addCancelButton(l.cancel());
    dialog->addAnswerButton(l.photoBatchDiscard(), ButtonKind::filled, true);
    return showDialog(this, dialog).then(this, [this](const QVariant &answer) {
        // A dismissed dialog gives an invalid answer and counts as staying.
        if (!answer.isValid() || !answer.toBool())
            return false;
        // Discarding empties the queue and the waiting photos, so a later question finds nothing
        // to lose and lets the page go.
        m_queue.clear();
        m_excluded.clear();
        dropPhotosToRecognize();
        refresh();
        return true;
    });
}

// --- layout and display ---

void PhotoBatchPage::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored, so keypad keys act like the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Escape without modifiers, Alt+Left and the Back key all act as the way back.
    const bool back = (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || event->key() == Qt::Key_Back;
    if (back) {
        requestBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoBatchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Closing the program's window asks as the way back does.
    if (AppLifecycle *lifecycle = AppLifecycle::find(this))
        lifecycle->addCloseQuestion(this, [this] { return confirmLeaving(); });
}

void PhotoBatchPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The split places the viewfinder and the panel for the new width.
    m_split->arrange(width());
}

void PhotoBatchPage::refresh()
{
    // Nothing is shown until the page has its language.
    if (!m_texts)
        return;
    const l10n::AppLocalizations &l = *m_texts;
    const bool later = reviewLater();
    m_screens->setCurrentIndex(m_reviewing ? 1 : 0);
    // The capture action shows only while a camera is open.
    m_captureAction->setVisible(m_camera->controller() != nullptr);

    m_modeSwitch->setSelected(later ? 1 : 0);
    m_modeSwitch->setEnabled(photoBatchCanSwitchMode(m_queue.isEmpty(), m_draftTouched, m_saving));
    m_status->showPhotos(l, photos());

    // A queue is never hidden, whatever the mode says.
    const bool showQueue = later || !m_queue.isEmpty();
    m_area->setCurrentIndex(showQueue ? 1 : 0);
    m_draftArea->setCurrentIndex(m_draft ? 1 : 0);
    // Skip in the waiting state appears only after a failure or an unrecognised photo while photos
    // are still waiting.
    m_waitingSkip->setVisible((m_error || m_notRecognized) && !m_pending.isEmpty());
    m_skip->setEnabled(!m_saving);
    m_add->setEnabled(m_draft && m_draft->isReady() && !m_saving);

    // The session bar belongs to the one-at-a-time view and needs at least one addition to show.
    m_sessionBar->setVisible(!showQueue && !m_sessionLog.isEmpty());
    m_sessionLabel->setText(l.photoBatchAdded(int(sessionPieces())));
    const archive::ArchiveHistory *h = history();
    m_undo->setEnabled(!m_sessionLog.isEmpty() && h
                       && photoBatchCanUndo(h->nextUndo(), m_sessionLog.last().change, m_saving));

    // Brings the queue list in line with the same state.
    refreshQueue();
}

} // namespace kelvara::ui::recognition

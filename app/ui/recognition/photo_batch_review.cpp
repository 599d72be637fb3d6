/*
 * The review screen of the photo batch, and the page's side of the queue: the queue list in the
 * panel, switching to confirm-at-end, editing or removing an entry, one place for all checked
 * entries, and the single write. PhotoBatchReview holds no state of its own; it draws what
 * showQueue is given and passes clicks on as signals. The page owns the queue, the exclusion set
 * and the flags, and refreshQueue pushes them into the panel rows and, while m_reviewing, into the
 * review. confirmQueue either sets m_addWaiting until no photo is left to recognise
 * (continueWaitingAdd and leaveOut resume it) or takes a snapshot of the queue for saveChecked and
 * writeQueue. After a good write the taken entries leave the queue, and the page is left once
 * nothing remains.
 */
#include "ui/recognition/photo_batch_review.h"

#include <chrono>
#include <memory>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "preferences_store.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/panel_surface.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/recognition/photo_batch_rows.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/formatting.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::enqueuePhotoBatchItem;

// --- the review screen ---

PhotoBatchReview::PhotoBatchReview(Providers &providers, PhotoThumbnails &thumbnails, bool wanted, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_thumbnails(thumbnails)
    , m_wanted(wanted)
{
    // Zero margins so the top bar spans the full width; only the content column below is padded.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new TopBar(this);
    column->addWidget(m_bar);
    // Back goes to the camera, not off the page.
    disconnect(m_bar->backButton(), &QToolButton::clicked, nullptr, nullptr);
    // The disconnect above drops every receiver of clicked connected so far, so from here a click
    // only emits backRequested; connecting before the disconnect would have cut this connection
    // too.
    connect(m_bar->backButton(), &QToolButton::clicked, this, &PhotoBatchReview::backRequested);

    auto *content = new QWidget(this);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 8, 16, 12);
    inner->setSpacing(8);
    m_hint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    inner->addWidget(m_hint);

    auto *headerRow = new QWidget(content);
    QHBoxLayout *header = createPanelRow(headerRow, 8);
    m_selectAll = new QCheckBox(headerRow);
    // Tristate so the box can show "some checked"; showQueue sets the state from
    // photoBatchSelectAllState.
    m_selectAll->setTristate(true);
    header->addWidget(m_selectAll);
    m_selectedCount = createLabel(TextRole::bodyMedium, ColorRole::onSurface, headerRow);
    header->addWidget(m_selectedCount, 1);
    m_locationForAll = new QPushButton(headerRow);
    m_locationForAll->setIcon(icon(QStringLiteral("location_on")));
    styleButton(m_locationForAll, ButtonKind::text);
    header->addWidget(m_locationForAll);
    inner->addWidget(headerRow);
    // clicked, not stateChanged: setCheckState in showQueue emits no clicked, so redrawing never
    // feeds back into a toggle request.
    connect(m_selectAll, &QCheckBox::clicked, this, &PhotoBatchReview::toggleAllRequested);
    connect(m_locationForAll, &QPushButton::clicked, this, &PhotoBatchReview::locationForAllRequested);

    inner->addWidget(createDivider(Qt::Horizontal, content));
    // The row column keeps one row widget per entry; its scroll area and the empty label share the
    // stretch, and showQueue shows exactly one of the two.
    m_rows = std::make_unique<PhotoBatchRowColumn>(content);
    inner->addWidget(m_rows->scrollArea(), 1);
    m_empty = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    m_empty->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_empty, 1);
    inner->addWidget(createDivider(Qt::Horizontal, content));

    // What is still coming, and the wait of "Add selected" for it.
    m_status = new PhotoBatchStatus(content);
    inner->addWidget(m_status);
    // Retry from the status line is only passed on; the page decides what to retry.
    connect(m_status, &PhotoBatchStatus::retryRequested, this, &PhotoBatchReview::retryRequested);
    // Shown only while "Add selected" waits for photos; its button is the way to stop waiting and
    // write what is there.
    m_waitingLine = new QWidget(content);
    QHBoxLayout *waiting = createPanelRow(m_waitingLine, 8);
    m_waitingText = createLabel(TextRole::bodyMedium, ColorRole::onSurface, m_waitingLine);
    waiting->addWidget(m_waitingText, 1);
    m_leaveOut = new QPushButton(m_waitingLine);
    styleButton(m_leaveOut, ButtonKind::text);
    waiting->addWidget(m_leaveOut, 0, Qt::AlignVCenter);
    inner->addWidget(m_waitingLine);
    connect(m_leaveOut, &QPushButton::clicked, this, &PhotoBatchReview::leaveOutRequested);

    // Counts checked entries that are not ready to add, in the error colour.
    m_missing = createLabel(TextRole::bodyMedium, ColorRole::error, content);
    inner->addWidget(m_missing);
    auto *bottomRow = new QWidget(content);
    QHBoxLayout *bottom = createPanelRow(bottomRow, 8);
    m_backToCamera = new QPushButton(bottomRow);
    m_backToCamera->setIcon(icon(QStringLiteral("photo_camera")));
    styleButton(m_backToCamera, ButtonKind::outlined);
    bottom->addWidget(m_backToCamera, 1);
    m_addSelected = new QPushButton(bottomRow);
    m_addSelected->setIcon(icon(QStringLiteral("add")));
    styleButton(m_addSelected, ButtonKind::filled);
    // Stretch 1 against 2: the add button takes two thirds of the row.
    bottom->addWidget(m_addSelected, 2);
    inner->addWidget(bottomRow);
    connect(m_backToCamera, &QPushButton::clicked, this, &PhotoBatchReview::backRequested);
    connect(m_addSelected, &QPushButton::clicked, this, &PhotoBatchReview::addRequested);
    column->addWidget(content, 1);
}

PhotoBatchReview::~PhotoBatchReview() = default;

void PhotoBatchReview::retranslate(const l10n::AppLocalizations &l)
{
    m_bar->setTitle(l.photoBatchReviewTitle());
    m_bar->backButton()->setToolTip(l.photoBatchBackToCamera());
    m_hint->setText(l.photoBatchReviewHint());
    m_locationForAll->setText(l.photoBatchLocationForAll());
    m_empty->setText(l.photoBatchQueueEmpty());
    m_status->retranslate(l);
    m_waitingText->setText(l.photoBatchAddWhenRecognized());
    m_leaveOut->setText(l.photoBatchLeaveOut());
    m_backToCamera->setText(l.photoBatchBackToCamera());
}

// Called by the row column only for entries that have no row yet; each lambda holds the shared
// entry, so its signals name that entry however the queue is reordered later.
QWidget *PhotoBatchReview::makeRow(const PhotoBatchItemPtr &item)
{
    auto *row = new PhotoBatchReviewRow;
    m_thumbnails.show(item, row->photo());
    connect(row, &PhotoBatchReviewRow::activated, this, [this, item] { Q_EMIT editRequested(item); });
    connect(row, &PhotoBatchReviewRow::checkToggled, this, [this, item](bool on) { Q_EMIT checkChanged(item, on); });
    return row;
}

void PhotoBatchReview::showQueue(const l10n::AppLocalizations &l, const QList<PhotoBatchItemPtr> &queue,
                                 const PhotoBatchExclusion &excluded, const PhotoBatchPhotos &photos, bool saving,
                                 bool waiting)
{
    // Selected means queued and not in the exclusion set; an empty queue forces Unchecked and
    // disables the box instead of asking photoBatchSelectAllState.
    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(queue, excluded);
    m_selectAll->setCheckState(queue.isEmpty() ? Qt::Unchecked : photoBatchSelectAllState(queue, excluded));
    m_selectAll->setEnabled(!queue.isEmpty());
    m_selectedCount->setText(l.photoBatchSelectedCount(int(selected.size()), int(queue.size())));
    // A null tree hides the place button, as does the wanted mode; it needs at least one checked
    // entry and no write under way.
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    m_locationForAll->setVisible(!m_wanted && tree != nullptr);
    m_locationForAll->setEnabled(!selected.isEmpty() && !saving);

    m_rows->scrollArea()->setVisible(!queue.isEmpty());
    m_empty->setVisible(queue.isEmpty());
    // follow builds rows only for new entries; every row's look is then set again, its check taken
    // from the exclusion set.
    m_rows->follow(queue, [this](const PhotoBatchItemPtr &item) { return makeRow(item); });
    const QHash<int, catalog::CatalogColor> *colors = m_providers.colorsByIdProvider().value();
    const QString language = languageOf(this);
    for (const PhotoBatchItemPtr &item : queue) {
        // rowOf returns the widget makeRow built for this entry, hence the cast.
        auto *row = static_cast<PhotoBatchReviewRow *>(m_rows->rowOf(item.get()));
        row->setLook(photoBatchRowLook(l, language, *item, colors, tree, m_wanted, !excluded.contains(item.get())));
    }

    m_status->showPhotos(l, photos);
    m_waitingLine->setVisible(waiting);
    // Only checked entries count: with 5 checked of which 2 are not ready, the line shows 2, and
    // unchecking those 2 clears it.
    const int missing = photoBatchNotReady(selected);
    m_missing->setVisible(missing > 0);
    m_missing->setText(l.photoBatchMissingColors(missing));
    m_backToCamera->setEnabled(!saving);
    m_addSelected->setText(l.photoBatchAddSelected(int(kelvara::recognition::photoBatchPieces(selected))));
    // Disabled while waiting, so a second click cannot start another wait or a write before the
    // photos are in.
    m_addSelected->setEnabled(photoBatchCanAddSelected(selected, saving) && !waiting);
}

// Every row here comes from makeRow, so the cast holds.
QList<PhotoBatchReviewRow *> PhotoBatchReview::rows() const
{
    QList<PhotoBatchReviewRow *> rows;
    for (QWidget *row : m_rows->rows())
        rows.append(static_cast<PhotoBatchReviewRow *>(row));
    return rows;
}

QList<QCheckBox *> PhotoBatchReview::checks() const
{
    QList<QCheckBox *> checks;
    for (PhotoBatchReviewRow *row : rows())
        checks.append(row->checkBox());
    return checks;
}

// --- the page's queue ---

QWidget *PhotoBatchPage::buildQueueList()
{
    // Built once by the page; the finish button opens the review through finish().
    auto *queueBox = new QWidget;
    auto *queueColumn = new QVBoxLayout(queueBox);
    queueColumn->setContentsMargins(0, 0, 0, 0);
    queueColumn->setSpacing(8);
    m_queueHint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, queueBox);
    queueColumn->addWidget(m_queueHint);
    m_queueRows = std::make_unique<PhotoBatchRowColumn>(queueBox);
    queueColumn->addWidget(m_queueRows->scrollArea(), 1);
    m_queueMissing = createLabel(TextRole::bodyMedium, ColorRole::error, queueBox);
    queueColumn->addWidget(m_queueMissing);
    m_finish = new QPushButton(queueBox);
    m_finish->setIcon(icon(QStringLiteral("checklist")));
    styleButton(m_finish, ButtonKind::filled);
    queueColumn->addWidget(m_finish);
    connect(m_finish, &QPushButton::clicked, this, &PhotoBatchPage::finish);
    return queueBox;
}

// Needs m_texts, so it runs only once the page is in a window; the hint shows only when the queue
// is empty and no photo is being recognised.
void PhotoBatchPage::refreshQueue()
{
    const l10n::AppLocalizations &l = *m_texts;
    m_queueHint->setVisible(m_queue.isEmpty() && !m_recognizing);
    m_queueRows->scrollArea()->setVisible(!m_queue.isEmpty());
    // Only the rows of new entries are made, and only rows whose entry changed are drawn again.
    m_queueRows->follow(m_queue, [this](const PhotoBatchItemPtr &item) {
        auto *row = new PhotoBatchQueueRow;
        connect(row, &PhotoBatchQueueRow::activated, this, [this, item] { editQueued(item); });
        // Removal drops the entry from both the queue and the exclusion set, then refreshes the
        // whole page.
        connect(row, &PhotoBatchQueueRow::removed, this, [this, item] {
            removePhotoBatchItem(m_queue, m_excluded, item);
            refresh();
        });
        return row;
    });
    const QHash<int, catalog::CatalogColor> *colors = m_providers.colorsByIdProvider().value();
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    const QString language = languageOf(this);
    for (const PhotoBatchItemPtr &item : std::as_const(m_queue))
        static_cast<PhotoBatchQueueRow *>(m_queueRows->rowOf(item.get()))
            ->setLook(photoBatchRowLook(l, language, *item, colors, tree, m_wanted, true));
    // Here the whole queue counts, unlike the review, which counts only checked entries.
    const int missing = photoBatchNotReady(m_queue);
    m_queueMissing->setVisible(missing > 0);
    m_queueMissing->setText(l.photoBatchMissingColors(missing));
    m_finish->setVisible(!m_queue.isEmpty());
    m_finish->setText(l.photoBatchFinish(int(kelvara::recognition::photoBatchPieces(m_queue))));
    // During a write the button stays visible but cannot be pressed.
    m_finish->setEnabled(!m_saving);

    // Its rows (with their photos to decode) only while it is shown: finish() refreshes on showing it.
    if (m_reviewing)
        m_review->showQueue(l, m_queue, m_excluded, photos(), m_saving, m_addWaiting);
}

QList<ListTile *> PhotoBatchPage::queueRows() const
{
    QList<ListTile *> tiles;
    for (QWidget *row : m_queueRows->rows())
        tiles.append(static_cast<PhotoBatchQueueRow *>(row)->tile());
    return tiles;
}

void PhotoBatchPage::setReviewLater(bool later)
{
    // No switch while photoBatchCanSwitchMode refuses (it looks at an empty queue, a touched draft
    // and a write under way), nor to the mode already set.
    if (!photoBatchCanSwitchMode(m_queue.isEmpty(), m_draftTouched, m_saving) || later == reviewLater())
        return;
    // The draft moves at once; should the preference not be written, it comes back.
    PhotoBatchItemPtr moved;
    if (later && m_draft) {
        moved = m_draft;
        enqueuePhotoBatchItem(m_queue, moved);
        m_draft.reset();
        m_draftTouched = false;
        showDraftEditor();
    }
    refresh();
    PreferencesStore &store = m_providers.services().preferencesStore();
    PreferencesChange change;
    change.photoBatchReviewLater = later;
    // The continuation runs on this page. On failure the moved draft comes back only if nothing
    // happened since: still not in review-later mode, the queue holding just that entry and no new
    // draft. With draft A moved and the write failing, the queue [A] is cleared and A is the draft
    // again.
    reportFailure(this, store.update(store.value().copyWith(change))).then(this, [this, later, moved](QFuture<void> done) {
        if (!succeeded(done)) {
            if (moved && !reviewLater() && m_queue == QList<PhotoBatchItemPtr>{moved} && !m_draft) {
                m_queue.clear();
                m_excluded.clear();
                m_draft = moved;
                showDraftEditor();
            }
            refresh();
            return;
        }
        refresh();
        // In review-later mode recognised photos go straight to the queue, so the next pending
        // photo is taken up at once.
        if (later)
            scheduleNextPending();
    });
}

void PhotoBatchPage::editQueued(const PhotoBatchItemPtr &item)
{
    // The sheet may be gone before a button or onSubmit fires, so each handler checks the QPointer
    // first.
    auto *sheet = new BottomSheet;
    BatchItemEditorOptions options = editorOptions(item);
    QPointer<BottomSheet> guard(sheet);
    options.onSubmit = [guard] {
        if (guard)
            guard->dismiss();
    };
    options.actions = [guard](const l10n::AppLocalizations &l) {
        auto *remove = new QPushButton(icon(QStringLiteral("delete")), l.photoBatchRemove());
        styleButton(remove, ButtonKind::text);
        QObject::connect(remove, &QPushButton::clicked, remove, [guard] {
            // Remove answers true; Done and submit only dismiss, giving no true answer.
            if (guard)
                guard->done(true);
        });
        auto *done = new QPushButton(l.photoBatchDone());
        styleButton(done, ButtonKind::filled);
        QObject::connect(done, &QPushButton::clicked, done, [guard] {
            if (guard)
                guard->dismiss();
        });
        return QList<QPushButton *>{remove, done};
    };
    sheet->addWidget(new BatchItemEditor(m_providers, item, options));
    showDialog(this, sheet).then(this, [this, item](const QVariant &answer) {
        // The entry may have left the queue meanwhile (a write or a removal from the panel); then
        // the answer is ignored.
        if (!m_queue.contains(item))
            return;
        if (answer.isValid() && answer.toBool())
            removePhotoBatchItem(m_queue, m_excluded, item);
        else
            requeuePhotoBatchItem(m_queue, m_excluded, item);
        refresh();
    });
}

void PhotoBatchPage::finish()
{
    if (m_saving)
        return;
    // Refresh before closing the camera, so the review already shows the queue when the camera
    // stops.
    m_reviewing = true;
    refresh();
    m_camera->closeCamera();
}

void PhotoBatchPage::backToCamera()
{
    if (m_saving || !m_reviewing)
        return;
    // Ignored during a write, or when not reviewing.
    m_reviewing = false;
    // Going back is no "add": the photos are still recognised, but nothing is written by itself.
    m_addWaiting = false;
    refresh();
    // The camera closed by finish() is opened again.
    m_camera->openCamera();
}

void PhotoBatchPage::locationForAll()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(m_queue, m_excluded);
    if (!tree || selected.isEmpty() || m_saving)
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // Shared between the dropdown handler and the answer handler; it starts at the place of the
    // first checked entry.
    auto chosen = std::make_shared<std::optional<QString>>(selected.first()->locationId);
    auto *dialog = new AlertDialog;
    dialog->setTitle(l.photoBatchLocationForAll());
    auto *dropdown = new LocationDropdown(*tree, *chosen);
    // Every change of the dropdown is stored, so the answer handler can read it after the dialog
    // is gone.
    connect(dropdown->comboBox(), &QComboBox::currentIndexChanged, dropdown, [chosen, dropdown] { *chosen = dropdown->value(); });
    dialog->setContent(dropdown);
    dialog->setContentWidth(400);
    dialog->addCancelButton(l.cancel());
    dialog->addAnswerButton(l.photoBatchDone(), ButtonKind::filled, true);
    showDialog(this, dialog).then(this, [this, selected, chosen](const QVariant &answer) {
        if (!answer.isValid() || !answer.toBool())
            return;
        // The entries checked when the dialog opened that are still queued.
        QList<PhotoBatchItemPtr> still;
        for (const PhotoBatchItemPtr &item : selected)
            if (m_queue.contains(item))
                still.append(item);
        // still may be empty if every entry was removed meanwhile.
        setPhotoBatchPlace(still, *chosen);
        refresh();
    });
}

void PhotoBatchPage::confirmQueue()
{
    // Refused during a write, or when the checked entries cannot be added
    // (photoBatchCanAddSelected, with saving passed as false because it was checked just before).
    if (m_saving || !photoBatchCanAddSelected(photoBatchSelected(m_queue, m_excluded), false))
        return;
    if (photosToRecognize() > 0) {
        // Their entries are added too, once they are in; after a failure the rest goes on from here.
        m_addWaiting = true;
        processNextPending();
        refresh();
        return;
    }
    m_addWaiting = false;
    // Taken now: entries that come after the click are no part of this write.
    const QList<PhotoBatchItemPtr> taken = m_queue;
    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(m_queue, m_excluded);
    // saveChecked marks the page saving and may ask the capacity question first; a "no" there
    // means writeQueue never runs.
    saveChecked(selected, [this, taken, selected] { writeQueue(taken, selected); });
}

void PhotoBatchPage::leaveOut()
{
    // Only meaningful while "Add selected" waits.
    if (!m_addWaiting)
        return;
    dropPhotosToRecognize();
    // Cleared before confirmQueue, which finds no photo left to recognise and writes at once.
    m_addWaiting = false;
    refresh();
    confirmQueue();
}

void PhotoBatchPage::continueWaitingAdd()
{
    // Called after each photo is dealt with; it goes on only when the wait is on and the last
    // photo is in.
    if (!m_addWaiting || photosToRecognize() > 0)
        return;
    m_addWaiting = false;
    refresh();
    // Entries that came in without a colour stop it here: the missing line says so.
    confirmQueue();
}

void PhotoBatchPage::writeQueue(const QList<PhotoBatchItemPtr> &taken, const QList<PhotoBatchItemPtr> &selected)
{
    // The repository is taken at the time of the write.
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // One write, one undoable change announced as pieces added.
    QFuture<void> written = m_wanted ? repository->addWanted(photoBatchWantedRows(selected))
                                     : repository->importLots(photoBatchLotRows(selected), archive::ArchiveOp::addStock);
    // Taken before the write: the message shows even when the page has gone meanwhile.
    QPointer<MessageArea> area = &MessageArea::of(this);
    // The message text is built now, while the page still exists; the count is the pieces of the
    // checked entries only.
    const QString saved = l10n::AppLocalizations::of(this).photoBatchSaved(int(kelvara::recognition::photoBatchPieces(selected)));
    QPointer<PhotoBatchPage> self(this);
    const WriteAction action(m_wanted ? WriteAction::addToWanted : WriteAction::addPieces, m_providers);
    reportFailure(this, written, action)
        .then(qApp, [self, area, saved, taken](QFuture<void> done) {
        const bool ok = succeeded(done);
        bool leave = ok;
        if (self) {
            self->m_saving = false;
            if (ok) {
                // The written entries go, and with them those unchecked at the click; whatever came
                // in since stays for another look.
                for (const PhotoBatchItemPtr &item : taken)
                    removePhotoBatchItem(self->m_queue, self->m_excluded, item);
                // With taken [A, B, C], B unchecked, and D queued during the write, A and C are
                // written, A, B and C leave the queue, D stays, and so the page is not left.
                leave = self->m_queue.isEmpty() && self->photosToRecognize() == 0;
            }
            self->refresh();
        }
        // On failure saving is already off and the queue is as it was, so the user can try again.
        if (!ok)
            return;
        if (area)
            area->showMessage(saved, std::chrono::seconds(4));
        // The page is left only when nothing is queued and no photo is left to recognise.
        if (self && leave)
            leavePage(self);
    });
}

} // namespace kelvara::ui::recognition

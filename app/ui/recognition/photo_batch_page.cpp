#include "ui/recognition/photo_batch_page.h"

#include <chrono>
#include <memory>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "data/catalog/part_search.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "preferences_store.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/panel_surface.h"
#include "ui/recognition/photo_page_rules.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/photo_split.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/part_image.h"
#include "ui/shared/recent_colors.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_commands.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::enqueuePhotoBatchItem;
using kelvara::recognition::PhotoBatchQueries;
using kelvara::recognition::PhotoBatchSettings;
using kelvara::recognition::PhotoRecognition;
using kelvara::recognition::RecognitionPhoto;

namespace {

constexpr int panelWidth = 420;
constexpr int rowImageSize = 44;

// A queue row that a swipe from the end towards the start removes: the row follows the pointer
// over the error container colour with a delete icon, and goes once dragged past a third of its
// width; a shorter drag springs back. A plain tap still reaches the row.
class SwipeRow : public QWidget
{
public:
    SwipeRow(ListTile *tile, std::function<void()> onRemove)
        : m_tile(tile)
        , m_onRemove(std::move(onRemove))
    {
        tile->setParent(this);
        tile->installEventFilter(this);
        for (QWidget *child : tile->findChildren<QWidget *>())
            child->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return m_tile->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, m_tile->minimumSizeHint().height()}; }
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent *) override { m_tile->setGeometry(m_offset, 0, width(), height()); }

    void paintEvent(QPaintEvent *) override
    {
        if (m_offset == 0)
            return;
        QPainter painter(this);
        const ColorScheme &colors = Theme::current().colors;
        painter.fillRect(rect(), colors.errorContainer());
        const QPixmap bin = icon(QStringLiteral("delete")).pixmap(24, 24);
        painter.drawPixmap(width() - 16 - 24, (height() - 24) / 2, bin);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_startX = mouse->globalPosition().x();
            m_swiping = false;
            return false;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(mouse->buttons() & Qt::LeftButton))
                return false;
            const int dx = int(mouse->globalPosition().x() - m_startX);
            if (!m_swiping && dx > -8)
                return false;
            m_swiping = true;
            setOffset(std::min(0, dx));
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!m_swiping)
                return false;
            m_swiping = false;
            if (-m_offset > width() / 3) {
                // Later: the row goes with the rebuild that follows.
                QTimer::singleShot(0, this, m_onRemove);
            } else {
                setOffset(0);
            }
            return true;
        default:
            return false;
        }
    }

private:
    void setOffset(int offset)
    {
        m_offset = offset;
        m_tile->move(offset, 0);
        update();
    }

    ListTile *m_tile;
    std::function<void()> m_onRemove;
    qreal m_startX = 0;
    bool m_swiping = false;
    int m_offset = 0;
};

// A box whose `layout` lays its children out without margins, `spacing` apart.
template<class Layout>
QWidget *layoutBox(QWidget *parent, int spacing, Layout **layout)
{
    auto *box = new QWidget(parent);
    *layout = new Layout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

} // namespace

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
    m_camera = new LiveRecognitionCamera(this, [this](const RecognitionPhoto &photo) { return onPhoto(photo); }, cameras);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_screens = new QStackedWidget(this);
    m_screens->addWidget(buildCameraScreen());
    m_screens->addWidget(buildReviewScreen());
    column->addWidget(m_screens);

    connect(m_camera, &LiveRecognitionCamera::changed, this, &PhotoBatchPage::refresh);
    m_providers.preferencesProvider().watch(this, [this] { refresh(); });
    m_providers.undoStateProvider().watch(this, [this] { refresh(); });
    m_providers.colorsByIdProvider().watch(this, [this] {
        m_rowsBasis.clear();
        refresh();
    });
    m_providers.locationTreeProvider().watch(this, [this] {
        m_rowsBasis.clear();
        refresh();
    });
    if (const archive::ArchiveHistory *h = history())
        connect(h, &archive::ArchiveHistory::changed, this, &PhotoBatchPage::refresh);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        m_rowsBasis.clear();
        retranslate();
    });

    onFailure(m_providers.archiveRepoProvider().current()->recentColorIds().then(this, [this](const QList<int> &ids) {
        m_recentColorIds = ids;
        if (m_draft && !m_draftTouched)
            showDraftEditor();
    }), this, [](const std::exception &) {});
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
    // The way back asks first while the queue holds entries.
    disconnect(m_topBar->backButton(), &QToolButton::clicked, nullptr, nullptr);
    connect(m_topBar->backButton(), &QToolButton::clicked, this, &PhotoBatchPage::requestBack);

    // The panel never asks for height; below the viewfinder it takes three fifths of it.
    m_split = new PhotoSplit({.panelWidth = panelWidth,
                              .panelHeightBeside = QSizePolicy::Ignored,
                              .panelWidthBelow = QSizePolicy::Ignored,
                              .viewfinderShareBelow = 2,
                              .panelShareBelow = 3},
                             screen);
    m_viewfinder = m_camera->buildViewfinder(true, m_split);
    m_split->setParts(m_viewfinder, buildPanel());
    column->addWidget(m_split, 1);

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
    connect(m_modeSwitch, &SegmentedSwitch::chosen, this, [this](int index) { setReviewLater(index == 1); });

    // The status lines.
    QHBoxLayout *row = nullptr;
    m_recognizingLine = layoutBox(m_panel, 12, &row);
    auto *progress = new QProgressBar(m_recognizingLine);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(48);
    row->addWidget(progress);
    m_recognizingText = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_recognizingLine);
    row->addWidget(m_recognizingText, 1);
    column->addWidget(m_recognizingLine);

    m_failureLine = layoutBox(m_panel, 8, &row);
    row->addWidget(createSymbol(QStringLiteral("warning"), ColorRole::error, 20, IconForm::outlined, m_failureLine), 0,
                   Qt::AlignTop);
    m_failure = new ClampedLabel(2, m_failureLine);
    setTextStyle(m_failure, TextRole::bodyMedium, ColorRole::error);
    row->addWidget(m_failure, 1);
    m_retry = new QPushButton(m_failureLine);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    column->addWidget(m_failureLine);
    connect(m_retry, &QPushButton::clicked, this, &PhotoBatchPage::retry);

    m_notRecognizedLine = layoutBox(m_panel, 8, &row);
    row->addWidget(createSymbol(QStringLiteral("help"), ColorRole::onSurfaceVariant, 20, IconForm::outlined,
                                m_notRecognizedLine), 0, Qt::AlignTop);
    m_notRecognizedText = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_notRecognizedLine);
    row->addWidget(m_notRecognizedText, 1);
    column->addWidget(m_notRecognizedLine);

    m_pendingLabel = createLabel(TextRole::bodyMedium, ColorRole::primary, m_panel);
    column->addWidget(m_pendingLabel);

    m_area = new QStackedWidget(m_panel);
    // One at a time: the hint while no draft is shown, else Skip and Add above the editor.
    m_draftArea = new QStackedWidget;
    QVBoxLayout *waitingColumn = nullptr;
    QWidget *waiting = layoutBox(nullptr, 8, &waitingColumn);
    m_hint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, waiting);
    waitingColumn->addWidget(m_hint);
    m_waitingSkip = new QPushButton(waiting);
    styleButton(m_waitingSkip, ButtonKind::text);
    waitingColumn->addWidget(m_waitingSkip, 0, Qt::AlignRight);
    waitingColumn->addStretch(1);
    connect(m_waitingSkip, &QPushButton::clicked, this, &PhotoBatchPage::nextDraft);
    m_draftArea->addWidget(waiting);

    QVBoxLayout *draftColumn = nullptr;
    QWidget *drafting = layoutBox(nullptr, 8, &draftColumn);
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
    m_editorScroll = createPanelScroll(nullptr, drafting);
    draftColumn->addWidget(m_editorScroll, 1);
    connect(m_skip, &QPushButton::clicked, this, &PhotoBatchPage::nextDraft);
    connect(m_add, &QPushButton::clicked, this, &PhotoBatchPage::addDraft);
    m_draftArea->addWidget(drafting);
    m_area->addWidget(m_draftArea);

    // Confirm at the end: the queue, newest first.
    QVBoxLayout *queueColumn = nullptr;
    QWidget *queueBox = layoutBox(nullptr, 8, &queueColumn);
    m_queueHint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, queueBox);
    queueColumn->addWidget(m_queueHint);
    QWidget *rows = layoutBox(nullptr, 0, &m_queueLayout);
    rows->setAutoFillBackground(false);
    m_queueLayout->addStretch(1);
    m_queueScroll = createPanelScroll(rows, queueBox);
    queueColumn->addWidget(m_queueScroll, 1);
    m_queueMissing = createLabel(TextRole::bodyMedium, ColorRole::error, queueBox);
    queueColumn->addWidget(m_queueMissing);
    m_finish = new QPushButton(queueBox);
    m_finish->setIcon(icon(QStringLiteral("checklist")));
    styleButton(m_finish, ButtonKind::filled);
    queueColumn->addWidget(m_finish);
    connect(m_finish, &QPushButton::clicked, this, &PhotoBatchPage::finish);
    m_area->addWidget(queueBox);
    column->addWidget(m_area, 1);

    m_sessionBar = layoutBox(m_panel, 8, &row);
    row->addWidget(createSymbol(QStringLiteral("check_circle"), ColorRole::primary, 20, IconForm::outlined, m_sessionBar));
    m_sessionLabel = createLabel(TextRole::bodyMedium, ColorRole::onSurface, m_sessionBar);
    row->addWidget(m_sessionLabel, 1);
    m_undo = new QPushButton(m_sessionBar);
    m_undo->setIcon(icon(QStringLiteral("undo")));
    styleButton(m_undo, ButtonKind::text);
    row->addWidget(m_undo);
    column->addWidget(m_sessionBar);
    connect(m_undo, &QPushButton::clicked, this, &PhotoBatchPage::undoLast);

    m_poweredBy = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_panel);
    m_poweredBy->setAlignment(Qt::AlignRight);
    column->addWidget(m_poweredBy);
    return m_panel;
}

QWidget *PhotoBatchPage::buildReviewScreen()
{
    m_review = new PanelSurface;
    auto *column = new QVBoxLayout(m_review);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_reviewBar = new TopBar(m_review);
    column->addWidget(m_reviewBar);
    disconnect(m_reviewBar->backButton(), &QToolButton::clicked, nullptr, nullptr);
    connect(m_reviewBar->backButton(), &QToolButton::clicked, this, &PhotoBatchPage::backToCamera);

    auto *content = new QWidget(m_review);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 8, 16, 12);
    inner->setSpacing(8);
    m_reviewHint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    inner->addWidget(m_reviewHint);

    QHBoxLayout *header = nullptr;
    QWidget *headerRow = layoutBox(content, 8, &header);
    m_selectAll = new QCheckBox(headerRow);
    m_selectAll->setTristate(true);
    header->addWidget(m_selectAll);
    m_selectedCount = createLabel(TextRole::bodyMedium, ColorRole::onSurface, headerRow);
    header->addWidget(m_selectedCount, 1);
    m_locationForAll = new QPushButton(headerRow);
    m_locationForAll->setIcon(icon(QStringLiteral("location_on")));
    styleButton(m_locationForAll, ButtonKind::text);
    header->addWidget(m_locationForAll);
    inner->addWidget(headerRow);
    connect(m_selectAll, &QCheckBox::clicked, this, [this] {
        photoBatchToggleAll(m_queue, m_excluded);
        refresh();
    });
    connect(m_locationForAll, &QPushButton::clicked, this, &PhotoBatchPage::locationForAll);

    inner->addWidget(createDivider(Qt::Horizontal, content));
    QWidget *rows = layoutBox(nullptr, 0, &m_reviewLayout);
    m_reviewLayout->addStretch(1);
    m_reviewScroll = createPanelScroll(rows, content);
    inner->addWidget(m_reviewScroll, 1);
    m_reviewEmpty = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    m_reviewEmpty->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_reviewEmpty, 1);
    inner->addWidget(createDivider(Qt::Horizontal, content));

    m_reviewMissing = createLabel(TextRole::bodyMedium, ColorRole::error, content);
    inner->addWidget(m_reviewMissing);
    QHBoxLayout *bottom = nullptr;
    QWidget *bottomRow = layoutBox(content, 8, &bottom);
    m_backToCamera = new QPushButton(bottomRow);
    m_backToCamera->setIcon(icon(QStringLiteral("photo_camera")));
    styleButton(m_backToCamera, ButtonKind::outlined);
    bottom->addWidget(m_backToCamera, 1);
    m_addSelected = new QPushButton(bottomRow);
    m_addSelected->setIcon(icon(QStringLiteral("add")));
    styleButton(m_addSelected, ButtonKind::filled);
    bottom->addWidget(m_addSelected, 2);
    inner->addWidget(bottomRow);
    connect(m_backToCamera, &QPushButton::clicked, this, &PhotoBatchPage::backToCamera);
    connect(m_addSelected, &QPushButton::clicked, this, &PhotoBatchPage::confirmQueue);
    column->addWidget(content, 1);
    return m_review;
}

void PhotoBatchPage::retranslate()
{
    const l10n::AppLocalizations &l = *m_texts;
    m_topBar->setTitle(m_wanted ? l.photoBatchTitle() + QStringLiteral(" · ") + l.wantedAdd() : l.photoBatchTitle());
    m_captureAction->setToolTip(l.photoCaptureNow());
    m_fileAction->setToolTip(l.photoChooseFile());
    m_topBar->backButton()->setToolTip(l.back());
    m_modeSwitch->setSegments({l.photoBatchModeEach(), l.photoBatchModeLater()});
    m_recognizingText->setText(l.photoRecognizing());
    m_retry->setText(l.photoRetry());
    m_notRecognizedText->setText(l.photoBatchNotRecognized());
    m_hint->setText(l.photoBatchHintEach());
    m_waitingSkip->setText(l.photoBatchSkip());
    m_skip->setText(l.photoBatchSkip());
    m_add->setText(l.add());
    m_undo->setText(l.photoBatchUndoLast());
    m_queueHint->setText(l.photoBatchHintLater());
    m_poweredBy->setText(l.photoPoweredBy());
    m_reviewBar->setTitle(l.photoBatchReviewTitle());
    m_reviewBar->backButton()->setToolTip(l.photoBatchBackToCamera());
    m_reviewHint->setText(l.photoBatchReviewHint());
    m_locationForAll->setText(l.photoBatchLocationForAll());
    m_reviewEmpty->setText(l.photoBatchQueueEmpty());
    m_backToCamera->setText(l.photoBatchBackToCamera());
    refresh();
}

bool PhotoBatchPage::reviewLater() const
{
    return m_providers.preferencesProvider().current().photoBatchReviewLater;
}

qint64 PhotoBatchPage::sessionPieces() const
{
    qint64 pieces = 0;
    for (const Addition &addition : m_sessionLog)
        pieces += addition.quantity;
    return pieces;
}

QList<QCheckBox *> PhotoBatchPage::reviewChecks() const
{
    return m_reviewChecks;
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
    m_recognizing = true;
    m_error.reset();
    m_failedPhoto.reset();
    m_notRecognized = false;
    refresh();
    const PhotoBatchSettings settings{m_condition, m_wanted, m_pinned, m_pinnedLocationId};
    const PhotoBatchQueries asked = queries();
    QFuture<PhotoBatchItemPtr> built =
        recognizePhoto(m_providers, photo)
            .then(this, [settings, asked, photo](const PhotoRecognition &recognition) {
                return kelvara::recognition::photoBatchItemFrom(recognition, photo, settings, asked);
            })
            .unwrap();
    // Ends once the outcome is shown: the camera takes the next photo then.
    return built.then(this, [this, photo](const QFuture<PhotoBatchItemPtr> &done) {
        m_recognizing = false;
        if (done.resultCount() == 0) {
            // Nothing further starts by itself: the user retries, skips or takes another photo.
            m_error = failureText(done);
            m_failedPhoto = photo;
            refresh();
            return;
        }
        const PhotoBatchItemPtr item = done.result();
        // The mode of this moment: a switch made meanwhile applies to this photo.
        const bool later = reviewLater();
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
        if (later || !item)
            scheduleNextPending();
    });
}

void PhotoBatchPage::processNextPending()
{
    if (m_pending.isEmpty() || m_camera->isBusy())
        return;
    m_camera->processPhoto(m_pending.takeFirst());
}

void PhotoBatchPage::scheduleNextPending()
{
    if (m_pending.isEmpty())
        return;
    // Once the photo just finished has released the camera's one-photo lock.
    QTimer::singleShot(0, this, &PhotoBatchPage::processNextPending);
}

void PhotoBatchPage::pickPhotos()
{
    reportFailure(this, pickRecognitionPhotos(this)).then(this, [this](const QList<RecognitionPhoto> &photos) {
        if (photos.isEmpty())
            return;
        m_pending.append(photos);
        if (!m_camera->isBusy() && (reviewLater() || !m_draft))
            processNextPending();
        else
            refresh();
    });
}

void PhotoBatchPage::retry()
{
    if (m_failedPhoto)
        m_camera->processPhoto(*m_failedPhoto);
}

// --- one at a time ---

void PhotoBatchPage::showDraftEditor()
{
    if (m_editor) {
        m_editorScroll->takeWidget();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!m_draft)
        return;
    const PhotoBatchItemPtr draft = m_draft;
    BatchItemEditorOptions options;
    options.wanted = m_wanted;
    options.recentColorIds = m_recentColorIds;
    options.onCandidate = [this, draft](int index) {
        QFuture<void> chosen = kelvara::recognition::selectPhotoBatchCandidate(draft, index, m_wanted, queries());
        // Add waits until the new part's colours are known.
        refresh();
        return chosen.then(this, [this](QFuture<void> done) {
            refresh();
            done.waitForFinished(); // passes a failure on
        });
    };
    options.onColorPicked = [this, draft] {
        return kelvara::recognition::suggestPhotoBatchLocation(draft, m_wanted, queries()).then(this, [this] {
            refresh();
        });
    };
    options.onChanged = [this] {
        m_draftTouched = true;
        refresh();
    };
    options.onSubmit = [this] { addDraft(); };
    options.pinned = m_pinned;
    options.onPinChanged = [this, draft](bool pinned) {
        m_pinned = pinned;
        m_pinnedLocationId = pinned ? draft->locationId : std::nullopt;
        if (m_editor)
            m_editor->setPinned(pinned);
        refresh();
    };
    options.onLocationChanged = [this](const std::optional<QString> &placeId) {
        if (m_pinned)
            m_pinnedLocationId = placeId;
    };
    m_editor = new BatchItemEditor(m_providers, draft, options);
    m_editorScroll->setWidget(m_editor);
}

void PhotoBatchPage::addDraft()
{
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
    if (m_wanted) {
        write();
        return;
    }
    occupancy::confirmCapacity(this, m_providers, photoBatchStockChanges(items))
        .then(this, [this, write](QFuture<bool> asked) {
            bool proceed = false;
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
    QFuture<void> written = m_wanted ? repository->addWanted(photoBatchWantedRows({draft}))
                                     : repository->addStock(draft->part().partNum, *draft->colorId, draft->quantity,
                                                            draft->condition, draft->locationId)
                                           .then([](const archive::Lot &) {});
    // A failed write says so for 4 s and keeps the draft.
    reportFailure(this, written).then(this, [this, draft, repository](QFuture<void> done) {
        m_saving = false;
        if (!succeeded(done)) {
            refresh();
            return;
        }
        m_sessionLog.append({*draft->colorId, draft->part().partNum, draft->quantity, repository->history().nextUndo()});
        m_condition = draft->condition;
        m_recentColorIds = recentAfterAdd(m_recentColorIds, *draft->colorId);
        if (m_draft == draft)
            nextDraft();
        else
            refresh();
    });
}

void PhotoBatchPage::nextDraft()
{
    if (m_saving)
        return;
    m_draft.reset();
    m_draftTouched = false;
    m_notRecognized = false;
    m_error.reset();
    m_failedPhoto.reset();
    showDraftEditor();
    refresh();
    processNextPending();
}

void PhotoBatchPage::undoLast()
{
    const archive::ArchiveHistory *h = history();
    if (m_sessionLog.isEmpty() || !h || !photoBatchCanUndo(h->nextUndo(), m_sessionLog.last().change, m_saving))
        return;
    m_saving = true;
    refresh();
    ui::undoLast(this, m_providers).then(this, [this](QFuture<void> done) {
        m_saving = false;
        if (succeeded(done) && !m_sessionLog.isEmpty())
            m_sessionLog.removeLast();
        refresh();
    });
}

// --- confirm at the end ---

void PhotoBatchPage::setReviewLater(bool later)
{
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
        if (later)
            scheduleNextPending();
    });
}

void PhotoBatchPage::editQueued(const PhotoBatchItemPtr &item)
{
    auto *sheet = new BottomSheet;
    BatchItemEditorOptions options;
    options.wanted = m_wanted;
    options.recentColorIds = m_recentColorIds;
    options.onCandidate = [this, item](int index) {
        return kelvara::recognition::selectPhotoBatchCandidate(item, index, m_wanted, queries());
    };
    options.onColorPicked = [this, item] {
        return kelvara::recognition::suggestPhotoBatchLocation(item, m_wanted, queries());
    };
    QPointer<BottomSheet> guard(sheet);
    options.onSubmit = [guard] {
        if (guard)
            guard->dismiss();
    };
    options.actions = [guard](const l10n::AppLocalizations &l) {
        auto *remove = new QPushButton(icon(QStringLiteral("delete")), l.photoBatchRemove());
        styleButton(remove, ButtonKind::text);
        QObject::connect(remove, &QPushButton::clicked, remove, [guard] {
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
    m_reviewing = true;
    refresh();
    m_camera->closeCamera();
}

void PhotoBatchPage::backToCamera()
{
    if (m_saving || !m_reviewing)
        return;
    m_reviewing = false;
    refresh();
    m_camera->openCamera();
}

void PhotoBatchPage::locationForAll()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(m_queue, m_excluded);
    if (!tree || selected.isEmpty() || m_saving)
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    auto chosen = std::make_shared<std::optional<QString>>(selected.first()->locationId);
    auto *dialog = new AlertDialog;
    dialog->setTitle(l.photoBatchLocationForAll());
    auto *dropdown = new LocationDropdown(*tree, *chosen);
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
        setPhotoBatchPlace(still, *chosen);
        refresh();
    });
}

void PhotoBatchPage::confirmQueue()
{
    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(m_queue, m_excluded);
    if (!photoBatchCanAddSelected(selected, m_saving))
        return;
    saveChecked(selected, [this, selected] { writeQueue(selected); });
}

void PhotoBatchPage::writeQueue(const QList<PhotoBatchItemPtr> &selected)
{
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // One write, one undoable change announced as pieces added.
    QFuture<void> written = m_wanted ? repository->addWanted(photoBatchWantedRows(selected))
                                     : repository->importLots(photoBatchLotRows(selected), archive::ArchiveOp::addStock);
    // Taken before the write: the message shows even when the page has gone meanwhile.
    QPointer<MessageArea> area = &MessageArea::of(this);
    const QString saved = l10n::AppLocalizations::of(this).photoBatchSaved(int(kelvara::recognition::photoBatchPieces(selected)));
    QPointer<PhotoBatchPage> self(this);
    reportFailure(this, written).then(qApp, [self, area, saved](QFuture<void> done) {
        const bool ok = succeeded(done);
        if (self) {
            self->m_saving = false;
            if (ok) {
                self->m_queue.clear();
                self->m_excluded.clear();
            }
            self->refresh();
        }
        if (!ok)
            return;
        if (area)
            area->showMessage(saved, std::chrono::seconds(4));
        if (self)
            leavePage(self);
    });
}

void PhotoBatchPage::requestBack()
{
    if (m_reviewing) {
        backToCamera();
        return;
    }
    if (m_queue.isEmpty()) {
        leavePage(this);
        return;
    }
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    auto *dialog = new AlertDialog;
    dialog->setTitle(l.photoBatchDiscardTitle());
    dialog->setMessage(l.photoBatchDiscardMessage());
    dialog->addCancelButton(l.cancel());
    dialog->addAnswerButton(l.photoBatchDiscard(), ButtonKind::filled, true);
    showDialog(this, dialog).then(this, [this](const QVariant &answer) {
        if (!answer.isValid() || !answer.toBool())
            return;
        m_queue.clear();
        m_excluded.clear();
        leavePage(this);
    });
}

// --- layout and display ---

void PhotoBatchPage::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool back = (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || event->key() == Qt::Key_Back;
    if (back) {
        requestBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoBatchPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_split->arrange(width());
}

void PhotoBatchPage::refresh()
{
    if (!m_texts)
        return;
    const l10n::AppLocalizations &l = *m_texts;
    const bool later = reviewLater();
    m_screens->setCurrentIndex(m_reviewing ? 1 : 0);
    m_captureAction->setVisible(m_camera->controller() != nullptr);

    m_modeSwitch->setSelected(later ? 1 : 0);
    m_modeSwitch->setEnabled(photoBatchCanSwitchMode(m_queue.isEmpty(), m_draftTouched, m_saving));

    m_recognizingLine->setVisible(m_recognizing);
    m_failureLine->setVisible(m_error.has_value());
    if (m_error)
        m_failure->setText(l.photoFailed(*m_error));
    m_notRecognizedLine->setVisible(m_notRecognized && !m_recognizing);
    m_pendingLabel->setVisible(!m_pending.isEmpty());
    m_pendingLabel->setText(l.photoBatchPending(int(m_pending.size())));

    // A queue is never hidden, whatever the mode says.
    const bool showQueue = later || !m_queue.isEmpty();
    m_area->setCurrentIndex(showQueue ? 1 : 0);
    m_draftArea->setCurrentIndex(m_draft ? 1 : 0);
    m_waitingSkip->setVisible((m_error || m_notRecognized) && !m_pending.isEmpty());
    m_skip->setEnabled(!m_saving);
    m_add->setEnabled(m_draft && m_draft->isReady() && !m_saving);

    m_sessionBar->setVisible(!showQueue && !m_sessionLog.isEmpty());
    m_sessionLabel->setText(l.photoBatchAdded(int(sessionPieces())));
    const archive::ArchiveHistory *h = history();
    m_undo->setEnabled(!m_sessionLog.isEmpty() && h
                       && photoBatchCanUndo(h->nextUndo(), m_sessionLog.last().change, m_saving));

    m_queueHint->setVisible(m_queue.isEmpty() && !m_recognizing);
    m_queueScroll->setVisible(!m_queue.isEmpty());
    const int missing = photoBatchNotReady(m_queue);
    m_queueMissing->setVisible(missing > 0);
    m_queueMissing->setText(l.photoBatchMissingColors(missing));
    m_finish->setVisible(!m_queue.isEmpty());
    m_finish->setText(l.photoBatchFinish(int(kelvara::recognition::photoBatchPieces(m_queue))));
    m_finish->setEnabled(!m_saving);

    const QList<PhotoBatchItemPtr> selected = photoBatchSelected(m_queue, m_excluded);
    const Qt::CheckState all = photoBatchSelectAllState(m_queue, m_excluded);
    m_selectAll->setCheckState(m_queue.isEmpty() ? Qt::Unchecked : all);
    m_selectAll->setEnabled(!m_queue.isEmpty());
    m_selectedCount->setText(l.photoBatchSelectedCount(int(selected.size()), int(m_queue.size())));
    m_locationForAll->setVisible(!m_wanted && m_providers.locationTreeProvider().value() != nullptr);
    m_locationForAll->setEnabled(!selected.isEmpty() && !m_saving);
    m_reviewScroll->setVisible(!m_queue.isEmpty());
    m_reviewEmpty->setVisible(m_queue.isEmpty());
    const int selectedMissing = photoBatchNotReady(selected);
    m_reviewMissing->setVisible(selectedMissing > 0);
    m_reviewMissing->setText(l.photoBatchMissingColors(selectedMissing));
    m_backToCamera->setEnabled(!m_saving);
    m_addSelected->setText(l.photoBatchAddSelected(int(kelvara::recognition::photoBatchPieces(selected))));
    m_addSelected->setEnabled(photoBatchCanAddSelected(selected, m_saving));

    refreshRows();
}

QWidget *PhotoBatchPage::rowLine(const PhotoBatchItemPtr &item, int maxLines, bool errorTint)
{
    const PhotoBatchRowLine line =
        photoBatchRowLine(*m_texts, *item, m_providers.colorsByIdProvider().value(),
                          m_providers.locationTreeProvider().value(), m_wanted);
    QHBoxLayout *row = nullptr;
    QWidget *box = layoutBox(nullptr, 6, &row);
    if (line.color)
        row->addWidget(new ColorDot(line.color, 14, box), 0, Qt::AlignVCenter);
    const ColorRole role = line.missingColor && errorTint ? ColorRole::error : ColorRole::onSurfaceVariant;
    if (maxLines == 1) {
        ElidedLabel *text = createElidedLabel(TextRole::bodySmall, role, box);
        text->setFullText(line.text);
        row->addWidget(text, 1);
    } else {
        auto *text = new ClampedLabel(maxLines, box);
        setTextStyle(text, TextRole::bodySmall, role);
        text->setText(line.text);
        row->addWidget(text, 1);
    }
    return box;
}

void PhotoBatchPage::refreshRows()
{
    // What the rows show; they are made again only when some of it changed.
    // The review's rows (with their photos to decode) only while the review is shown.
    QList<QVariant> basis{m_wanted, m_reviewing};
    for (const PhotoBatchItemPtr &item : m_queue)
        basis << QVariant::fromValue(quintptr(item.get())) << item->quantity << item->candidateIndex
              << item->colorId.value_or(-1) << item->locationId.value_or(QString()) << item->condition
              << m_excluded.contains(item.get());
    if (basis == m_rowsBasis)
        return;
    m_rowsBasis = basis;

    for (QWidget *row : std::as_const(m_queueRows))
        row->deleteLater();
    m_queueRows.clear();
    m_queueTiles.clear();
    for (QWidget *row : std::as_const(m_reviewRows))
        row->deleteLater();
    m_reviewRows.clear();
    m_reviewTiles.clear();
    m_reviewChecks.clear();

    for (const PhotoBatchItemPtr &item : std::as_const(m_queue)) {
        const QString imageUrl = catalog::partImageUrl(item->part().partNum, item->colorId);
        const QString quantity = QStringLiteral("× ") + formatNumber(this, qint64(item->quantity));

        // The panel's row.
        auto *tile = new ListTile;
        tile->setHorizontalTitleGap(12);
        tile->setLeading(new PartImage(imageUrl, rowImageSize));
        ElidedLabel *name = createElidedLabel(TextRole::bodyMedium, ColorRole::onSurface);
        name->setFullText(item->part().name);
        tile->setTitleWidget(name);
        tile->setSubtitleWidget(rowLine(item, 1, true));
        QLabel *count = createLabel(TextRole::labelLarge, ColorRole::onSurface);
        count->setWordWrap(false);
        count->setText(quantity);
        tile->setTrailing(count);
        tile->setActivatable(true);
        connect(tile, &ListTile::activated, this, [this, item] { editQueued(item); });
        auto *swipe = new SwipeRow(tile, [this, item] {
            removePhotoBatchItem(m_queue, m_excluded, item);
            refresh();
        });
        m_queueLayout->insertWidget(m_queueLayout->count() - 1, swipe);
        m_queueRows.append(swipe);
        m_queueTiles.append(tile);
        if (!m_reviewing)
            continue;

        // The review's row: the check box (the tile's leading views take no clicks), then the tile.
        const bool checked = !m_excluded.contains(item.get());
        QHBoxLayout *line = nullptr;
        QWidget *reviewRow = layoutBox(nullptr, 0, &line);
        line->setContentsMargins(8, 0, 0, 0);
        auto *check = new QCheckBox(reviewRow);
        check->setChecked(checked);
        line->addWidget(check, 0, Qt::AlignVCenter);
        auto *review = new ListTile(reviewRow);
        line->addWidget(review, 1);
        review->setHorizontalTitleGap(12);
        QHBoxLayout *leading = nullptr;
        QWidget *lead = layoutBox(nullptr, 8, &leading);
        auto *photo = new PhotoThumbnail(rowImageSize, lead);
        photo->setPhoto(item->photo);
        leading->addWidget(photo);
        leading->addWidget(new PartImage(imageUrl, rowImageSize, std::nullopt, lead));
        review->setLeading(lead);
        auto *title = new ClampedLabel(2);
        setTextStyle(title, TextRole::bodyMedium, ColorRole::onSurface);
        title->setText(item->part().name);
        review->setTitleWidget(title);
        review->setSubtitleWidget(rowLine(item, 2, checked));
        QLabel *reviewCount = createLabel(TextRole::labelLarge, ColorRole::onSurface);
        reviewCount->setWordWrap(false);
        reviewCount->setText(quantity);
        review->setTrailing(reviewCount);
        review->setActivatable(true);
        if (!checked) {
            auto *faded = new QGraphicsOpacityEffect(reviewRow);
            faded->setOpacity(0.5);
            reviewRow->setGraphicsEffect(faded);
        }
        connect(review, &ListTile::activated, this, [this, item] { editQueued(item); });
        connect(check, &QCheckBox::toggled, this, [this, item](bool on) {
            if (on)
                m_excluded.remove(item.get());
            else
                m_excluded.insert(item.get());
            refresh();
        });
        m_reviewLayout->insertWidget(m_reviewLayout->count() - 1, reviewRow);
        m_reviewRows.append(reviewRow);
        m_reviewTiles.append(review);
        m_reviewChecks.append(check);
    }
}

} // namespace kelvara::ui::recognition

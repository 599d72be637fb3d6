/*
 * The photo recognition page and its result view. The page owns a LiveRecognitionCamera that calls
 * recognize for each captured or chosen photo. recognize shows the photo and a running state in
 * the RecognitionView, then results or a failure once the service answers. The view switches
 * between three stacked pages and rebuilds a row per candidate; a tap on a catalogue row emits
 * partPicked, which the page forwards before leaving itself. recognizePartFromPhoto puts a consent
 * step in front of the page and gives the tapped part once the future of pushPage finishes.
 */
#include "ui/recognition/photo_recognition_page.h"

#include <memory>

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/panel_surface.h"
#include "ui/recognition/photo_page_rules.h"
#include "ui/recognition/photo_split.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/part_image.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::PhotoRecognition;
using kelvara::recognition::RecognitionPhoto;
using kelvara::recognition::recognitionPercent;

namespace {

constexpr int thumbnailSize = 64;
constexpr int candidateImageSize = 48;

} // namespace

ListTile *candidateTile(const kelvara::recognition::RecognitionCandidate &candidate, const QString &subtitle,
                        bool chosen)
{
    // The row has no parent until the caller puts it in a layout.
    auto *row = new ListTile;
    row->setHorizontalTitleGap(12);
    row->setLeading(new PartImage(candidate.recognized.loadableImgUrl(), candidateImageSize));
    ElidedLabel *title = createElidedLabel(TextRole::bodyLarge, chosen ? ColorRole::primary : ColorRole::onSurface);
    title->setFullText(candidateTitle(candidate));
    row->setTitleWidget(title);
    row->setSubtitle(subtitle);
    auto *end = new QWidget;
    auto *endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(8);
    QLabel *percent = createLabel(TextRole::labelLarge, ColorRole::onSurfaceVariant, end);
    percent->setObjectName(QStringLiteral("percent"));
    percent->setWordWrap(false);
    // The percentage shows whether or not the catalogue holds the part.
    percent->setText(recognitionPercent(candidate.recognized.score));
    endRow->addWidget(percent);
    if (chosen)
        endRow->addWidget(createSymbol(QStringLiteral("check"), ColorRole::primary, 20, IconForm::outlined, end));
    row->setTrailing(end);
    return row;
}

// --- RecognitionView ---

RecognitionView::RecognitionView(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The order of the stack matters: showRunning, showFailure and showResults switch to indices
    // 0, 1 and 2, so a page inserted before these would shift all three.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    // Running: the progress indicator, 12 above its text, 24 of room above and below.
    auto *running = new QWidget;
    auto *runningLayout = new QVBoxLayout(running);
    runningLayout->setContentsMargins(0, 24, 0, 24);
    runningLayout->setSpacing(12);
    auto *progress = new QProgressBar(running);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a value.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    runningLayout->addWidget(progress, 0, Qt::AlignHCenter);
    m_running = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, running);
    m_running->setAlignment(Qt::AlignHCenter);
    runningLayout->addWidget(m_running);
    runningLayout->addStretch(1);
    m_pages->addWidget(running);

    // Failed: the failure's text, 8 above Retry.
    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    failedLayout->setSpacing(8);
    m_failure = createLabel(TextRole::bodyMedium, ColorRole::error, failed);
    failedLayout->addWidget(m_failure);
    m_retry = new QPushButton(failed);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    failedLayout->addWidget(m_retry, 0, Qt::AlignLeft);
    failedLayout->addStretch(1);
    m_pages->addWidget(failed);

    // Done: the likely colour, then the candidates (or no match).
    auto *done = new QWidget;
    auto *doneLayout = new QVBoxLayout(done);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    doneLayout->setSpacing(0);
    m_colorLine = new QWidget(done);
    auto *colorRow = new QHBoxLayout(m_colorLine);
    colorRow->setContentsMargins(0, 0, 0, 8);
    colorRow->setSpacing(8);
    // Starts without a colour; showColor sets it once a likely colour is known.
    m_colorDot = new ColorDot(std::nullopt, 18, m_colorLine);
    colorRow->addWidget(m_colorDot, 0, Qt::AlignVCenter);
    m_colorText = createLabel(TextRole::bodyMedium, ColorRole::onSurface, m_colorLine);
    colorRow->addWidget(m_colorText, 1);
    doneLayout->addWidget(m_colorLine);

    m_rowBox = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rowBox);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_pickHint = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_rowBox);
    m_rowLayout->addWidget(m_pickHint);
    m_rowLayout->addSpacing(4);
    // showResults inserts each row just before this stretch, so the rows follow the hint and stay
    // packed at the top.
    m_rowLayout->addStretch(1);
    m_list = createPanelScroll(m_rowBox, done);
    // With autofill off, the box paints no background and the panel behind it shows through.
    m_rowBox->setAutoFillBackground(false);
    doneLayout->addWidget(m_list, 1);
    m_noMatch = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, done);
    m_noMatch->setContentsMargins(0, 16, 0, 16);
    doneLayout->addWidget(m_noMatch);
    doneLayout->addStretch(0);
    m_pages->addWidget(done);

    connect(m_retry, &QPushButton::clicked, this, &RecognitionView::retryRequested);
    // likelyColor gives nothing while the colour map is null, so the colour line is redrawn
    // whenever the colours arrive or change.
    m_providers.colorsByIdProvider().watch(this, [this] { showColor(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { retranslate(); });
}

void RecognitionView::showRunning()
{
    m_state = State::running;
    // Without a recognition, showColor hides the colour line and retranslate leaves the old rows'
    // subtitles alone.
    m_recognition.reset();
    m_pages->setCurrentIndex(0);
}

void RecognitionView::showFailure(const RecognitionFailure &failure)
{
    m_state = State::failed;
    // Kept so that retranslate can rebuild the failure text in another language.
    m_error = failure;
    m_recognition.reset();
    // Sets the failure text. It also calls showColor, which hides the colour line now that the
    // recognition is gone.
    retranslate();
    m_pages->setCurrentIndex(1);
}

void RecognitionView::showResults(const PhotoRecognition &recognition)
{
    m_state = State::done;
    m_recognition = recognition;
    // Rows of an earlier result are destroyed, which takes them out of the layout, and are built
    // again.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (qsizetype i = 0; i < recognition.candidates.size(); ++i) {
        const kelvara::recognition::RecognitionCandidate &candidate = recognition.candidates[i];
        ListTile *row = candidateTile(candidate, candidateSubtitle(l10n::AppLocalizations::of(this), candidate));
        // pickedPart decides whether a row reacts and what it gives. The lambda holds its own
        // copy, so later results do not change what an existing row emits.
        if (const std::optional<catalog::PartSearchResult> part = pickedPart(recognition, i)) {
            row->setActivatable(true);
            connect(row, &ListTile::activated, this, [this, part = *part] { Q_EMIT partPicked(part); });
        } else {
            // Greyed, and deaf to taps: there is no catalogue part to give.
            row->setEnabled(false);
            auto *grey = new QGraphicsOpacityEffect(row);
            grey->setOpacity(0.38);
            row->setGraphicsEffect(grey);
        }
        // Before the stretch at the end.
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
        m_rows.append(row);
    }
    // An empty candidate list shows the no-match label instead of the list.
    const bool any = !recognition.candidates.isEmpty();
    m_list->setVisible(any);
    m_noMatch->setVisible(!any);
    retranslate();
    showColor();
    m_pages->setCurrentIndex(2);
}

void RecognitionView::showColor()
{
    const std::optional<catalog::CatalogColor> color =
        m_recognition ? likelyColor(*m_recognition, m_providers.colorsByIdProvider().value()) : std::nullopt;
    m_colorLine->setVisible(color.has_value());
    if (!color)
        return;
    m_colorDot->setColor(color);
    // The recognition's colour is non-null here: likelyColor gives a value only when the
    // recognition has a colour.
    m_colorText->setText(l10n::AppLocalizations::of(this).photoLikelyColor(
        color->name, recognitionPercent(m_recognition->color->score)));
}

void RecognitionView::retranslate()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    m_running->setText(l.photoRecognizing());
    // Every label is set, even on hidden pages, so a language change also updates a page that is
    // shown later.
    m_failure->setText(l.photoFailed(m_error.text(l)));
    m_retry->setText(l.photoRetry());
    m_pickHint->setText(l.photoPickHint());
    m_noMatch->setText(l.photoNoMatch());
    // The subtitles contain localised text, so they are rebuilt. showResults builds rows and
    // candidates one to one, and the loop stops at the shorter of the two.
    if (m_recognition)
        for (qsizetype i = 0; i < m_rows.size() && i < m_recognition->candidates.size(); ++i)
            m_rows[i]->setSubtitle(candidateSubtitle(l, m_recognition->candidates[i]));
    showColor();
}

// --- PhotoRecognitionPage ---

PhotoRecognitionPage::PhotoRecognitionPage(Providers &providers, CameraSystem &cameras, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    setFocusPolicy(Qt::ClickFocus);
    // The camera's callback is recognize. The camera waits for the future it returns, which ends
    // once the answer is shown, before it takes the next photo.
    m_camera = new LiveRecognitionCamera(this, [this](const RecognitionPhoto &photo) { return recognize(photo); }, cameras);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopBar(this);
    column->addWidget(m_topBar);
    // Below the viewfinder the panel takes two fifths of the height.
    m_split = new PhotoSplit({.panelWidth = photoPanelWidth,
                              .panelHeightBeside = QSizePolicy::Preferred,
                              .panelWidthBelow = QSizePolicy::Preferred,
                              .viewfinderShareBelow = 3,
                              .panelShareBelow = 2},
                             this);
    m_viewfinder = m_camera->buildViewfinder(false, m_split);
    // buildPanel creates the buttons and the view that the connections below use, so it must run
    // first.
    m_split->setParts(m_viewfinder, buildPanel());
    column->addWidget(m_split, 1);

    connect(m_camera, &LiveRecognitionCamera::changed, this, &PhotoRecognitionPage::refresh);
    connect(m_capture, &QPushButton::clicked, m_camera, &LiveRecognitionCamera::captureNow);
    connect(m_file, &QPushButton::clicked, this, &PhotoRecognitionPage::pickFile);
    connect(m_recognition, &RecognitionView::retryRequested, this, &PhotoRecognitionPage::retry);
    connect(m_recognition, &RecognitionView::partPicked, this, [this](const catalog::PartSearchResult &part) {
        Q_EMIT partPicked(part);
        leavePage(this);
    });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_topBar->setTitle(l.photoRecognize());
        m_capture->setText(l.photoCaptureNow());
        m_file->setToolTip(l.photoChooseFile());
        m_poweredBy->setText(l.photoPoweredBy());
        // The hint is localised, so it is set again here.
        refresh();
    });
    // Lays out once for the width at construction; resizeEvent keeps the layout in step after
    // that.
    m_split->arrange(width());
    refresh();
}

QWidget *PhotoRecognitionPage::buildPanel()
{
    m_panel = new PanelSurface;
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_capture = new QPushButton(m_panel);
    m_capture->setIcon(icon(QStringLiteral("photo_camera")));
    styleButton(m_capture, ButtonKind::filled);
    buttons->addWidget(m_capture, 1);
    m_file = new QPushButton(m_panel);
    m_file->setIcon(icon(QStringLiteral("photo_library")));
    styleButton(m_file, ButtonKind::outlined);
    // An icon button: as wide as it is high, give or take the outline.
    m_file->setFixedWidth(m_file->sizeHint().height() + 8);
    buttons->addWidget(m_file);
    column->addLayout(buttons);

    // Index 0 holds the hint shown before any photo, and index 1 the thumbnail and the
    // recognition. recognize switches to 1, and nothing in this file sets it back to 0.
    m_state = new QStackedWidget(m_panel);
    m_hint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_state->addWidget(m_hint);
    auto *photoRow = new QWidget;
    auto *row = new QHBoxLayout(photoRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_thumbnail = new PhotoThumbnail(thumbnailSize, photoRow);
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);
    m_recognition = new RecognitionView(m_providers, photoRow);
    row->addWidget(m_recognition, 1);
    m_state->addWidget(photoRow);
    column->addWidget(m_state, 1);

    m_poweredBy = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_panel);
    m_poweredBy->setAlignment(Qt::AlignRight);
    column->addWidget(m_poweredBy);
    return m_panel;
}

void PhotoRecognitionPage::pickFile()
{
    // While the camera is busy with a photo the file button does nothing, so only one photo is in
    // flight.
    if (m_camera->isBusy())
        return;
    // A file that cannot be read says so.
    reportFailure(this, pickRecognitionPhoto(this)).then(this, [this](const std::optional<RecognitionPhoto> &photo) {
        // A cancelled or failed pick gives no photo, and nothing is recognised.
        if (photo)
            m_camera->processPhoto(*photo);
    });
}

void PhotoRecognitionPage::retry()
{
    // Does nothing until a first photo has been taken or chosen.
    if (m_lastPhoto)
        m_camera->processPhoto(*m_lastPhoto);
}

QFuture<void> PhotoRecognitionPage::recognize(const RecognitionPhoto &photo)
{
    // E.g. photo 3 is in flight when photo 4 starts. Photo 3's answer then finds 3 ≠ 4 and is
    // dropped.
    const int number = ++m_photoNumber;
    QFuture<PhotoRecognition> recognition = recognizePhoto(m_providers, photo);
    // Kept before the answer arrives, so Retry also works after a failure.
    m_lastPhoto = photo;
    m_thumbnail->setPhoto(photo.bytes);
    m_recognition->showRunning();
    m_state->setCurrentIndex(1);
    // Ends, failed or not, once the answer is shown: the camera takes the next photo then. A
    // failure is shown here rather than passed on.
    return recognition.then(this, [this, number](const QFuture<PhotoRecognition> &done) {
        if (number != m_photoNumber)
            return;
        // A future without a result, because it failed or was cancelled, shows a failure built
        // from that future.
        if (done.resultCount() > 0)
            m_recognition->showResults(done.result());
        else
            m_recognition->showFailure(RecognitionFailure::of(done));
    });
}

void PhotoRecognitionPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_split->arrange(width());
}

void PhotoRecognitionPage::refresh()
{
    CameraController *controller = m_camera->controller();
    // Capture stays disabled until the camera has a controller.
    m_capture->setEnabled(controller != nullptr);
    // The hint follows the camera: without one to use, it points to the file button.
    const ViewfinderState camera = viewfinderState(m_camera->noCamera(), m_camera->cameraFailure(),
                                                   controller && controller->isInitialized());
    // Before the page joins a window there are no texts yet; they come when it joins.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this))
        m_hint->setText(photoPanelHint(scope->localizations(), camera));
}

// --- recognizePartFromPhoto ---

QFuture<std::optional<catalog::PartSearchResult>> recognizePartFromPhoto(QWidget *context, Providers &providers)
{
    // If `context` is destroyed while the consent is open, this pointer becomes null and no page
    // is pushed.
    QPointer<QWidget> caller(context);
    return confirmPhotoUpload(context, providers)
        .then(qApp,
              [caller, &providers](bool accepted) {
                  if (!accepted || !caller)
                      return QtFuture::makeReadyFuture(std::optional<catalog::PartSearchResult>());
                  auto *page = new PhotoRecognitionPage(providers);
                  // Shared so that the value outlives the page: the signal writes it, and the
                  // continuation of pushPage reads it after the page has gone.
                  auto picked = std::make_shared<std::optional<catalog::PartSearchResult>>();
                  QObject::connect(page, &PhotoRecognitionPage::partPicked, page,
                                   [picked](const catalog::PartSearchResult &part) { *picked = part; });
                  // A page left without a tap leaves `picked` empty, so the result is none.
                  return pushPage(caller, page).then([picked] { return *picked; });
              })
        .unwrap();
}

} // namespace kelvara::ui::recognition

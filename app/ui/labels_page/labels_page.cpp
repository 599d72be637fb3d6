/*
 * Shows the labels page: it reads the label settings from the preferences and the places from the
 * location tree (and the inventory rows when the settings need them), builds a PDF of the chosen
 * places off the GUI thread, shows it in LabelsPreview and saves or prints it. refresh is the
 * central step: provider changes, option signals and language changes all lead to it, and it
 * decides between loading, failure and content, works out the selection, starts a build only when
 * BuildInputs differ and hands an OptionsState to LabelOptions. Each build carries a generation
 * number; a newer build or a not-ready state raises m_generation, so older chains cancel their
 * promise and their results are ignored. Save and print wait for the current build through
 * whenBuilt, which follows a newer build when one has taken over.
 */
#include "ui/labels_page/labels_page.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_thread_future.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"
#include "labels/label_pictures.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/labels_page/label_options.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/file_dialogs.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/query_failure.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::labels_page {

using labels::LabelData;
using labels::LabelSettings;
using L = l10n::AppLocalizations;

namespace {

// The failure a future ended with, logged; none after a success.
template<class T>
std::exception_ptr failureOf(QFuture<T> &future)
{
    // waitForFinished rethrows the exception the future ended with, so a normal return means
    // success.
    try {
        future.waitForFinished();
        return nullptr;
    } catch (...) {
        // Its own text is a fixed English one or the system's.
        logFailure("PDF delle etichette non creato:", std::current_exception());
        return std::current_exception();
    }
}

// Shows "Couldn't create the PDF: …" in the window of `area`, if it is still there.
void showFailed(const QPointer<MessageArea> &area, const QString &words)
{
    // The message area is held weakly: once its window is gone the failure is dropped without a
    // message.
    if (area)
        area->showMessage(L::of(area).labelsFailed(words));
}

void showFailed(const QPointer<MessageArea> &area, const std::exception_ptr &failure)
{
    // Turns the exception into words through failureText, in the message area's language.
    if (area)
        showFailed(area, failureText(L::of(area), failure));
}

} // namespace

// --- LabelsPreview ---

LabelsPreview::LabelsPreview(QWidget *parent)
    : QPdfView(parent)
{
    // All pages in one scrolling view, with a zoom set by fitPages rather than by the view.
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::Custom);
    setFrameShape(QFrame::NoFrame);
    // The area round the pages follows the theme; the viewport is repainted so a theme switch
    // shows at once.
    onThemeChanged(this, [this](const Theme &theme) {
        QPalette colors = palette();
        // The view paints round its pages in the palette's dark colour.
        colors.setColor(QPalette::Dark, theme.colors.surfaceContainerHighest());
        setPalette(colors);
        viewport()->update();
    });
}

LabelsPreview::~LabelsPreview()
{
    // The view follows its document's status: let go of it before the document goes.
    setDocument(nullptr);
}

void LabelsPreview::showDocument(const QByteArray &pdf, bool roll)
{
    m_roll = roll;
    // The old document and buffer are kept until the view has switched to the new ones, so the
    // view never points at a deleted document.
    QPdfDocument *old = m_document;
    QBuffer *oldBuffer = m_buffer;
    // The buffer reads from m_bytes, which the page keeps and which bytes() returns; the PDF data
    // must live as long as the document reading it.
    m_bytes = pdf;
    m_buffer = new QBuffer(&m_bytes, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(this);
    m_document->load(m_buffer);
    setDocument(m_document);
    // The zoom depends on the page size of the new document, so it is worked out again after each
    // load.
    fitPages();
    delete old;
    delete oldBuffer;
    Q_EMIT documentShown();
}

void LabelsPreview::resizeEvent(QResizeEvent *event)
{
    QPdfView::resizeEvent(event);
    fitPages();
}

// Chooses a zoom so the page fits the viewport, within maxPageWidth. Example: at 96 dpi a point is
// 96 / 72 = 1.33 px, so an A4 page of 595 × 842 points is laid out at about 793 × 1123 px before
// zoom.
void LabelsPreview::fitPages()
{
    // Only the first page is measured; a missing or empty document leaves the zoom as it was.
    if (!m_document || m_document->pageCount() == 0)
        return;
    // As QPdfView lays a page out: its size in points at the screen's resolution, times the zoom.
    const double pixelsPerPoint = logicalDpiX() / 72.0;
    const QSizeF page = m_document->pagePointSize(0) * pixelsPerPoint;
    const QMargins margins = documentMargins();
    // The view lays each page with the spacing after it, and rounds its size: neither may call
    // for a scroll bar round a page that fits.
    const QSize room(viewport()->width() - margins.left() - margins.right(),
                     viewport()->height() - margins.top() - margins.bottom() - pageSpacing() - 1);
    // A view not laid out yet, or one too small for its margins, has no room to fit to.
    if (page.isEmpty() || room.isEmpty())
        return;
    setZoomFactor(labelsPreviewZoom(page, room, maxPageWidth, m_roll));
}

// --- LabelsPage ---

LabelsPage::LabelsPage(Providers &providers, std::optional<QString> locationId, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_locationId(std::move(locationId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new TopBar(this);
    // The save action and print button start disabled in effect: refresh enables them only when a
    // build can be made.
    m_save = m_topBar->addIconAction(QStringLiteral("save"), QString());
    m_print = new QPushButton;
    styleButton(m_print, ButtonKind::filled);
    m_print->setIcon(icon(QStringLiteral("print")));
    m_topBar->addAction(m_print);
    column->addWidget(m_topBar);

    // The body shows one of three: the loading box, the load-failure box, or the options and
    // preview; QueryFailure switches between the first two from provider errors.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    m_loading = loadingBox(m_body);
    m_body->addWidget(m_loading);
    m_loadError = createLabel(TextRole::bodyLarge, ColorRole::error);
    m_loadError->setAlignment(Qt::AlignCenter);
    QWidget *loadFailure = centredBox(m_loadError, m_body);
    m_body->addWidget(loadFailure);
    m_loadFailure = new QueryFailure(m_body, m_loading, loadFailure, m_loadError);

    m_content = new QWidget(m_body);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // Two tabs, options and preview, used only in the narrow arrangement; their texts come with
    // the language.
    m_tabs = new QTabBar(m_content);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    contentColumn->addWidget(m_tabs);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    contentColumn->addLayout(row, 1);
    m_options = new LabelOptions(m_content);
    row->addWidget(m_options);
    m_divider = createDivider(Qt::Vertical, m_content);
    row->addWidget(m_divider);

    // The preview area shows one of: building, the PDF, no places, an invalid layout, or a build
    // failure.
    m_previewArea = new QStackedWidget(m_content);
    row->addWidget(m_previewArea, 1);
    m_previewLoading = loadingBox(m_previewArea);
    m_previewArea->addWidget(m_previewLoading);
    m_preview = new LabelsPreview(m_previewArea);
    m_previewArea->addWidget(m_preview);
    m_none = new EmptyState(QStringLiteral("qr_code"), QString(), QString(), nullptr, m_previewArea);
    m_previewArea->addWidget(m_none);
    m_invalid = new EmptyState(QStringLiteral("straighten"), QString(), QString(), nullptr, m_previewArea);
    m_previewArea->addWidget(m_invalid);
    m_error = createLabel(TextRole::bodyLarge, ColorRole::error);
    m_error->setAlignment(Qt::AlignCenter);
    m_previewArea->addWidget(centredBox(m_error, m_previewArea));
    m_body->addWidget(m_content);

    connect(m_tabs, &QTabBar::currentChanged, this, [this] { arrange(); });
    connect(m_save, &QToolButton::clicked, this, &LabelsPage::save);
    connect(m_print, &QPushButton::clicked, this, &LabelsPage::print);
    connect(m_options, &LabelOptions::settingsChanged, this, &LabelsPage::updateSettings);
    connect(m_options, &LabelOptions::subtreeChosen, this, [this](bool subtree) {
        m_subtree = subtree;
        refresh();
    });
    connect(m_options, &LabelOptions::kindToggled, this, [this](archive::LocationKind kind) {
        // remove returns false when the kind was not excluded, so a click toggles it in or out.
        if (!m_excluded.remove(kind))
            m_excluded.insert(kind);
        refresh();
    });
    connect(m_options, &LabelOptions::startChosen, this, [this](int start) {
        m_startPosition = start;
        refresh();
    });

    // The summary and every text the page shows are localized, so a language change refreshes the
    // whole page.
    onLanguageChanged(this, [this](const L &l) {
        m_topBar->setTitle(l.labelsTitle());
        m_save->setToolTip(plainToolTip(l.labelsSave()));
        m_print->setText(l.labelsPrint());
        m_tabs->setTabText(0, l.settings());
        m_tabs->setTabText(1, l.labelsPreview());
        m_none->setTitle(l.labelsNone());
        m_invalid->setTitle(l.labelsLayoutInvalid());
        refresh();
    });
    // Both watches go through scheduleRefresh, so several providers changing together cost one
    // refresh.
    m_providers.preferencesProvider().watch(this, [this] { scheduleRefresh(); });
    m_providers.locationTreeProvider().watch(this, [this] { scheduleRefresh(); });
    // Arranged for the initial width, then filled from whatever the providers hold right now.
    arrange();
    refresh();
}

bool LabelsPage::isLoading() const
{
    return m_body->currentWidget() == m_loading;
}

QWidget *LabelsPage::currentPreview() const
{
    return m_previewArea->currentWidget();
}

QString LabelsPage::fileName() const
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // Before the tree has loaded, the name is made from an empty tree.
    return labelsFileName(tree ? *tree : archive::LocationTree(), m_locationId);
}

void LabelsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void LabelsPage::arrange()
{
    // At wideWidth and above, options and preview sit side by side with a divider and the options
    // at a fixed width; below it the tabs choose which one shows.
    const bool wide = width() >= wideWidth;
    m_tabs->setVisible(!wide);
    m_divider->setVisible(wide);
    if (wide) {
        m_options->setFixedWidth(optionsWidth);
        m_options->show();
        m_previewArea->show();
    } else {
        // setFixedWidth set both bounds, so both are reset when the page narrows.
        m_options->setMinimumWidth(0);
        m_options->setMaximumWidth(QWIDGETSIZE_MAX);
        m_options->setVisible(m_tabs->currentIndex() == 0);
        m_previewArea->setVisible(m_tabs->currentIndex() == 1);
    }
}

void LabelsPage::scheduleRefresh()
{
    // The providers of one change follow each other: one refresh for all of them.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Queued, so the refresh runs once after the current event, when every provider of the change
    // has updated.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void LabelsPage::refresh()
{
    // Cleared first, so a provider change during this refresh schedules another one.
    m_refreshScheduled = false;
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    // Until the page is under a localization scope there are no texts, summary or locale to build
    // with.
    if (!scope)
        return;
    // Without loaded preferences the label settings are the defaults.
    const LabelSettings settings = m_providers.preferencesProvider().valueOr({}).labels;
    FutureProvider<archive::LocationTree> &trees = m_providers.locationTreeProvider();
    const std::shared_ptr<const archive::LocationTree> tree = trees.sharedValue();
    std::shared_ptr<const QList<InventoryRow>> rows;
    // Inventory rows are read only when the settings need them; the first time they do, the page
    // also starts watching their provider.
    const bool wantRows = needsRows(settings);
    // The tree's failure before the rows': one failure a refresh.
    ProviderBase *failed = nullptr;
    if (wantRows) {
        FutureProvider<QList<InventoryRow>> &rowsProvider = m_providers.inventoryRowsProvider();
        if (!m_watchingRows) {
            m_watchingRows = true;
            rowsProvider.watch(this, [this] { scheduleRefresh(); });
        }
        rows = rowsProvider.sharedValue();
        if (!rows && rowsProvider.hasError())
            failed = &rowsProvider;
    }
    if (!tree && trees.hasError())
        failed = &trees;
    if (failed)
        m_loadFailure->show(failed->error(), failed->failure());
    // While data is missing, a failure already on screen stays; otherwise the loading box shows,
    // and save and print are off.
    if (!tree || (wantRows && !rows)) {
        if (m_body->currentWidget() != m_loadError->parentWidget())
            m_body->setCurrentWidget(m_loading);
        m_save->setEnabled(false);
        m_print->setEnabled(false);
        return;
    }
    m_body->setCurrentWidget(m_content);

    // The candidates depend on the place and subtree choice; the offered kinds come from them; the
    // selection is the candidates minus excluded kinds.
    const QList<archive::Location> candidates = labelCandidates(*tree, m_locationId, m_subtree);
    const QList<archive::LocationKind> kinds = offeredKinds(candidates);
    m_selected = labels_page::selectedPlaces(candidates, m_excluded);
    const labels::LabelLayout layout = settings.layout();
    // A build needs at least one place and a valid layout.
    m_ready = !m_selected.isEmpty() && layout.isValid();

    if (m_ready) {
        // The inputs include a hash of the selected ids and the locale's name, so a different
        // selection or language counts as new inputs; rows are left out when the settings don't
        // need them.
        const BuildInputs inputs{settings, tree, wantRows ? rows : nullptr, hashOfIds(m_selected), m_startPosition,
                                 scope->locale().toString()};
        // Same inputs as the build in force start nothing, e.g. a preference change that leaves
        // the labels as they were.
        if (!m_lastInputs || !(*m_lastInputs == inputs)) {
            m_lastInputs = inputs;
            startBuild(inputs);
        }
    } else {
        // The next ready state builds afresh; a build still running is dropped.
        m_lastInputs.reset();
        m_build = QFuture<BuiltLabels>();
        ++m_generation;
    }

    const L &l = scope->localizations();
    const int count = int(m_selected.size());
    m_options->setState({.settings = settings,
                         .subtree = shownSubtreeChoice(*tree, m_locationId, m_subtree),
                         .kinds = kinds,
                         .excluded = m_excluded,
                         .startPosition = m_startPosition,
                         .summary = labelsSummaryText(layout, count, m_startPosition, l),
                         .nameBelowCodeEnabled = anyNameBelowCode(m_selected)});

    // No places or an invalid layout take over the preview area; leaving those states shows the
    // last PDF, or the loading view if there is none yet.
    if (m_selected.isEmpty())
        m_previewArea->setCurrentWidget(m_none);
    else if (!layout.isValid())
        m_previewArea->setCurrentWidget(m_invalid);
    else if (m_previewArea->currentWidget() == m_none || m_previewArea->currentWidget() == m_invalid)
        m_previewArea->setCurrentWidget(m_preview->bytes().isEmpty() ? m_previewLoading : m_preview);
    m_save->setEnabled(m_ready);
    m_print->setEnabled(m_ready);
}

void LabelsPage::startBuild(const BuildInputs &inputs)
{
    // Counts every started build, while m_generation also moves for dropped ones.
    ++m_buildCount;
    const quint64 generation = ++m_generation;
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    // A catalogue of its own for the builder's thread, which must not reach the window's.
    const std::shared_ptr<const L> texts = L::delegate.load(scope->locale()).result();
    // Copied, since the worker runs after m_selected may have changed.
    const QList<archive::Location> selected = m_selected;
    const bool contents = needsRows(inputs.settings);

    // One promise spans the whole chain; m_build is its future and is what refresh, save and print
    // see.
    auto promise = std::make_shared<QPromise<BuiltLabels>>();
    promise->start();
    m_build = promise->future();
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // Whether a newer build has taken over: this one stops where it is.
    const auto dropped = [this, generation, promise] {
        if (generation == m_generation)
            return false;
        promise->future().cancel();
        promise->finish();
        return true;
    };

    // First step in the pool: label data for the selected places, with lots and catalogue from the
    // rows when they were read.
    runInPool([selected, tree = inputs.tree, rows = inputs.rows, contents] {
        const LabelSource source = rows ? labelSourceOf(*rows) : LabelSource();
        return labels::labelDataFor(selected, *tree, source.lots, source.catalog, contents);
    }).then(this, [this, inputs, texts, promise, fail, dropped](QFuture<QList<LabelData>> made) {
        if (dropped())
            return;
        QList<LabelData> labels;
        try {
            // result() rethrows the worker's exception, which then ends the promise as failed.
            labels = made.result();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        // Pictures are fetched only when labels show images; otherwise an empty map is ready at
        // once.
        QFuture<QHash<QString, QByteArray>> pictures =
            inputs.settings.showImage ? labels::fetchLabelPictures(labels)
                                      : QtFuture::makeReadyFuture(QHash<QString, QByteArray>());
        pictures.then(this, [inputs, texts, labels, promise, fail, dropped](QFuture<QHash<QString, QByteArray>> got) {
            if (dropped())
                return;
            auto input = std::make_shared<labels::LabelsPdfInput>();
            input->labels = labels;
            input->settings = inputs.settings;
            input->startPosition = inputs.startPosition;
            // A fetch without a result gives no pictures, so the labels are still written, without
            // images.
            input->pictures = got.isValid() && got.resultCount() > 0 ? got.result() : QHash<QString, QByteArray>();
            // The more-parts text and the title come from the builder's own catalogue, not the
            // window's.
            input->strings.more = [texts](int parts) { return texts->labelsMore(parts); };
            input->title = texts->labelsTitle();
            runInPool([input] { return labels::writeLabelsPdf(*input); })
                .then([promise, input](QFuture<QByteArray> written) {
                    try {
                        // A failed write reaches the promise as its exception; either way the
                        // promise is finished.
                        promise->addResult(BuiltLabels{input, written.result()});
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    promise->finish();
                });
        });
    });
    // The preview starts waiting for this build as soon as it starts.
    showBuilt(generation, m_build);
}

void LabelsPage::showBuilt(quint64 generation, QFuture<BuiltLabels> built)
{
    // The loading view shows only when no PDF has been shown yet; otherwise the old PDF stays
    // visible until the new one is ready.
    if (m_preview->bytes().isEmpty() && m_previewArea->currentWidget() != m_none
        && m_previewArea->currentWidget() != m_invalid)
        m_previewArea->setCurrentWidget(m_previewLoading);
    built.then(this, [this, generation](QFuture<BuiltLabels> done) {
        // A build that a newer one replaced, or that was cancelled, shows nothing.
        if (generation != m_generation || done.isCanceled())
            return;
        if (const std::exception_ptr failure = failureOf(done)) {
            m_error->setText(L::of(this).labelsFailed(failureText(L::of(this), failure)));
            m_previewArea->setCurrentWidget(m_error->parentWidget());
            return;
        }
        const BuiltLabels built = done.result();
        // Whether to lay the pages out as a roll comes from the settings the PDF was built with,
        // not the current ones.
        m_preview->showDocument(built.pdf, built.input->settings.layout().isRoll());
        m_previewArea->setCurrentWidget(m_preview);
    });
}

void LabelsPage::updateSettings(const LabelSettings &settings)
{
    PreferencesStore &store = m_providers.services().preferencesStore();
    // The whole preferences are written with only the labels replaced; the preferences watch then
    // leads to a refresh, and a failed write is reported.
    Preferences preferences = store.value();
    preferences.labels = settings;
    reportFailure(this, store.update(preferences));
}

void LabelsPage::save()
{
    // Without a current ready build there is nothing to save.
    if (!m_ready || !m_build.isValid())
        return;
    const L &l = L::of(this);
    // The dialog proposes the page's file name and offers PDF files only.
    SaveFileRequest request{.suggestedName = fileName(),
                            .types = {QStringLiteral("PDF"), {QStringLiteral("pdf")}},
                            .acceptLabel = l.save(),
                            .defaultSuffix = QStringLiteral("pdf")};
    chooseFileToSave(this, request).then(this, [this](const std::optional<QString> &chosen) {
        if (!chosen)
            return;
        const QString path = withPdfSuffix(*chosen);
        // The dialog asked about the name as typed; a name we lengthened may hit another file.
        if (path == *chosen || !QFileInfo::exists(path)) {
            writePdf(path);
            return;
        }
        // The user confirms replacing the existing file before anything is written.
        confirmReplacingFile(this, path).then(this, [this, path](bool replace) {
            if (replace)
                writePdf(path);
        });
    });
}

void LabelsPage::whenBuilt(std::function<void(const BuiltLabels &)> use)
{
    // Taken at the call, since the page may be gone when the build ends.
    const QPointer<MessageArea> area = &MessageArea::of(this);
    if (!m_ready || !m_build.isValid()) {
        // The inputs changed while the user chose: nothing to print any more, and why.
        const L &l = L::of(this);
        showFailed(area, m_selected.isEmpty() ? l.labelsNone() : l.labelsLayoutInvalid());
        return;
    }
    // On the application, so that a document built after the page closed is still written.
    m_build.then(qApp, [page = QPointer(this), area, use = std::move(use)](QFuture<BuiltLabels> done) mutable {
        if (done.isCanceled()) {
            // A newer build took over while this one ran (or the page closed, taking it along).
            if (page)
                page->whenBuilt(std::move(use));
            return;
        }
        // A failed build ends in a message instead of the action.
        if (const std::exception_ptr failure = failureOf(done)) {
            showFailed(area, failure);
            return;
        }
        use(done.result());
    });
}

void LabelsPage::writePdf(const QString &path)
{
    const QPointer<MessageArea> area = &MessageArea::of(this);
    whenBuilt([area, path](const BuiltLabels &built) {
        const QByteArray pdf = built.pdf;
        // Written in the pool, replacing the file only as a whole.
        runInPool([path, pdf] { writeFileAtomically(path, pdf); })
            .then(qApp, [area, path](QFuture<void> written) {
                if (const std::exception_ptr failure = failureOf(written))
                    showFailed(area, failure);
                else if (area)
                    area->showMessage(L::of(area).labelsSaved(QDir::toNativeSeparators(path)));
            });
    });
}

void LabelsPage::print()
{
    // Without a current ready build there is nothing to print.
    if (!m_ready || !m_build.isValid())
        return;
    const QPointer<MessageArea> area = &MessageArea::of(this);
    const QString jobName = fileName();
    whenBuilt([page = QPointer(this), area, jobName](const BuiltLabels &built) {
        // The print dialog belongs to the page's window: none once the page has closed.
        if (!page)
            return;
        // The printer starts with the labels' own page format and full page, so the dialog opens
        // with that paper.
        const QPageLayout pageLayout = labels::labelPageFormat(built.input->settings).pageLayout();
        const bool roll = built.input->settings.layout().isRoll();
        // Shared with the lambdas connected below, so the printer lives as long as the dialog.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        printer->setFullPage(true);
        printer->setPageLayout(pageLayout);
        // Parented to the page's window and deleted when closed.
        auto *dialog = new QPrintDialog(printer.get(), page->window());
        dialog->setObjectName(QStringLiteral("kelvaraPrintDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, dialog, [area, printer, built, pageLayout, roll] {
            try {
                // A roll prints on paper exactly its label's size, whatever the printer offered.
                if (roll && !printer->setPageLayout(pageLayout))
                    throw labels::LabelsPdfError("The label size cannot be set on the printer");
                printer->setFullPage(true);
                // The labels are painted straight onto the printer at its own resolution, not from
                // the PDF bytes.
                labels::paintLabels(*built.input, *printer, printer->resolution());
            } catch (...) {
                logFailure("PDF delle etichette non stampato:", std::current_exception());
                showFailed(area, std::current_exception());
            }
        });
        // Keeps the printer as long as the dialog.
        connect(dialog, &QObject::destroyed, [printer] {});
        // open() shows the dialog window-modal and returns at once; printing happens only on
        // accepted.
        dialog->open();
    });
}

} // namespace kelvara::ui::labels_page

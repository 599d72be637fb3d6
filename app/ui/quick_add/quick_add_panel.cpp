/*
 * A dialog for adding pieces to stock, or rows to the wanted list, in three numbered sections: the
 * part (a PartFinder), its colour, then quantity, condition and place, with a footer holding the
 * add buttons. Choosing a part fetches the colours the catalogue knows for it, picks a starting
 * colour, and for stock looks up where that part already lies to suggest a place. Each change of
 * state, and each change from the watched providers, ends in refresh(), which derives what is
 * visible and enabled from the panel's fields. Generation counters drop answers of selections and
 * suggestions that a later one has overtaken. A successful stock add is recorded in lastAdd(),
 * which the next panel starts from.
 */
#include "ui/quick_add/quick_add_panel.h"

#include <memory>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/actions/catalog_update.h"
#include "ui/icons.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_condition_line.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/recent_colors.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::quick_add {

namespace {

constexpr int quantityWidth = 200;
// Space between sections; the form adds it less the column's own spacing of 12, so 24 − 12 = 12
// extra.
constexpr int sectionGap = 24;
// From this panel width on the done line fits beside the buttons.
constexpr int footerInOneRowFrom = 560;

// The condition codes of the switch's segments, in order.
QStringList conditionCodes(bool wanted)
{
    // Index i here is segment i of the switch as retranslate() labels it. For example, in a wanted
    // panel index 2 is "X", the "any" segment; other panels have only the first two.
    QStringList codes{QStringLiteral("N"), QStringLiteral("U")};
    if (wanted)
        codes << QStringLiteral("X");
    return codes;
}

// A section's number in a small filled circle of the primary colour.
class SectionNumber : public QWidget
{
public:
    explicit SectionNumber(int number, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_number(QString::number(number))
    {
        // Fixed at 24×24 so that the painted circle, which fills rect(), is always this size.
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.primary());
        // The circle fills the whole widget, and the number is centred in the same rect.
        painter.drawEllipse(rect());
        painter.setPen(theme.colors.onPrimary());
        painter.setFont(theme.text.font(TextRole::labelMedium));
        painter.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

} // namespace

LastAdd &lastAdd()
{
    // A single record for the whole program, made on first use; add() writes it after a successful
    // stock add and the constructor reads it.
    static LastAdd last;
    return last;
}

QuickAddPanel::QuickAddPanel(Providers &providers, const QuickAddOptions &options, QWidget *parent)
    : Dialog(parent)
    , m_providers(providers)
    , m_options(options)
{
    // Where the panel starts: the opener's place, else the last add's while it still exists; the
    // place a fruitless suggestion returns to stays this one.
    m_locationId = startingPlace(options.locationId, lastAdd().locationId, providers.locationTreeProvider().value());
    // Kept apart from m_locationId: a place lookup that finds nothing falls back to this one.
    m_defaultLocationId = m_locationId;
    // Wanted panels start at the "any" condition; stock panels reuse the last add's condition.
    m_condition = options.wanted ? QStringLiteral("X") : lastAdd().condition;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The body first, so that it comes first when the focus has to go somewhere inside.
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildForm());
    m_download = new QPushButton;
    m_download->setIcon(icon(QStringLiteral("download")));
    styleButton(m_download, ButtonKind::filled);
    // Shown in place of the form while the catalogue has no parts (see refresh()); its button
    // downloads the catalogue.
    m_catalogMissing = new EmptyState(QStringLiteral("cloud_download"), QString(), QString(), m_download, m_body);
    m_body->addWidget(m_catalogMissing);
    // Made after the body but added above it, so it appears first on screen.
    column->addWidget(buildHeader());
    column->addWidget(createDivider(Qt::Horizontal, this));
    column->addWidget(m_body, 1);
    column->addWidget(createDivider(Qt::Horizontal, this));
    column->addWidget(buildFooter());

    connect(m_download, &QPushButton::clicked, this, [this] { updateCatalog(this, m_providers); });
    connect(m_finder, &PartFinder::partChosen, this,
            [this](const catalog::PartSearchResult &result) { selectPart(result); });
    connect(m_finder, &PartFinder::changeRequested, this, [this] { clearPart(true); });
    connect(m_finder, &PartFinder::recognizeRequested, this, &QuickAddPanel::recognizeFromPhoto);
    connect(m_finder, &PartFinder::batchRequested, this, &QuickAddPanel::openPhotoBatch);

    // Catalogue, colour and colour-name changes only recompute the view; a tree change also
    // updates the place chooser.
    m_providers.catalogStatusProvider().watch(this, [this] { refresh(); });
    m_providers.catalogColorsProvider().watch(this, [this] { refresh(); });
    m_providers.colorsByIdProvider().watch(this, [this] { refresh(); });
    m_providers.locationTreeProvider().watch(this, [this] { followTree(); });
    m_reads = new FailedReads(this, {&m_providers.locationTreeProvider(), &m_providers.catalogStatusProvider(),
                                     &m_providers.catalogColorsProvider(), &m_providers.colorsByIdProvider()});
    // Read once; after that the list changes only locally, through recentAfterAdd() in
    // finishAdd().
    m_providers.archiveRepoProvider().current()->recentColorIds().then(this, [this](const QList<int> &ids) {
        m_recentColorIds = ids;
    });

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { retranslate(l); });
    // Builds the place chooser if the tree is already there, and refreshes.
    followTree();
    m_finder->searchEdit()->setFocus(Qt::OtherFocusReason);
}

QWidget *QuickAddPanel::buildHeader()
{
    auto *header = new QWidget(this);
    m_header = header;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 12, 12, 12);
    row->setSpacing(12);
    m_headerIcon = createSymbol(m_options.wanted ? QStringLiteral("playlist_add") : QStringLiteral("add_box"),
                                ColorRole::primary, 24, IconForm::outlined, header);
    row->addWidget(m_headerIcon);
    m_title = createElidedLabel(TextRole::titleLarge, ColorRole::onSurface, header);
    row->addWidget(m_title, 1);
    m_close = new QToolButton(header);
    m_close->setIcon(icon(QStringLiteral("close")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAutoRaise(true);
    row->addWidget(m_close);
    // Closing goes through requestDismiss(), which may ask before discarding the chosen part.
    connect(m_close, &QToolButton::clicked, this, &QuickAddPanel::requestDismiss);
    return header;
}

QWidget *QuickAddPanel::buildForm()
{
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Results that make the form scroll must not narrow it under the user's typing.
    keepScrollBarLane(m_scroll);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    // Appends each title to m_sectionTitles in call order, so retranslate() finds the titles of
    // sections 1 to 3 at indexes 0 to 2.
    const auto heading = [this, column](int number) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new SectionNumber(number));
        QLabel *title = createLabel(TextRole::titleMedium, ColorRole::onSurface);
        row->addWidget(title, 1);
        m_sectionTitles << title;
        column->addLayout(row);
    };
    heading(1);
    m_finder = new PartFinder(m_providers, form);
    column->addWidget(m_finder);
    column->addSpacing(sectionGap - column->spacing());
    heading(2);
    column->addWidget(buildColorSection());
    column->addSpacing(sectionGap - column->spacing());
    heading(3);
    column->addWidget(buildQuantitySection());
    // Keeps the sections at the top when the form is taller than its content.
    column->addStretch(1);
    m_scroll->setWidget(form);
    return m_scroll;
}

QWidget *QuickAddPanel::buildColorSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    // Shown until a part is chosen; refresh() swaps it for the colour card.
    m_pickFirst = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, section);
    column->addWidget(m_pickFirst);
    m_colorCard = new Card(section);
    auto *cardLayout = new QVBoxLayout(m_colorCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_colorRow = new ListTile(m_colorCard);
    m_colorRow->setActivatable(true);
    // The tile's rounding matches the card around it.
    m_colorRow->setCornerRadius(Theme::current().card().radius);
    m_colorDot = new ColorDot(std::nullopt, 32);
    m_colorRow->setLeading(m_colorDot);
    m_colorButton = new QPushButton;
    m_colorRow->setTrailing(m_colorButton);
    cardLayout->addWidget(m_colorRow);
    column->addWidget(m_colorCard);
    // The row and its button both open the colour wheel.
    connect(m_colorRow, &ListTile::activated, this, &QuickAddPanel::pickColor);
    connect(m_colorButton, &QPushButton::clicked, this, &QuickAddPanel::pickColor);
    return section;
}

QWidget *QuickAddPanel::buildQuantitySection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QuantityConditionLine amounts =
        createQuantityConditionLine(QStringLiteral("1"), quantityWidth, 16, 8, section);
    m_quantity = amounts.quantity;
    m_conditionSwitch = amounts.condition;
    column->addWidget(amounts.line);

    m_placeBox = new QWidget(section);
    auto *placeLayout = new QVBoxLayout(m_placeBox);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    placeLayout->setSpacing(8);
    m_suggestionNote = new QWidget(m_placeBox);
    auto *note = new QHBoxLayout(m_suggestionNote);
    note->setContentsMargins(4, 0, 0, 0);
    note->setSpacing(6);
    note->addWidget(createSymbol(QStringLiteral("info"), ColorRole::onSurfaceVariant, 16), 0, Qt::AlignTop);
    m_suggestionText = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_suggestionNote);
    note->addWidget(m_suggestionText, 1);
    placeLayout->addWidget(m_suggestionNote);
    // Wanted entries have no place, so the place chooser and the suggestion note stay hidden.
    m_placeBox->setVisible(!m_options.wanted);
    column->addWidget(m_placeBox);

    // Each edit refreshes, so the field's refused mark and the add buttons follow the text.
    connect(m_quantity->lineEdit(), &QLineEdit::textChanged, this, &QuickAddPanel::refresh);
    connect(m_quantity, &QuantityField::submitted, this, [this] { add(true); });
    // Enter adds and keeps the panel open, where the filled button adds and closes it.
    keepEnterInField(m_quantity);
    connect(m_conditionSwitch, &SegmentedSwitch::chosen, this, [this](int index) {
        // An index with no code keeps the current condition. For example, index 2 on a stock
        // panel's two segments leaves m_condition as it was.
        m_condition = conditionCodes(m_options.wanted).value(index, m_condition);
        refresh();
    });
    return section;
}

QWidget *QuickAddPanel::buildFooter()
{
    auto *footer = new QWidget(this);
    m_footer = footer;
    // The done line beside the buttons; above them where the panel is narrow.
    m_footerLayout = new QBoxLayout(QBoxLayout::LeftToRight, footer);
    m_footerLayout->setContentsMargins(24, 12, 24, 12);
    m_footerLayout->setSpacing(8);
    auto *done = new QHBoxLayout;
    done->setSpacing(8);
    m_doneIcon = createSymbol(QStringLiteral("check_circle"), ColorRole::primary, 20, IconForm::outlined, footer);
    done->addWidget(m_doneIcon, 0, Qt::AlignVCenter);
    m_doneLabel = new ClampedLabel(2, footer);
    setTextStyle(m_doneLabel, TextRole::bodySmall, ColorRole::onSurface);
    done->addWidget(m_doneLabel, 1, Qt::AlignVCenter);
    // Stretch 1: the done line takes the spare width, leaving the buttons their natural size.
    m_footerLayout->addLayout(done, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Pushes the buttons to the right edge when the footer is stacked.
    buttons->addStretch(1);
    m_addAndContinue = new QPushButton(footer);
    styleButton(m_addAndContinue, ButtonKind::outlined);
    buttons->addWidget(m_addAndContinue);
    m_add = new QPushButton(footer);
    styleButton(m_add, ButtonKind::filled);
    buttons->addWidget(m_add);
    m_footerLayout->addLayout(buttons);
    // "Add and continue" keeps the panel open after the add; the filled button closes it on
    // success.
    connect(m_addAndContinue, &QPushButton::clicked, this, [this] { add(true); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(false); });
    return footer;
}

void QuickAddPanel::retranslate(const l10n::AppLocalizations &l)
{
    // Kept for refresh(), requestDismiss() and finishAdd(), which do nothing with texts until it
    // is set.
    m_texts = &l;
    m_title->setFullText(m_options.wanted ? l.wantedAdd() : l.quickAddTitle());
    m_close->setToolTip(l.closeAction());
    m_sectionTitles[0]->setText(l.quickAddPart());
    m_sectionTitles[1]->setText(l.sortColor());
    m_sectionTitles[2]->setText(m_options.wanted ? l.wantedQuickAddHow() : l.quickAddWhere());
    m_pickFirst->setText(l.quickAddPickPartFirst());
    m_suggestionText->setText(l.quickAddLocationSuggested());
    m_catalogMissing->setTitle(l.catalogMissingTitle());
    m_catalogMissing->setMessage(l.catalogMissingMessage());
    m_download->setText(l.catalogDownload());
    m_addAndContinue->setText(l.addAndContinue());
    m_add->setText(l.add());
    // Same order as conditionCodes(), so a segment index maps to its code.
    QStringList segments{l.conditionNew(), l.conditionUsed()};
    if (m_options.wanted)
        segments << l.conditionAny();
    m_conditionSwitch->setSegments(segments);
    // Texts that depend on the state, such as the colour row and its button, are filled by
    // refresh().
    refresh();
}

void QuickAddPanel::setPartSearch(PartSearch search)
{
    m_finder->setPartSearch(std::move(search));
}

QRect QuickAddPanel::geometryIn(const QRect &area) const
{
    return panelGeometry(area);
}

void QuickAddPanel::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // Placement follows the window's width; the panel's own width only decides the footer's
    // direction.
    const int windowWidth = parentWidget() ? parentWidget()->width() : width();
    const Placement placement = panelFillsWindow(windowWidth) ? Placement::fullWindow : Placement::centered;
    // Set only on a change, so that a resize does not set the same placement again.
    if (placement != this->placement())
        setPlacement(placement);
    m_footerLayout->setDirection(width() < footerInOneRowFrom ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Header, form and footer keep the same sides; the form's right side includes its scroll
    // bar's lane.
    const int side = sideMargin(windowWidth);
    // The vertical scroll bar's width, which the form keeps free on its right even when no bar is
    // shown.
    const int lane = m_scroll->verticalScrollBar()->sizeHint().width();
    for (QWidget *part : {m_header, m_scroll->widget(), m_footer}) {
        QMargins margins = part->layout()->contentsMargins();
        // The header's right side is half the side margin, the footer's the full margin, and the
        // form's the margin less the bar's lane, never below 0. For example, side 24 and lane 12
        // give the form 24 on the left and 12 on the right, the bar filling the rest.
        const int right = part == m_header ? side / 2 : part == m_footer ? side : qMax(0, side - lane);
        // Margins are written only when they differ, so a resize does not relayout the parts for
        // nothing.
        if (margins.left() != side || margins.right() != right) {
            margins.setLeft(side);
            margins.setRight(right);
            part->layout()->setContentsMargins(margins);
        }
    }
}

void QuickAddPanel::requestDismiss()
{
    // A question already shown is not asked twice.
    if (m_asking)
        return;
    // Without texts, or when closingQuestion() has nothing to ask for this part, the panel closes
    // at once.
    const std::optional<ClosingQuestion> question = m_texts ? closingQuestion(*m_texts, m_part) : std::nullopt;
    if (!question) {
        dismiss();
        return;
    }
    auto *dialog = new AlertDialog;
    dialog->setTitle(question->title);
    dialog->setMessage(question->message);
    dialog->addCancelButton(m_texts->cancel());
    dialog->addAnswerButton(question->discard, ButtonKind::filled, true);
    m_asking = true;
    showDialog(this, dialog).then(this, [this](const QVariant &answer) {
        m_asking = false;
        // An answer that is not true, as when the alert is cancelled, leaves the panel open.
        if (answer.isValid() && answer.toBool())
            dismiss();
    });
}

bool QuickAddPanel::canAdd() const
{
    return quick_add::canAdd(m_busy, m_part.has_value(), m_colorId.has_value(), m_quantity->lineEdit()->text());
}

void QuickAddPanel::selectPart(const catalog::PartSearchResult &result, bool fromPhoto)
{
    // Each selection gets a new number; clearPart() increments it as well, so a colour answer
    // arriving after a clear is dropped.
    const int generation = ++m_selectGeneration;
    onFailure(m_providers.catalogRepoProvider()
        .current()
        ->colorIdsForPart(result.part.partNum)
        .then(this,
              [this, generation, result, fromPhoto](const QList<int> &ids) {
                  // Only the latest selection applies its answer; an older one arriving late
                  // changes nothing.
                  if (generation != m_selectGeneration)
                      return;
                  m_fromPhoto = fromPhoto;
                  m_part = result;
                  m_partColorIds = QSet<int>(ids.cbegin(), ids.cend());
                  // startingColor() picks from the result's colour and the part's known colours;
                  // it may give none.
                  m_colorId = startingColor(result.colorId, m_partColorIds);
                  m_finder->showChosen(result, m_colorId);
                  refresh();
                  suggestLocation();
                  // With a colour the user goes straight to the quantity; without one the colour
                  // wheel opens.
                  if (m_colorId)
                      focusQuantity();
                  else
                      pickColor();
              }),
        this, [this](const std::exception &error) { MessageArea::of(this).showFailure(error); });
}

void QuickAddPanel::pickColor()
{
    const QList<catalog::CatalogColor> colors = m_providers.catalogColorsProvider().valueOr({});
    // The wheel opens only with the catalogue colours loaded and a part chosen.
    if (colors.isEmpty() || !m_part)
        return;
    routes::showColorWheel(this, m_providers, colors, m_partColorIds, m_recentColorIds, m_colorId)
        .then(this, [this](std::optional<int> colorId) {
            // A wheel closed without a choice, or a part cleared meanwhile, changes nothing.
            if (!colorId || !m_part)
                return;
            m_colorId = colorId;
            m_finder->showChosen(*m_part, m_colorId);
            refresh();
            focusQuantity();
            // Looked up again since the existing place depends on the colour.
            suggestLocation();
        });
}

void QuickAddPanel::suggestLocation()
{
    onFailure(lookUpPlace(), this, [this](const std::exception &error) {
        MessageArea &messages = MessageArea::of(this);
        // A failure of any other kind is shown as it is; a kept-out one is logged and reported as
        // the archive being busy.
        if (!m_placeKeptOut) {
            messages.showFailure(error);
            return;
        }
        logFailure("Posto non cercato:", error);
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
        messages.showMessage(l.archiveBusy(l.notDoneSuggestLocation()));
    });
}

QFuture<void> QuickAddPanel::lookUpPlace()
{
    // No lookup for wanted entries, for a place the opener gave, for a place the user picked, or
    // without a part; each of these also ends a kept-out state.
    if (m_options.wanted || m_options.locationId || m_locationPicked || !m_part) {
        m_placeKeptOut = false;
        return QtFuture::makeReadyFuture();
    }
    // Numbers each lookup so that only the latest one applies its answer.
    const int generation = ++m_suggestGeneration;
    const QFuture<void> found =
        m_providers.archiveRepoProvider()
            .current()
            ->existingLocationFor(m_part->part.partNum, m_colorId)
            .then(this, [this, generation](const std::optional<QString> &place) {
                // A later suggestion, or the user's own pick, has the last word.
                if (generation != m_suggestGeneration || m_locationPicked)
                    return;
                m_placeKeptOut = false;
                // Nothing found returns to the starting place rather than keeping an earlier
                // suggestion.
                m_locationId = place ? place : m_defaultLocationId;
                m_locationSuggested = place.has_value();
                refresh();
            });
    return onFailure(found, this, [this, generation] {
        // Only the latest lookup, with no pick of the user since, records whether the failure was
        // a kept-out one.
        if (generation == m_suggestGeneration && !m_locationPicked) {
            m_placeKeptOut = isKeptOutFailure(std::current_exception());
            // Said once: looked up again quietly until it is answered.
            if (m_placeKeptOut)
                m_reads->readAgainLater([this] {
                    // Checked again when the retry comes, since a later answer or clearPart() may
                    // have ended the kept-out state; the retry's own failure goes unreported.
                    if (m_placeKeptOut)
                        onFailure(lookUpPlace(), this, [] {});
                });
        }
        // Rethrown so that the caller, suggestLocation() or add(), still sees the failure.
        throw;
    });
}

void QuickAddPanel::clearPart(bool focusSearch)
{
    // Drops any colour answer still on its way for the previous part.
    ++m_selectGeneration;
    // The suggestion belonged to the part: its note goes with it, and one still on its way
    // no longer applies.
    ++m_suggestGeneration;
    m_part.reset();
    m_fromPhoto = false;
    m_colorId.reset();
    // The next part gets a suggestion again; m_locationId itself stays as it was.
    m_locationPicked = false;
    m_locationSuggested = false;
    m_placeKeptOut = false;
    // After a photo add m_noSearchAutofocus holds the focus out of the search field.
    m_finder->clearChosen(focusSearch && !m_noSearchAutofocus);
    refresh();
}

void QuickAddPanel::add(bool keepOpen)
{
    // Refused while busy, or without a part, a colour and a valid quantity.
    if (!canAdd())
        return;
    if (m_placeKeptOut && !m_options.wanted) {
        // Where the pieces already are is looked up first: kept out again, nothing is added.
        m_busy = true;
        refresh();
        // If the lookup succeeds, add() runs again from the start with the place now known.
        onFailure(lookUpPlace().then(this,
                                     [this, keepOpen] {
                                         // Cleared before the new call, since canAdd() refuses
                                         // while busy.
                                         m_busy = false;
                                         add(keepOpen);
                                     }),
                  this, [this](const std::exception &error) {
                      m_busy = false;
                      refresh();
                      MessageArea::of(this).showFailure(error, WriteAction::addPieces);
                  });
        return;
    }
    // canAdd() has checked the part, the colour and the quantity text, so each of these has a
    // value.
    const int quantity = *typedQuantity(m_quantity->lineEdit()->text());
    const catalog::PartSearchResult part = *m_part;
    const int colorId = *m_colorId;
    const QString condition = m_condition;
    // The place the chooser shows, which is where the pieces go.
    const std::optional<QString> placeId =
        m_options.wanted ? std::nullopt : shownPlace(m_locationId, m_providers.locationTreeProvider().value());
    // Busy from here on, through the capacity question: a second click adds nothing.
    m_busy = true;
    refresh();

    // Writes the values taken above, so edits made while the capacity question is open do not
    // change what is written.
    const auto write = [this, keepOpen, quantity, part, colorId, condition, placeId] {
        const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
        QFuture<void> written;
        if (m_options.wanted) {
            archive::WantedImportRow row;
            row.partNum = part.part.partNum;
            row.colorId = colorId;
            row.condition = condition;
            row.quantity = quantity;
            written = repository->addWanted({row});
        } else {
            written = repository->addStock(part.part.partNum, colorId, quantity, condition, placeId)
                          .then([](const archive::Lot &) {});
        }
        const bool wanted = m_options.wanted;
        // Tells the continuation whether the panel still exists when the write ends.
        QPointer<QuickAddPanel> self(this);
        const WriteAction action(wanted ? WriteAction::addToWanted : WriteAction::addPieces, m_providers);
        // Runs also when the panel has closed meanwhile: the next one starts where this add went.
        reportFailure(this, written, action)
            .then(qApp, [=](QFuture<void> done) {
            const bool ok = succeeded(done);
            if (self) {
                self->m_busy = false;
                self->refresh();
            }
            if (!ok)
                return;
            // Only stock adds update lastAdd(); wanted panels neither read its place nor change
            // it.
            if (!wanted)
                lastAdd() = LastAdd{placeId, condition};
            // Done, or readied for the next part, only if the panel still exists.
            if (self)
                self->finishAdd(keepOpen, quantity, part, colorId, placeId);
        });
    };
    if (m_options.wanted) {
        write();
        return;
    }
    // Stock adds first ask whether the place has room for the pieces; the answer decides whether
    // write() runs.
    occupancy::confirmCapacity(this, m_providers, {archive::StockChange{quantity, placeId, part.part.partNum}},
                               WriteAction::addPieces)
        .then(this, [this, write](QFuture<bool> asked) {
            bool proceed = false;
            try {
                // A failed question counts as a refusal.
                proceed = asked.result();
            } catch (...) {
            }
            if (!proceed) {
                // Refused: the buttons come back and nothing is written.
                m_busy = false;
                refresh();
                return;
            }
            write();
        });
}

void QuickAddPanel::finishAdd(bool keepOpen, int quantity, const catalog::PartSearchResult &part, int colorId,
                              const std::optional<QString> &locationId)
{
    if (!keepOpen) {
        // Closes the panel with a positive result; the done message and the reset are only for
        // panels that stay open.
        done(true);
        return;
    }
    const auto confirmAdd = [this, quantity, part, colorId, locationId](const QHash<int, catalog::CatalogColor> &colors,
                                                                        const archive::LocationTree *tree) {
        if (!m_texts)
            return;
        // The place's path is shown only when both a place and a tree are there; otherwise it
        // stays empty.
        const QString place = locationId && tree ? tree->pathOf(*locationId) : QString();
        m_doneMessage = quick_add::doneMessage(*m_texts, m_options.wanted, quantity, part.part.name,
                                    colors.contains(colorId) ? colors[colorId].name : QString(), place);
        m_recentColorIds = recentAfterAdd(m_recentColorIds, colorId);
        m_quantity->lineEdit()->setText(QStringLiteral("1"));
        // Read before clearPart(), which resets m_fromPhoto.
        const bool fromPhoto = m_fromPhoto;
        // After a photo add nothing gets the focus, the search field is kept from taking it, and a
        // new recognition starts at once.
        if (fromPhoto) {
            m_noSearchAutofocus = true;
            dropFocus();
        }
        clearPart(!fromPhoto);
        if (fromPhoto)
            recognizeFromPhoto();
    };
    // The names of the moment: the colours and the places as the providers have them.
    onFailure(m_providers.colorsByIdProvider()
        .awaitValue(this)
        .then(this,
              [this, confirmAdd](const QHash<int, catalog::CatalogColor> &colors) {
                  // Colours first, then the tree; a tree failure still confirms, with no place
                  // path.
                  onFailure(m_providers.locationTreeProvider()
                      .awaitValue(this)
                      .then(this, [confirmAdd, colors](const archive::LocationTree &tree) { confirmAdd(colors, &tree); }),
                      this, [confirmAdd, colors](const ProviderError &) { confirmAdd(colors, nullptr); });
              }),
        this, [this, confirmAdd](const ProviderError &) {
            // Colours failing: the message goes without a colour name, with whatever tree the
            // provider has now.
            confirmAdd({}, m_providers.locationTreeProvider().value());
        });
}

void QuickAddPanel::recognizeFromPhoto()
{
    // The recognition opens a page, which would stand behind the panel: the panel steps aside
    // while a page opened from it is shown.
    Navigator &navigator = Navigator::of(this);
    // Pages above this count were opened from this panel.
    const qsizetype pagesBefore = navigator.pushedPages().size();
    const QMetaObject::Connection follow =
        connect(&navigator, &Navigator::pagesChanged, this, [this, &navigator, pagesBefore] {
            // Steps aside while such a page is open, and back when the pages go down to the count
            // again.
            DialogHost::of(this).setAside(this, navigator.pushedPages().size() > pagesBefore);
        });
    routes::recognizePart(this, m_providers)
        .then(this, [this, follow](QFuture<std::optional<catalog::PartSearchResult>> recognized) {
            // The recognition is over: no more following, and the panel is back in front.
            disconnect(follow);
            DialogHost::of(this).setAside(this, false);
            std::optional<catalog::PartSearchResult> part;
            try {
                // An ended recognition without a result, such as a cancelled one, leaves no part
                // to choose.
                if (recognized.resultCount() > 0)
                    part = recognized.result();
            } catch (const std::exception &) {
                // The recognition shows its own failures.
            }
            if (part)
                selectPart(*part, true);
        });
}

void QuickAddPanel::openPhotoBatch()
{
    routes::confirmPhotoUpload(this, m_providers).then(this, [this](bool accepted) {
        if (!accepted)
            return;
        // The batch page goes on the window's pages once the panel has closed.
        QWidget *window = this->window();
        // Taken before done(true), so that nothing is read from the panel once it has closed.
        Providers &providers = m_providers;
        const QuickAddOptions options = m_options;
        done(true);
        routes::openPhotoBatch(window, providers, options.locationId, options.wanted);
    });
}

void QuickAddPanel::dropFocus()
{
    // The panel itself holds the focus: no control has it, and the keys stay in the panel.
    setFocus(Qt::OtherFocusReason);
}

void QuickAddPanel::focusQuantity()
{
    m_quantity->lineEdit()->setFocus(Qt::OtherFocusReason);
    // Selected so that typing replaces the current quantity, such as the starting "1".
    m_quantity->lineEdit()->selectAll();
}

void QuickAddPanel::followTree()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // Without a tree, or for wanted entries, there is no chooser to update; only the view is
    // refreshed.
    if (!tree || m_options.wanted) {
        refresh();
        return;
    }
    // A place that has gone is no more chosen, as the chooser shows.
    m_locationId = shownPlace(m_locationId, tree);
    m_defaultLocationId = shownPlace(m_defaultLocationId, tree);
    if (!m_dropdown) {
        // Made on the first tree and put at the top of the place box, above the suggestion note;
        // later trees only replace its tree.
        m_dropdown = new LocationDropdown(*tree, m_locationId, m_placeBox);
        static_cast<QVBoxLayout *>(m_placeBox->layout())->insertWidget(0, m_dropdown);
        connect(m_dropdown, &LocationDropdown::changed, this, [this](const std::optional<QString> &id) {
            m_locationId = id;
            // The user's pick wins: lookUpPlace() no longer suggests, and answers still on their
            // way are ignored.
            m_locationPicked = true;
            m_locationSuggested = false;
            refresh();
        });
    } else {
        m_dropdown->setTree(*tree);
    }
    refresh();
}

void QuickAddPanel::refresh()
{
    const catalog::CatalogStatus *status = m_providers.catalogStatusProvider().value();
    // Only a catalogue known to have no parts shows the download state; an unknown status shows
    // the form.
    m_body->setCurrentWidget(status && status->parts == 0 ? static_cast<QWidget *>(m_catalogMissing) : m_scroll);

    const bool hasPart = m_part.has_value();
    m_pickFirst->setVisible(!hasPart);
    m_colorCard->setVisible(hasPart);
    // The colour row needs texts; until retranslate() has run it keeps its previous content.
    if (hasPart && m_texts) {
        const QHash<int, catalog::CatalogColor> *colors = m_providers.colorsByIdProvider().value();
        std::optional<catalog::CatalogColor> color;
        // A colour id missing from the name map shows as no colour.
        if (m_colorId && colors && colors->contains(*m_colorId))
            color = colors->value(*m_colorId);
        m_colorDot->setColor(color);
        m_colorRow->setTitle(color ? color->name : m_texts->colorWheelNone());
        m_colorRow->setSubtitle(m_partColorIds.isEmpty() ? m_texts->quickAddColorsUnknown()
                                                         : m_texts->quickAddColorsForPart(m_partColorIds.size()));
        m_colorButton->setText(color ? m_texts->change() : m_texts->colorWheelOpen());
        m_colorButton->setIcon(icon(color ? QStringLiteral("swap_horiz") : QStringLiteral("palette")));
        styleButton(m_colorButton, color ? ButtonKind::text : ButtonKind::tonal);
    }

    const QString quantityText = m_quantity->lineEdit()->text();
    // Only a non-empty text that is not a valid quantity is marked; an empty field is not.
    m_quantity->setRefused(!quantityText.trimmed().isEmpty() && !typedQuantity(quantityText));
    // A code missing from the switch's list selects the first segment. For example, a stock panel
    // started from a last condition of "X" shows "N" selected, while m_condition stays "X".
    m_conditionSwitch->setSelected(int(qMax<qsizetype>(0, conditionCodes(m_options.wanted).indexOf(m_condition))));
    // Set only on a difference, so that the chooser is not set to the value it already holds.
    if (m_dropdown && m_dropdown->value() != m_locationId)
        m_dropdown->setValue(m_locationId);
    m_suggestionNote->setVisible(!m_options.wanted && m_locationSuggested);

    m_doneIcon->setVisible(m_doneMessage.has_value());
    m_doneLabel->setVisible(m_doneMessage.has_value());
    m_doneLabel->setText(m_doneMessage.value_or(QString()));
    // Both buttons follow canAdd(), which is false while busy, so a click during a write does
    // nothing.
    const bool addable = canAdd();
    m_addAndContinue->setEnabled(addable);
    m_add->setEnabled(addable);
}

QFuture<void> showQuickAdd(QWidget *context, Providers &providers, const QuickAddOptions &options)
{
    // The dialog's answer is dropped; callers learn only when the panel has closed.
    return showDialog(context, new QuickAddPanel(providers, options)).then([](const QVariant &) {});
}

} // namespace kelvara::ui::quick_add

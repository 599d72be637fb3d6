/*
 * Searches the catalogue as the user types and shows one of two blocks: the search block (field,
 * family and category filter chips, result list and hints) or, once a part is chosen, a card with
 * that part and a change button. Typing restarts a single-shot debounce. runSearch tags each
 * search with a generation, and only the answer or failure of the latest generation is applied, so
 * late answers for older text are dropped. Enter picks the first result of the current text,
 * waiting through m_chooseFirstOf for a search still pending or under way. ResultList places
 * fixed-height rows by hand inside a scroll area and creates row widgets only for the visible
 * window plus spares, reusing them across result changes.
 */
#include "ui/quick_add/part_finder.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/shared/part_image.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::quick_add {

namespace {

// Pixel sizes for result and card images, and the gap between chips.
constexpr int resultImageSize = 40;
constexpr int cardImageSize = 56;
constexpr int chipGap = 6;
// The title size of a dense list row.
constexpr int denseTitlePixels = 13;
// Rows made beyond the visible ones, so that a short scroll finds them ready.
constexpr int spareRows = 2;

// Shared by FilterBox and the chip strip, so the strip's background matches the box it sits in.
QColor filterFill(const Theme &theme)
{
    return blend(theme.colors.surface(), theme.colors.primaryContainer(), 0.35);
}

// The box round a chip strip: rounded, in a light tint of the primary colour.
class FilterBox : public QFrame
{
public:
    explicit FilterBox(QWidget *parent = nullptr)
        : QFrame(parent)
    {
        // paintEvent draws the rounded shape itself; the corners outside it are not filled with a
        // background.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(theme.colors.primary(), 0.25), 1));
        painter.setBrush(filterFill(theme));
        // The half-pixel inset puts the 1 px border on pixel centres, fully inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

ChipStrip *filterStrip(QWidget *parent)
{
    auto *strip = new ChipStrip(parent);
    strip->setSpacing(chipGap);
    // The strip's background follows each theme change, just like the box's fill.
    onThemeChanged(strip, [strip](const Theme &theme) { strip->setBackground(filterFill(theme)); });
    return strip;
}

// Made without a parent. ChipStrip::setChips receives the list.
QPushButton *filterChip(const QString &label, bool selected)
{
    auto *chip = new QPushButton(label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    styleChip(chip);
    return chip;
}

QToolButton *fieldButton(const QString &iconName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon(iconName));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    // Tab focus only: a click on the camera or burst button does not pull focus out of the search
    // field.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

ElidedLabel *rowText(TextRole role, ColorRole color, const QString &text, std::optional<int> pixelSize = {})
{
    ElidedLabel *label = createElidedLabel(role, color);
    if (pixelSize) {
        QFont font = label->font();
        font.setPixelSize(*pixelSize);
        label->setFont(font);
    }
    // Mouse events pass through the labels to the row, so a click anywhere on it activates the
    // row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFullText(text);
    return label;
}

} // namespace

// --- PartFinder ---

PartFinder::PartFinder(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // Reads the catalogue repository on each call, not once at construction; setPartSearch can
    // replace the whole function.
    m_search = [&providers](const QString &text, const QList<int> &categoryIds) {
        // The catalogue of the moment: an update replaces it.
        return providers.catalogRepoProvider().current()->search(text, categoryIds);
    };
    // Each edit restarts the timer, so only a pause of searchDebounceMs after the last keystroke
    // runs a search.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &PartFinder::runSearch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One of the two at a time, each as high as it needs.
    m_searchBlock = buildSearch();
    layout->addWidget(m_searchBlock);
    layout->addWidget(buildCard());
    // The search block shows first; showChosen and clearChosen swap the two blocks.
    m_card->hide();

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        // Stored for refreshTypeFilter, which shows no chips until a localization has been set
        // here.
        m_texts = &l;
        m_field->setHint(l.quickAddSearchHint());
        m_camera->setToolTip(l.photoRecognize());
        m_burst->setToolTip(l.photoBatchOpen());
        m_noResults->setText(l.noResults());
        m_browseHint->setText(l.quickAddBrowseHint());
        m_change->setText(l.change());
        refreshTypeFilter();
    });
    // A new family list rebuilds the chips but starts no search.
    m_providers.partFamiliesProvider().watch(this, [this] { refreshTypeFilter(); });
    refreshTypeFilter();
    refreshResults();
}

QWidget *PartFinder::buildSearch()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_edit = new QLineEdit(block);
    m_field = new InputField(m_edit, QString(), block);
    m_field->setLeading(createSymbol(QStringLiteral("search"), ColorRole::onSurfaceVariant, 24));
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 4, 0);
    buttonRow->setSpacing(0);
    m_camera = fieldButton(QStringLiteral("photo_camera"), buttons);
    m_burst = fieldButton(QStringLiteral("burst_mode"), buttons);
    buttonRow->addWidget(m_camera);
    buttonRow->addWidget(m_burst);
    m_field->setTrailing(buttons);
    column->addWidget(m_field);

    // Families, and the categories of the chosen one.
    m_familyBox = new FilterBox(block);
    auto *familyLayout = new QVBoxLayout(m_familyBox);
    familyLayout->setContentsMargins(8, 8, 8, 0);
    m_familyStrip = filterStrip(m_familyBox);
    familyLayout->addWidget(m_familyStrip);
    column->addWidget(m_familyBox);
    m_categoryBox = new FilterBox(block);
    m_categoryLayout = new QVBoxLayout(m_categoryBox);
    m_categoryLayout->setContentsMargins(8, 8, 8, 0);
    m_categoryLayout->setSpacing(4);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 0, 0);
    heading->setSpacing(4);
    heading->addWidget(createSymbol(QStringLiteral("subdirectory_arrow_right"), ColorRole::primary, 18));
    m_categoryHeading = createLabel(TextRole::labelLarge, ColorRole::primary, m_categoryBox);
    QFont bold = m_categoryHeading->font();
    bold.setBold(true);
    m_categoryHeading->setFont(bold);
    heading->addWidget(m_categoryHeading, 1);
    m_categoryLayout->addLayout(heading);
    column->addWidget(m_categoryBox);

    m_list = new ResultList(block);
    column->addWidget(m_list);
    m_noResults = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, block);
    column->addWidget(m_noResults);
    m_browseHint = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, block);
    column->addWidget(m_browseHint);

    // textEdited fires only for user edits, so the program's setText in clearChosen starts no
    // debounce.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        m_debounce.start();
        // The hint goes as soon as there is something to search; the results wait for the answer.
        refreshVisibility();
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &PartFinder::onSubmitted);
    keepEnterInField(m_edit);
    connect(m_camera, &QToolButton::clicked, this, &PartFinder::recognizeRequested);
    connect(m_burst, &QToolButton::clicked, this, &PartFinder::batchRequested);
    // Chosen by click, this row wins over any pending Enter.
    connect(m_list, &ResultList::chosen, this, [this](const catalog::PartSearchResult &result) {
        // A click after Enter wins: the answer Enter waits for no longer chooses.
        m_chooseFirstOf.reset();
        Q_EMIT partChosen(result);
    });
    return block;
}

QWidget *PartFinder::buildCard()
{
    // No parent here; the layout takes it when the constructor adds it.
    m_card = new Card;
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 4, 0, 4);
    m_cardTile = new ListTile(m_card);
    m_cardImage = new PartImage(QString(), cardImageSize);
    m_cardTile->setLeading(m_cardImage);
    m_change = new QPushButton(m_card);
    m_change->setIcon(icon(QStringLiteral("swap_horiz")));
    styleButton(m_change, ButtonKind::text);
    m_cardTile->setTrailing(m_change);
    layout->addWidget(m_cardTile);
    connect(m_change, &QPushButton::clicked, this, &PartFinder::changeRequested);
    return m_card;
}

void PartFinder::setPartSearch(PartSearch search)
{
    m_search = std::move(search);
}

bool PartFinder::hasQuery() const
{
    return quick_add::hasQuery(m_edit->text(), m_filter);
}

void PartFinder::showChosen(const catalog::PartSearchResult &part, std::optional<int> colorId)
{
    // The element's photo only while no colour is chosen; then the part in that colour.
    m_cardImage->setUrl(colorId ? catalog::partImageUrl(part.part.partNum, colorId) : part.imageUrl());
    m_cardTile->setTitle(part.part.name);
    m_cardTile->setSubtitle(partSubtitle(part.part.partNum, part.categoryName));
    // Only one block is visible at a time.
    m_searchBlock->hide();
    m_card->show();
}

void PartFinder::clearChosen(bool focusSearch)
{
    // Clears all search state, so an old result or a waiting Enter cannot choose a part after the
    // user asks to change.
    m_debounce.stop();
    m_chooseFirstOf.reset();
    m_results.clear();
    m_resultsAnswerQuery = false;
    m_failed = false;
    // Put in by the program: no debounce starts.
    m_edit->setText(QString());
    m_card->hide();
    m_searchBlock->show();
    if (focusSearch)
        m_edit->setFocus(Qt::OtherFocusReason);
    // With a category filter there is something to search even with an empty field, so results are
    // fetched at once; otherwise the browse hint shows.
    if (!categoryFilter(m_filter).isEmpty())
        runSearch();
    else
        refreshResults();
}

void PartFinder::runSearch()
{
    m_debounce.stop();
    // Example: typing gives generation 4, more typing gives 5. An answer for 4 arriving later
    // fails the check in applyAnswer and is dropped.
    const int generation = ++m_generation;
    if (!hasQuery()) {
        // With no query the answer is an empty list not tied to a query, so "no results" stays
        // hidden and the browse hint shows.
        applyAnswer(generation, {}, false);
        return;
    }
    onFailure(m_search(m_edit->text(), categoryFilter(m_filter))
                  .then(this,
                        [this, generation](const QList<catalog::PartSearchResult> &results) {
                            applyAnswer(generation, results, true);
                        }),
              this, [this, generation](const std::exception &error) {
            logFailure("Ricerca dei pezzi non riuscita:", error);
            failSearch(generation, failureText(l10n::AppLocalizations::of(this), error));
        });
}

void PartFinder::applyAnswer(int generation, const QList<catalog::PartSearchResult> &results, bool ofQuery)
{
    // A later search has started: its answer is the one to show.
    if (generation != m_generation)
        return;
    // m_answered catching up with m_generation tells onSubmitted that no search is outstanding.
    m_answered = generation;
    m_failed = false;
    m_results = results;
    m_resultsAnswerQuery = ofQuery;
    refreshResults();
    Q_EMIT resultsChanged();
    // Set by onSubmitted when Enter came before this answer. An empty answer chooses nothing.
    if (m_chooseFirstOf == generation) {
        m_chooseFirstOf.reset();
        if (!m_results.isEmpty())
            Q_EMIT partChosen(m_results.constFirst());
    }
}

void PartFinder::failSearch(int generation, const QString &message)
{
    if (generation != m_generation)
        return;
    m_answered = generation;
    // A failed search cancels a waiting Enter, so nothing is chosen later.
    m_chooseFirstOf.reset();
    // The old text's results are not to stand under the new text.
    m_failed = true;
    m_results.clear();
    refreshResults();
    Q_EMIT resultsChanged();
    showMessage(this, message);
}

void PartFinder::onSubmitted()
{
    // Enter takes the first hit of the text in the field: a search still to come (waiting for its
    // debounce, or under way) is run or awaited first.
    if (m_debounce.isActive()) {
        runSearch();
        if (m_answered != m_generation)
            m_chooseFirstOf = m_generation;
        return;
    }
    // A search is running: its answer will choose the first result.
    if (m_answered != m_generation) {
        m_chooseFirstOf = m_generation;
        return;
    }
    // Answer already in: choose right away; with no results Enter does nothing.
    if (!m_results.isEmpty())
        Q_EMIT partChosen(m_results.constFirst());
}

void PartFinder::setFilter(const TypeFilter &filter)
{
    m_filter = filter;
    // Chips are rebuilt so the selection shows, and the search runs without waiting for the
    // debounce.
    refreshTypeFilter();
    runSearch();
}

void PartFinder::refreshResults()
{
    m_list->setResults(m_results);
    refreshVisibility();
}

void PartFinder::refreshVisibility()
{
    // After a failure the list is empty and "no results" stays hidden; the failure message is
    // shown instead.
    const bool query = hasQuery();
    m_list->setVisible(query && !m_results.isEmpty());
    m_noResults->setVisible(query && m_results.isEmpty() && m_resultsAnswerQuery && !m_failed);
    m_browseHint->setVisible(!query);
}

void PartFinder::refreshTypeFilter()
{
    const QList<catalog::PartFamily> families = m_providers.partFamiliesProvider().valueOr({});
    const l10n::AppLocalizations *l = m_texts;
    // Without families or localized texts, neither filter box is shown.
    m_familyBox->setVisible(!families.isEmpty() && l);
    if (families.isEmpty() || !l) {
        m_categoryBox->hide();
        return;
    }
    // Chips are made anew for every change: a few dozen, on a tap or a new catalogue.
    QList<QWidget *> chips;
    // "All" is selected when no family is chosen; a tap on it clears the family through
    // afterFamilyTap.
    QPushButton *all = filterChip(l->quickAddAllTypes(), !m_filter.family);
    connect(all, &QPushButton::clicked, this, [this] { setFilter(afterFamilyTap(m_filter, std::nullopt)); });
    chips << all;
    for (const catalog::PartFamily &family : families) {
        QPushButton *chip = filterChip(family.name, m_filter.family && m_filter.family->name == family.name);
        // The family is captured by value, so the chip keeps its own family when later lists
        // replace this one.
        connect(chip, &QPushButton::clicked, this, [this, family] { setFilter(afterFamilyTap(m_filter, family)); });
        chips << chip;
    }
    m_familyStrip->setChips(chips);
    m_familyStrip->setSelectedIndex(familyChipIndex(families, m_filter));

    m_categoryBox->setVisible(showsCategories(m_filter));
    if (!showsCategories(m_filter))
        return;
    // Each family gets a strip of its own, scrolled to its start.
    if (!m_categoryStrip || m_categoryStripFamily != m_filter.family->name) {
        delete m_categoryStrip;
        m_categoryStrip = filterStrip(m_categoryBox);
        m_categoryLayout->addWidget(m_categoryStrip);
        m_categoryStrip->show();
        m_categoryStripFamily = m_filter.family->name;
    }
    m_categoryHeading->setText(m_filter.family->name);
    QList<QWidget *> categoryChips;
    QPushButton *allCategories = filterChip(l->quickAddAllTypes(), !m_filter.categoryId);
    connect(allCategories, &QPushButton::clicked, this,
            [this] { setFilter(afterCategoryTap(m_filter, std::nullopt)); });
    categoryChips << allCategories;
    for (const catalog::CatalogCategory &category : m_filter.family->categories) {
        QPushButton *chip = filterChip(category.name, m_filter.categoryId == category.id);
        // Compared as an optional: no category chosen matches only the "all" chip.
        const int id = category.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { setFilter(afterCategoryTap(m_filter, id)); });
        categoryChips << chip;
    }
    m_categoryStrip->setChips(categoryChips);
    m_categoryStrip->setSelectedIndex(categoryChipIndex(m_filter));
}

// --- ResultList ---

namespace {

// One row of the results: the part's picture, its name and its number with the category. Kept
// while the results change and filled anew, which costs far less than a new row.
class ResultRow : public ListTile
{
public:
    explicit ResultRow(QWidget *parent)
        : ListTile(parent)
        , m_image(new PartImage(QString(), resultImageSize))
        , m_name(rowText(TextRole::bodyLarge, ColorRole::onSurface, QString(), denseTitlePixels))
        , m_number(rowText(TextRole::bodyMedium, ColorRole::onSurfaceVariant, QString()))
    {
        // Dense layout with row activation, which emits activated for makeRow's connection.
        setDense(true);
        setActivatable(true);
        setLeading(m_image);
        setTitleWidget(m_name);
        setSubtitleWidget(m_number);
    }

    // Replaces all three texts and the image, so a reused row shows nothing from its previous
    // result.
    void fill(const catalog::PartSearchResult &result)
    {
        m_image->setUrl(result.imageUrl());
        m_name->setFullText(result.part.name);
        m_number->setFullText(partSubtitle(result.part.partNum, result.categoryName));
    }

private:
    PartImage *m_image;
    ElidedLabel *m_name;
    ElidedLabel *m_number;
};

} // namespace

ResultList::ResultList(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_content = new QWidget;
    // Resizes of the content widget reach eventFilter, which stretches the hand-placed rows to the
    // new width.
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll);
    // Scrolling creates the rows that come into view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeVisibleRows(); });
}

int ResultList::rowHeight() const
{
    // Every row has a picture and two lines, so all are as high as a sample.
    static const int height = ResultRow(nullptr).sizeHint().height();
    return height;
}

void ResultList::setResults(const QList<catalog::PartSearchResult> &results)
{
    m_results = results;
    // Surplus rows are deleted. resize then gives new positions null slots, filled later by
    // makeRow.
    while (m_rows.size() > results.size())
        delete m_rows.takeLast();
    m_rows.resize(results.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i])
            static_cast<ResultRow *>(m_rows[i])->fill(results[i]);
    // The content is as high as all rows, built or not. Example: 30 results × 60 px gives 1800 px
    // to scroll.
    m_content->setMinimumHeight(int(results.size()) * rowHeight());
    // New results start at the top, then only the rows in that window are created.
    m_scroll->verticalScrollBar()->setValue(0);
    updateGeometry();
    makeVisibleRows();
}

ListTile *ResultList::rowAt(int index)
{
    // value returns null for an index beyond m_rows. A missing row in range is created, then
    // scrolled into view.
    ListTile *row = m_rows.value(index);
    if (!row && index >= 0 && index < count())
        row = makeRow(index);
    if (row)
        m_scroll->ensureWidgetVisible(row, 0, 0);
    return row;
}

QSize ResultList::sizeHint() const
{
    // Example: 3 rows of 60 px ask for 180 px; longer lists stop at maxResultListHeight and
    // scroll.
    return {QWidget::sizeHint().width(), qMin(count() * rowHeight(), maxResultListHeight)};
}

QSize ResultList::minimumSizeHint() const
{
    // Width may shrink to zero. The height stays the hint, so the list is not squeezed below its
    // rows.
    return {0, sizeHint().height()};
}

bool ResultList::eventFilter(QObject *watched, QEvent *event)
{
    // Rows keep their slot (index × row height) and only their width follows the content.
    if (watched == m_content && event->type() == QEvent::Resize) {
        const int height = rowHeight();
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i])
                m_rows[i]->setGeometry(0, int(i) * height, m_content->width(), height);
        makeVisibleRows();
    }
    return QWidget::eventFilter(watched, event);
}

void ResultList::makeVisibleRows()
{
    if (m_results.isEmpty())
        return;
    const int height = rowHeight();
    const int top = m_scroll->verticalScrollBar()->value();
    // Before the first layout the view's height is not known yet: the most it shows.
    const int visible = qMax(m_scroll->viewport()->height(), maxResultListHeight);
    // Example: 60 px rows, scrolled to 300, view 400: first = 5 − 2 = 3, last = 700 / 60 + 2 = 13
    // (capped at count − 1).
    const int first = qMax(0, top / height - spareRows);
    const int last = qMin(count() - 1, (top + visible) / height + spareRows);
    for (int i = first; i <= last; ++i)
        if (!m_rows[i])
            makeRow(i);
}

ListTile *ResultList::makeRow(int index)
{
    // Placed at an absolute position inside the content, outside any layout, at its index's slot.
    auto *row = new ResultRow(m_content);
    row->fill(m_results[index]);
    const int height = rowHeight();
    row->setGeometry(0, index * height, m_content->width(), height);
    row->show();
    // The row of a position chooses what stands there at the time of the tap.
    connect(row, &ListTile::activated, this, [this, index] {
        if (index < m_results.size())
            Q_EMIT chosen(m_results[index]);
    });
    // m_rows is already sized to the results by setResults, so the index is always a valid slot
    // here.
    m_rows[index] = row;
    return row;
}

} // namespace kelvara::ui::quick_add

/*
 * Builds the two pickers the inventory page opens for its filters. MultiPickDialog keeps a working
 * copy of the selected values in m_selected, which each tick box updates as it toggles. Apply
 * answers that set as a sorted QList<int>, and Clear answers an empty list; valuesOf turns either
 * back into a set. m_options, m_rows and m_ticks are filled in one loop, so index i names the same
 * option in all three, which tickOf, filterRows and the language callback rely on. PlacePickDialog
 * closes as soon as a row is chosen and answers a PlaceFilter that choiceOf reads back.
 */
#include "ui/inventory/filter_pickers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_kinds.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::inventory {

namespace {

constexpr int contentSize = 420;
constexpr int dotSize = 18;
// The longest list the place dialog shows before it scrolls.
constexpr int placeListHeight = 420;

// QSet has no order, so sorting makes the answer depend only on which values are ticked: {7, 2, 5}
// answers [2, 5, 7].
QList<int> sorted(const QSet<int> &values)
{
    QList<int> list(values.cbegin(), values.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

MultiPickDialog::MultiPickDialog(const QString &title, const QList<PickOption> &options, const QSet<int> &selected,
                                 QWidget *parent)
    : AlertDialog(parent)
    , m_options(options)
    , m_selected(selected)
{
    setTitle(title);
    setContentWidth(contentSize);

    auto *content = new QWidget;
    // A fixed body height keeps the dialog from changing size while the search hides rows; the
    // scroll area takes whatever room the search field leaves.
    content->setFixedHeight(contentSize);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Below pickSearchFrom options there is no search, m_search stays null and no focus proxy is
    // set.
    if (options.size() >= pickSearchFrom) {
        m_search = new QLineEdit;
        auto *field = new InputField(m_search, QString());
        field->setDense(true);
        field->setLeading(createSymbol(QStringLiteral("search"), ColorRole::onSurfaceVariant, 24));
        connect(m_search, &QLineEdit::textChanged, this, &MultiPickDialog::filterRows);
        column->addWidget(field);
        setFocusProxy(m_search);
    }

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const PickOption &option : options) {
        auto *row = new ListTile(list);
        row->setDense(true);
        row->setActivatable(true);
        if (option.colorDot)
            row->setLeading(new ColorDot(option.color, dotSize));
        row->setTitle(option.label);
        auto *tick = new QCheckBox;
        tick->setChecked(m_selected.contains(option.value));
        row->setTrailing(tick);
        // Copied into the handler so it does not refer to the caller's options list, which need
        // not outlive the dialog.
        const int value = option.value;
        connect(tick, &QCheckBox::toggled, this, [this, value](bool on) {
            if (on)
                m_selected.insert(value);
            else
                m_selected.remove(value);
        });
        // A row activation toggles the box and so passes through the toggled handler above;
        // clicking the row or the box updates m_selected the same way.
        connect(row, &ListTile::activated, tick, &QCheckBox::toggle);
        rows->addWidget(row);
        m_rows.append(row);
        m_ticks.append(tick);
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);
    setContent(content);

    // An empty list is still a valid answer: valuesOf gives an empty set, not nullopt, so the
    // caller drops this filter entirely.
    m_clear = addAnswerButton(QString(), ButtonKind::text, QVariant::fromValue(QList<int>()));
    QPushButton *cancel = addCancelButton(QString());
    m_apply = addButton(QString(), ButtonKind::filled);
    // Rows hidden by the search keep their ticks and their values in m_selected, so those values
    // are answered too.
    connect(m_apply, &QPushButton::clicked, this, [this] { done(QVariant::fromValue(sorted(m_selected))); });
    onLanguageChanged(this, [this, cancel](const l10n::AppLocalizations &l) {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i]->setSubtitle(l.lotCount(m_options[i].count));
        m_clear->setText(l.clearFilters());
        cancel->setText(l.cancel());
        m_apply->setText(l.apply());
    });
}

std::optional<QSet<int>> MultiPickDialog::valuesOf(const QVariant &answer)
{
    // An invalid variant gives nullopt. Any QList<int>, even an empty one, gives a set.
    if (!answer.canConvert<QList<int>>() || !answer.isValid())
        return std::nullopt;
    const QList<int> values = answer.value<QList<int>>();
    return QSet<int>(values.cbegin(), values.cend());
}

QCheckBox *MultiPickDialog::tickOf(int value) const
{
    // Returns the box of the first option with that value, or nullptr when no option has it.
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == value)
            return m_ticks[i];
    }
    return nullptr;
}

void MultiPickDialog::filterRows(const QString &search)
{
    // Rows are only hidden, never removed, so their tick boxes and the selection survive any
    // search text.
    for (qsizetype i = 0; i < m_options.size(); ++i)
        m_rows[i]->setVisible(optionMatches(m_options[i], search));
}

PlacePickDialog::PlacePickDialog(const archive::LocationTree &tree, QWidget *parent)
    : AlertDialog(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The "No location" row sits outside the list, so it stays available even when the tree has no
    // places.
    m_noPlace = new ListTile(content);
    m_noPlace->setDense(true);
    m_noPlace->setActivatable(true);
    m_noPlace->setMinLeadingWidth(ChooserCombo::iconSize);
    m_noPlace->setHorizontalTitleGap(ChooserCombo::iconGap);
    m_noPlace->setLeading(createSymbol(QStringLiteral("location_off"), ColorRole::onSurfaceVariant,
                                       ChooserCombo::iconSize));
    connect(m_noPlace, &ListTile::activated, this, [this] { done(QVariant::fromValue(PlaceFilter::unplaced())); });
    column->addWidget(m_noPlace);
    column->addWidget(createDivider(Qt::Horizontal, content));

    m_places = new QListWidget(content);
    m_places->setItemDelegate(createChooserDelegate(m_places));
    m_places->setFrameShape(QFrame::NoFrame);
    m_places->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_places->setIconSize(QSize(ChooserCombo::iconSize, ChooserCombo::iconSize));
    m_places->setUniformItemSizes(true);
    // The depth goes into depthRole for the chooser delegate's indent; the id goes into UserRole
    // for the answer.
    for (const archive::TreeEntry &entry : tree.flatten()) {
        auto *item = new QListWidgetItem(locationKindIcon(entry.location.kind, locationKindColor(entry.location.kind)),
                                         entry.location.name, m_places);
        item->setData(Qt::UserRole, entry.location.id);
        item->setData(ChooserCombo::depthRole, entry.depth);
    }
    // Uniform item sizes let the first row's height stand for all of them. The list fits its rows
    // up to placeListHeight: 30 rows of 36 px would be 1080 px, capped to 420, and the list then
    // scrolls. With no places the height is 0 and the list is hidden.
    const int rowHeight = m_places->count() ? m_places->sizeHintForRow(0) : 0;
    m_places->setFixedHeight(std::min(placeListHeight, rowHeight * m_places->count()));
    m_places->setVisible(m_places->count() > 0);
    // Click and activation answer the same filter, so the mouse and the keyboard both close the
    // dialog with the chosen place.
    connect(m_places, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        done(QVariant::fromValue(PlaceFilter::place(item->data(Qt::UserRole).toString())));
    });
    connect(m_places, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        done(QVariant::fromValue(PlaceFilter::place(item->data(Qt::UserRole).toString())));
    });
    column->addWidget(m_places);
    setContent(content);
    setContentWidth(contentSize);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.filterLocation());
        m_noPlace->setTitle(l.noLocation());
    });
}

std::optional<PlaceFilter> PlacePickDialog::choiceOf(const QVariant &answer)
{
    // A variant that cannot convert to PlaceFilter gives nullopt, and the caller leaves its filter
    // unchanged.
    if (!answer.canConvert<PlaceFilter>())
        return std::nullopt;
    return answer.value<PlaceFilter>();
}

} // namespace kelvara::ui::inventory

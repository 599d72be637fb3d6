/*
 * Builds the options panel of the labels page from three nested widgets (a number field, the
 * custom-measure fields and the stock picker) inside a scrolling column. LabelOptions keeps the
 * OptionsState the page hands it through setState, passes the settings down to LayoutPicker and
 * the layout down to CustomLayoutFields, and rebuilds the kind chips and the custom and start
 * fields only when what they stand for has changed. User actions never change that state here:
 * they travel up as signals carrying a new settings copy, a scope choice, a kind or a start
 * position, and the panel shows the result once the page calls setState again. Texts come from the
 * localization scope found above the widget; until one is found, fill and showKinds build nothing,
 * and each language change refills texts, chips and the start field's help.
 */
#include "ui/labels_page/label_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/labels_page/labels_rules.h"
#include "ui/shared/character_filter.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/switch_tile.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::labels_page {

using labels::LabelLayout;
using labels::LabelSettings;
using L = l10n::AppLocalizations;

namespace {

// Used both as the spacing between the fields of a row and between rows, and as the gap
// measureRows allows for when it decides whether two fields fit side by side.
constexpr int pairGap = 12;
// Item data roles above Qt::UserRole, so they never collide with the display text: descriptionRole
// holds the second line of an entry, idRole the layout id that the activated handler compares
// against the settings.
constexpr int descriptionRole = Qt::UserRole + 1;
constexpr int idRole = Qt::UserRole + 2;

// Falls back to the default QLocale while the widget is not yet under a localization scope, for
// example before the page is placed in its window.
QLocale localeOf(const QWidget *widget)
{
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(widget);
    return scope ? scope->qLocale() : QLocale();
}

// An entry of the stock list: the title and, under it in a small style, the description.
class TwoLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints a translucent onSurface wash for a selected or hovered row, then insets the row by
    // padding at the sides and 6 at top and bottom. The title takes one line of its font's height
    // at the top and the description fills what is left; both are elided to the inset width so a
    // long name never overflows the popup.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Theme &theme = Theme::current();
        painter->save();
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface(), 0.08));
        const QRect area = option.rect.adjusted(padding, 6, -padding, -6);
        const QFont title = theme.text.font(TextRole::bodyLarge);
        const QFont description = theme.text.font(TextRole::bodySmall);
        const int titleHeight = QFontMetrics(title).height();
        painter->setFont(title);
        painter->setPen(theme.colors.onSurface());
        painter->drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         area.width()));
        painter->setFont(description);
        painter->setPen(theme.colors.onSurfaceVariant());
        painter->drawText(QRect(area.left(), area.top() + titleHeight, area.width(), area.height() - titleHeight),
                          Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(description).elidedText(index.data(descriptionRole).toString(), Qt::ElideRight,
                                                               area.width()));
        painter->restore();
    }

    // Width is the wider of the two texts plus padding on both sides; height is both line heights
    // plus 12, matching the 6 + 6 inset in paint. Example: a 200 px title over a 150 px
    // description gives a width of 200 + 24 = 224.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const Theme &theme = Theme::current();
        const QFontMetrics title(theme.text.font(TextRole::bodyLarge));
        const QFontMetrics description(theme.text.font(TextRole::bodySmall));
        const int width = std::max(title.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                                   description.horizontalAdvance(index.data(descriptionRole).toString()));
        return {width + 2 * padding, title.height() + description.height() + 12};
    }

private:
    static constexpr int padding = 12;
};

// Section headings of the panel share one text role and colour through this helper.
QLabel *heading(QWidget *parent)
{
    return createLabel(TextRole::titleSmall, ColorRole::primary, parent);
}

} // namespace

// --- NumberField ---

NumberField::NumberField(double value, bool wholeNumbers, QWidget *parent)
    : InputField(new QLineEdit, QString(), parent)
    , m_value(value)
{
    // Dense styling, so the field fits two to a row in the custom measures.
    setDense(true);
    QLineEdit *edit = line();
    // The filter judges each typed character alone: whole numbers take digits only, millimetres
    // also take the decimal separators isNumberCharacter allows.
    edit->setValidator(new CharacterFilter([wholeNumbers](QChar c) { return isNumberCharacter(c, wholeNumbers); }, edit));
    edit->setInputMethodHints(wholeNumbers ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    // textEdited fires only for the user's typing, not for setText, so filling an empty field in
    // fillWhenEmpty never reports a number back.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Text that does not read as a number (an empty field, a lone separator) emits nothing, so
        // the last accepted value stays in force upstream.
        if (const std::optional<double> number = numberOfText(text))
            Q_EMIT numberEntered(*number);
    });
    // On every language change an empty field is refilled, formatted in the new locale; a typed
    // text is left alone.
    onLanguageChanged(this, [this](const L &) { fillWhenEmpty(); });
}

QLineEdit *NumberField::line() const
{
    // The editor is the QLineEdit the constructor handed to InputField, so the static cast always
    // matches.
    return static_cast<QLineEdit *>(editor());
}

void NumberField::fillWhenEmpty()
{
    // Only an empty field takes m_value; setValue alone never touches the text, so what the user
    // typed stays on screen.
    if (line()->text().isEmpty())
        line()->setText(millimetreText(m_value, localeOf(this)));
}

// --- CustomLayoutFields ---

CustomLayoutFields::CustomLayoutFields(const LabelLayout &layout, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A roll has no page size, so no page switch is made and m_page stays null; every later use
    // checks it.
    if (!layout.isRoll()) {
        m_page = new SegmentedSwitch(this);
        m_page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Segment 1 is Letter and 0 is A4, the order of the segments set on language change.
        m_page->setSelected(layout.isLetter() ? 1 : 0);
        column->addWidget(m_page);
        connect(m_page, &SegmentedSwitch::chosen, this,
                [this](int index) { change(withPage(m_layout, index == 1)); });
    }
    // The measures this kind of layout has; each gets a field keyed by its tag in m_fields, while
    // m_order keeps creation order because arrangeFields refers to fields by their index in it.
    const QList<MeasureField> fields = measureFields(layout);
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setSpacing(0);
    column->addLayout(m_rowsColumn);
    for (const MeasureField &measure : fields) {
        auto *field = new NumberField(measureValue(layout, measure.measure), measure.wholeNumber, this);
        // The object name is the layout id, a dash and the tag, so each field can be found by
        // name.
        field->setObjectName(layout.id() + QLatin1Char('-') + measure.tag);
        m_fields.insert(measure.tag, field);
        m_order.append(field);
        // Each field knows only its measure; withMeasure builds the whole new layout from the one
        // in force, so entering a width keeps every other measure.
        connect(field, &NumberField::numberEntered, this,
                [this, which = measure.measure](double value) { change(withMeasure(m_layout, which, value)); });
    }
    m_error = createLabel(TextRole::bodyMedium, ColorRole::error, this);
    column->addSpacing(8);
    column->addWidget(m_error);

    // Labels change width with the language, so after setting texts the rows are arranged again;
    // the captured field list is a copy made in the constructor.
    onLanguageChanged(this, [this, fields](const L &l) {
        if (m_page)
            m_page->setSegments({l.labelsPage() + QLatin1Char(' ') + l.labelsPageA4(),
                                 l.labelsPage() + QLatin1Char(' ') + l.labelsPageLetter()});
        for (const MeasureField &measure : fields)
            m_fields.value(measure.tag)->setLabel(measureLabel(measure.measure, l));
        m_error->setText(l.labelsLayoutInvalid());
        arrangeFields();
    });
    // First arrangement with whatever labels exist yet, then setLayout brings the page switch,
    // values and error line in line with the layout.
    arrangeFields();
    setLayout(layout);
}

void CustomLayoutFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change whether a pair's labels fit, so the rows are worked out again.
    arrangeFields();
}

void CustomLayoutFields::arrangeFields()
{
    // measureRows receives each field's label width in m_order's order and returns rows of indices
    // into m_order.
    QList<int> needed;
    for (const NumberField *field : std::as_const(m_order))
        needed.append(field->labelWidthHint());
    const QList<QList<int>> rows = measureRows(needed, width(), pairGap);
    // The same rows as last time leave the layout untouched, so ordinary resizes cost no rebuild.
    if (rows == m_rows)
        return;
    m_rows = rows;
    // The fields stay; only the rows that hold them are made anew.
    while (QLayoutItem *item = m_rowsColumn->takeAt(0))
        delete item;
    // Each row starts with a pairGap spacing; stretch 1 on every field makes the two of a pair
    // share the width evenly.
    for (const QList<int> &row : rows) {
        m_rowsColumn->addSpacing(pairGap);
        auto *line = new QHBoxLayout;
        line->setSpacing(pairGap);
        for (const int index : row)
            line->addWidget(m_order[index], 1);
        m_rowsColumn->addLayout(line);
    }
}

void CustomLayoutFields::setLayout(const LabelLayout &layout)
{
    // The layout is kept for later changes: withPage and withMeasure start from it.
    m_layout = layout;
    if (m_page)
        m_page->setSelected(layout.isLetter() ? 1 : 0);
    // Only the stored values change (for a field that is empty); the texts the user typed are left
    // as they are.
    for (const MeasureField &measure : measureFields(layout))
        m_fields.value(measure.tag)->setValue(measureValue(layout, measure.measure));
    // The error line shows as long as the layout is invalid, whether or not the change came from
    // this widget.
    m_error->setVisible(!layout.isValid());
}

void CustomLayoutFields::change(const LabelLayout &layout)
{
    // Applied here first so the switch and error line follow at once, before the layout goes up;
    // the page may hand the same layout back through setLayout.
    setLayout(layout);
    Q_EMIT layoutChanged(layout);
}

// --- LayoutPicker ---

LayoutPicker::LayoutPicker(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Segment 0 stands for sheets, 1 for rolls, in the order of the segments set on language
    // change.
    m_medium = new SegmentedSwitch(this);
    m_medium->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_medium);

    m_combo = new ChooserCombo;
    // The delegate gives each popup entry two lines: the title and the description stored under
    // descriptionRole.
    m_combo->setItemDelegate(new TwoLineDelegate(m_combo));
    m_combo->setMinimumContentsLength(12);
    // Closed, the combo shows the title and description on one line, joined by a middle dot and
    // elided to the width it has.
    m_combo->setClosedText([this](int index, const QFont &font, int width) {
        const QString text = m_combo->itemText(index) + QStringLiteral(" · ")
                             + m_combo->itemData(index, descriptionRole).toString();
        return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    });
    auto *field = new InputField(m_combo, QString(), this);
    field->setDense(true);
    column->addWidget(field);

    connect(m_medium, &SegmentedSwitch::chosen, this, [this](int index) {
        // The first stock of the medium, whatever was chosen before.
        const QString id = index == 1 ? labels::LabelLayouts::rolls().first().id()
                                      : labels::LabelLayouts::sheets().first().id();
        Q_EMIT settingsChanged(m_settings.copyWith({.layoutId = id}));
    });
    // activated comes only from the user; choosing the stock already in force emits nothing.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_combo->itemData(index, idRole).toString();
        if (id != m_settings.layoutId)
            Q_EMIT settingsChanged(m_settings.copyWith({.layoutId = id}));
    });
    // Segment titles and every entry's title and description are localized, so a language change
    // rebuilds the list.
    onLanguageChanged(this, [this](const L &l) {
        m_medium->setSegments({l.labelsMediaSheet(), l.labelsMediaRoll()},
                              {QStringLiteral("grid_view"), QStringLiteral("receipt_long")});
        fill();
    });
}

void LayoutPicker::setSettings(const LabelSettings &settings)
{
    m_settings = settings;
    fill();
}

void LayoutPicker::fill()
{
    // Without a scope there are no texts to show yet; the language callback fills the list once
    // one is found.
    if (!l10n::LocalizationScope::find(this))
        return;
    const L &l = L::of(this);
    const QLocale locale = localeOf(this);
    const LabelLayout current = m_settings.layout();
    m_medium->setSelected(current.isRoll() ? 1 : 0);
    // The combo's signals stay blocked while it is cleared and refilled, so the rebuild announces
    // no choices of its own.
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    // Only layouts of the current medium are listed; the one whose id matches the settings becomes
    // current.
    for (const LabelLayout &layout : pickerLayouts(m_settings, current.isRoll())) {
        m_combo->addItem(layoutTitle(layout, l));
        const int index = m_combo->count() - 1;
        m_combo->setItemData(index, describeLayout(layout, l, locale), descriptionRole);
        m_combo->setItemData(index, layout.id(), idRole);
        if (layout.id() == current.id())
            m_combo->setCurrentIndex(index);
    }
}

// --- LabelOptions ---

LabelOptions::LabelOptions(QWidget *parent)
    : QScrollArea(parent)
{
    // The body follows the area's width with no horizontal scrolling, so long texts wrap and the
    // custom fields' row arrangement sees the real width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 32);
    column->setSpacing(0);

    m_summary = createLabel(TextRole::titleSmall, ColorRole::onSurface, body);
    column->addWidget(m_summary);

    column->addSpacing(16);
    m_scope = new SegmentedSwitch(body);
    m_scope->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_scope);
    // Segment 1 means the place with everything under it; the page keeps the choice and refreshes.
    connect(m_scope, &SegmentedSwitch::chosen, this, [this](int index) { Q_EMIT subtreeChosen(index == 1); });

    m_kindsHeading = heading(body);
    m_kindsHeading->setContentsMargins(0, 16, 0, 8);
    column->addWidget(m_kindsHeading);
    m_kindsBox = new QWidget(body);
    // A wrapping layout for the kind chips, which showKinds fills and rebuilds.
    new FlowLayout(m_kindsBox, 8, 8);
    m_kindsBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_kindsBox);

    m_formatHeading = heading(body);
    m_formatHeading->setContentsMargins(0, 16, 0, 8);
    column->addWidget(m_formatHeading);
    m_picker = new LayoutPicker(body);
    column->addWidget(m_picker);
    connect(m_picker, &LayoutPicker::settingsChanged, this, &LabelOptions::settingsChanged);

    // Holds the custom measure fields and the start field; showLayoutFields creates and deletes
    // them as the layout changes.
    m_layoutFields = new QVBoxLayout;
    m_layoutFields->setSpacing(0);
    column->addLayout(m_layoutFields);

    // Made apart from the content switches because it sits under the stock and shows only for
    // rolls.
    m_rotate = new SwitchTile(body);
    column->addWidget(m_rotate);
    connect(m_rotate, &SwitchTile::toggled, this, [this](bool on) { changeFlag(&labels::LabelSettingsChange::rotate, on); });

    m_contentHeading = heading(body);
    m_contentHeading->setContentsMargins(0, 16, 0, 4);
    column->addWidget(m_contentHeading);
    // Each switch stands for one optional member of LabelSettingsChange; addSwitch ties its
    // toggling to that member.
    m_showName = addSwitch(column, &labels::LabelSettingsChange::showName);
    m_showPath = addSwitch(column, &labels::LabelSettingsChange::showPath);
    m_showContents = addSwitch(column, &labels::LabelSettingsChange::showContents);
    m_showImage = addSwitch(column, &labels::LabelSettingsChange::showImage);
    m_outline = addSwitch(column, &labels::LabelSettingsChange::outline);
    // The stretch keeps the options at the top when the area is taller than its content.
    column->addStretch(1);
    setWidget(body);

    onLanguageChanged(this, [this](const L &) { applyTexts(); });
}

SwitchTile *LabelOptions::addSwitch(QVBoxLayout *column, std::optional<bool> labels::LabelSettingsChange::*flag)
{
    // The tile's parent is the body the column lays out, the widget that owns every option.
    auto *tile = new SwitchTile(column->parentWidget());
    column->addWidget(tile);
    connect(tile, &SwitchTile::toggled, this, [this, flag](bool on) { changeFlag(flag, on); });
    return tile;
}

void LabelOptions::changeFlag(std::optional<bool> labels::LabelSettingsChange::*flag, bool value)
{
    // A change with only the toggled member set; copyWith applies it to the settings last handed
    // in, and the switch reflects the new value only once setState comes back with it.
    labels::LabelSettingsChange change;
    change.*flag = value;
    Q_EMIT settingsChanged(m_state.settings.copyWith(change));
}

void LabelOptions::applyTexts()
{
    const L &l = L::of(this);
    m_scope->setSegments({l.labelsScopeThis(), l.labelsScopeSubtree()});
    m_kindsHeading->setText(l.labelsKinds());
    m_formatHeading->setText(l.labelsFormat());
    m_contentHeading->setText(l.labelsContent());
    m_rotate->setTitle(l.labelsRotate());
    m_rotate->setHelp(l.labelsRotateHelp());
    m_showName->setTitle(l.labelsShowName());
    m_showName->setHelp(l.labelsShowNameHelp());
    m_showPath->setTitle(l.labelsShowPath());
    m_showContents->setTitle(l.labelsShowContents());
    m_showContents->setHelp(l.labelsShowContentsHelp());
    m_showImage->setTitle(l.labelsShowImage());
    m_showImage->setHelp(l.labelsShowImageHelp());
    m_outline->setTitle(l.labelsOutline());
    // Kind names and the start field's help follow the language.
    m_shownKinds.clear();
    showKinds();
    showLayoutFields();
}

void LabelOptions::setState(const OptionsState &state)
{
    // Kept whole, since showKinds, showLayoutFields and the signal handlers all read it later.
    m_state = state;
    const LabelSettings &settings = state.settings;
    m_summary->setText(state.summary);
    // No subtree choice hides the scope switch; value_or(true) then selects the subtree segment
    // behind it.
    m_scope->setVisible(state.subtree.has_value());
    m_scope->setSelected(state.subtree.value_or(true) ? 1 : 0);
    showKinds();
    m_picker->setSettings(settings);
    showLayoutFields();
    // Rotation is offered only for rolls.
    m_rotate->setVisible(settings.layout().isRoll());
    m_rotate->setChecked(settings.rotate);
    m_showName->setChecked(settings.showName);
    // Showing the name under the code only makes a difference when some selected place has a code
    // and another name.
    m_showName->setEnabled(state.nameBelowCodeEnabled);
    m_showPath->setChecked(settings.showPath);
    m_showContents->setChecked(settings.showContents);
    m_showImage->setChecked(settings.showImage);
    m_outline->setChecked(settings.outline);
}

void LabelOptions::showKinds()
{
    // Kind chips appear only when the candidates have more than one kind; with one kind there is
    // nothing to filter out.
    const bool shown = m_state.kinds.size() > 1;
    m_kindsHeading->setVisible(shown);
    m_kindsBox->setVisible(shown);
    // Chips are rebuilt only when the offered kinds change (or applyTexts cleared the list) and a
    // scope can give their names; otherwise the existing chips are kept and just rechecked.
    if (m_state.kinds != m_shownKinds && l10n::LocalizationScope::find(this)) {
        m_shownKinds = m_state.kinds;
        // Deleting the buttons also takes them out of the flow layout, so only the new chips
        // remain.
        qDeleteAll(m_chips);
        m_chips.clear();
        const L &l = L::of(this);
        for (const archive::LocationKind kind : m_state.kinds) {
            auto *chip = new QPushButton(buttonText(locationKindLabel(l, kind)), m_kindsBox);
            chip->setCheckable(true);
            chip->setIcon(icon(locationKindSymbol(kind).name, locationKindSymbol(kind).form));
            chip->setIconSize(QSize(18, 18));
            styleChip(chip);
            // A click reports only the kind; the page toggles its exclusion and the chip's checked
            // state comes back through setState.
            connect(chip, &QPushButton::clicked, this, [this, kind] { Q_EMIT kindToggled(kind); });
            m_kindsBox->layout()->addWidget(chip);
            m_chips.append(chip);
        }
    }
    // Chip i stands for m_shownKinds[i]; it is checked unless that kind is excluded.
    for (qsizetype i = 0; i < m_chips.size() && i < m_shownKinds.size(); ++i)
        m_chips[i]->setChecked(!m_state.excluded.contains(m_shownKinds[i]));
}

void LabelOptions::showLayoutFields()
{
    const LabelLayout layout = m_state.settings.layout();
    // Measure fields exist only for the two custom layouts; every stock layout has fixed measures.
    const bool custom = layout.id() == LabelSettings::customSheetId || layout.id() == LabelSettings::customRollId;
    // A start field only makes sense on a sheet with several labels: a roll, or a sheet of one
    // label a page, has no partly used page.
    const bool startField = !layout.isRoll() && layout.perPage() > 1;
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    // Fresh fields for each layout, so that a text typed for one never shows for another.
    if (layout.id() != m_fieldsLayoutId) {
        m_fieldsLayoutId = layout.id();
        // Both fields are dropped when the layout id changes, so a custom sheet's texts never
        // appear under a custom roll or a stock layout.
        delete m_custom;
        m_custom = nullptr;
        delete m_start;
        m_start = nullptr;
        if (custom) {
            // Parented to the scrolled body and added to the column kept for these fields.
            m_custom = new CustomLayoutFields(layout, widget());
            m_custom->setContentsMargins(0, 4, 0, 0);
            m_layoutFields->addWidget(m_custom);
            connect(m_custom, &CustomLayoutFields::layoutChanged, this, [this](const LabelLayout &changed) {
                // The changed layout goes into the custom sheet or custom roll slot of the
                // settings, by its medium.
                Q_EMIT settingsChanged(changed.isRoll() ? m_state.settings.copyWith({.customRoll = changed})
                                                        : m_state.settings.copyWith({.customSheet = changed}));
            });
        }
    }
    // Brings the switch, stored values and error line up to date on every state, not only when the
    // fields are new.
    if (m_custom)
        m_custom->setLayout(layout);
    if (startField && !m_start) {
        // The field counts from 1 while the state counts from 0: start position 0 shows as 1.
        m_start = new NumberField(m_state.startPosition + 1, true, widget());
        m_start->setContentsMargins(0, 16, 0, 0);
        m_layoutFields->addWidget(m_start);
        connect(m_start, &NumberField::numberEntered, this, [this](double entered) {
            // startPositionFor turns the typed 1-based number into a position against the labels a
            // page holds; e.g. 25 on a sheet of 24 gives none.
            const std::optional<int> position = startPositionFor(entered, m_state.settings.layout().perPage());
            // Out of range the start stays as it was: the field says so in the error colour.
            m_start->setError(!position);
            if (position)
                Q_EMIT startChosen(*position);
        });
    } else if (!startField && m_start) {
        delete m_start;
        m_start = nullptr;
    }
    if (m_start) {
        // Only the stored value changes; a field the user is typing in keeps its text.
        m_start->setValue(m_state.startPosition + 1);
        if (scope) {
            // Without a scope the label and help are left for the next call made by applyTexts.
            m_start->setLabel(scope->localizations().labelsStartAt());
            m_start->setHelperText(scope->localizations().labelsStartAtHelp(layout.perPage()));
        }
    }
}

} // namespace kelvara::ui::labels_page

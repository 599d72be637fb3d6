/*
 * Builds the colour chooser window: a title row, the controls (filter field, part switch, chip
 * strip), a DialArea holding the ColorDial, a hint and the Cancel and Choose buttons, all driven
 * by a chooser model. Each user input (typing, the part switch, a chip, a dial report) changes the
 * model and then calls refresh, which reads the model's view back into every widget and finally
 * hands the dial its rings. arrange rebuilds the layout as one column or as two, with the left one
 * scrollable, whenever resizeEvent finds the content size crossing chooserTwoColumns.
 * showColorWheel picks the container from the window size, shows the sheet and turns its answer
 * into an optional colour id.
 */
#include "ui/color_wheel/color_wheel_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/color_wheel/color_dial.h"
#include "ui/color_wheel/color_wheel.h"
#include "ui/icons.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/fit_scroll_area.h"
#include "ui/shared/formatting.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::color_wheel {

namespace {

constexpr int kPaddingH = 20;
constexpr int kPaddingV = 16;
constexpr int kBlockGap = 12;
constexpr int kChipRow = 40;
constexpr int kChipSpacing = 6;
constexpr int kChipDot = 18;
// The chip strip keeps this much room below its row itself.
constexpr int kStripBelow = 8;
constexpr int kColumnGap = 20;

// Wraps a layout with no margins in a bare widget, so that a block moves between arrangements as
// one widget.
QWidget *row(QBoxLayout *layout)
{
    auto *widget = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

} // namespace

// The dial square centred in the room it gets (none below 140), or the words that nothing matches.
class DialArea : public QWidget
{
public:
    explicit DialArea(QWidget *parent = nullptr)
        : QWidget(parent)
        , dial(new ColorDial(this))
        , noMatch(createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, this))
    {
        noMatch->setAlignment(Qt::AlignCenter);
        noMatch->hide();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    ColorDial *dial;
    QLabel *noMatch;

    void setEmpty(bool empty)
    {
        m_empty = empty;
        noMatch->setVisible(empty);
        place();
    }

    QSize sizeHint() const override { return {540, 540}; }
    // A minimum of zero lets layouts shrink the area freely; place then hides the dial when there
    // is no room for it.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // The no-match label always covers the whole area. The dial is hidden when nothing matches or
    // when dialSideFor gives no side, and is otherwise centred as a square.
    void place()
    {
        noMatch->setGeometry(rect());
        const std::optional<int> side = dialSideFor(size());
        dial->setVisible(!m_empty && side);
        if (side)
            dial->setGeometry((width() - *side) / 2, (height() - *side) / 2, *side, *side);
    }

    bool m_empty = false;
};

ColorWheelSheet::ColorWheelSheet(const QList<catalog::CatalogColor> &colors, const QSet<int> &partColors,
                                 const QList<int> &recentColorIds, std::optional<int> selectedId,
                                 ChooserContainer container, QWidget *parent)
    : Dialog(parent)
    , m_container(container)
    , m_model(colors, partColors, recentColorIds, selectedId)
{
    setObjectName(QStringLiteral("colorWheelSheet"));
    if (container == ChooserContainer::sheet) {
        setPlacement(Placement::bottomSheet);
        // The dial is dragged, not the sheet.
        setDraggable(false);
    }

    // Title.
    auto *titleLayout = new QHBoxLayout;
    titleLayout->setSpacing(10);
    titleLayout->addWidget(createSymbol(QStringLiteral("palette"), ColorRole::primary, 24));
    m_title = createLabel(TextRole::titleLarge, ColorRole::onSurface);
    m_title->setWordWrap(false);
    titleLayout->addWidget(m_title, 1);
    m_titleRow = row(titleLayout);

    // Controls: the filter, the part switch, the chips; each optional block brings its gap.
    auto *controls = new QVBoxLayout;
    controls->setSpacing(0);
    m_controls = row(controls);

    m_filter = new QLineEdit;
    m_filterField = new InputField(m_filter, QString());
    m_filterField->setLeading(createSymbol(QStringLiteral("search"), ColorRole::onSurfaceVariant, 24));
    m_clear = new QToolButton;
    m_clear->setAutoRaise(true);
    m_clear->setIconSize(QSize(24, 24));
    m_clear->setFixedSize(40, 40);
    onThemeChanged(m_clear, [this](const Theme &theme) {
        m_clear->setIcon(icon(QStringLiteral("close"), theme.colors.onSurfaceVariant()));
    });
    m_clear->hide();
    m_filterField->setTrailing(m_clear);
    controls->addWidget(m_filterField);
    // Clearing fires textChanged, so the model and the view follow through the handler below.
    connect(m_clear, &QToolButton::clicked, m_filter, &QLineEdit::clear);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setFilter(text);
        refresh();
    });
    // Enter in the filter chooses the current colour, like Choose.
    connect(m_filter, &QLineEdit::returnPressed, this, &ColorWheelSheet::chooseCurrent);
    keepEnterInField(m_filter);

    auto *partLayout = new QHBoxLayout;
    partLayout->setContentsMargins(0, kBlockGap, 0, 0);
    m_partSwitch = new SegmentedSwitch;
    partLayout->addWidget(m_partSwitch);
    partLayout->addStretch(1);
    m_partBlock = new QWidget;
    m_partBlock->setLayout(partLayout);
    controls->addWidget(m_partBlock);
    connect(m_partSwitch, &SegmentedSwitch::chosen, this, [this](int index) {
        // Segment 0 is the part's colours and segment 1 is all colours, as labelled in applyTexts.
        m_model.setOnlyPart(index == 0);
        refresh();
    });

    auto *chipsLayout = new QVBoxLayout;
    chipsLayout->setContentsMargins(0, kBlockGap, 0, 0);
    chipsLayout->setSpacing(4);
    m_recentLabel = createLabel(TextRole::labelSmall, ColorRole::onSurfaceVariant);
    chipsLayout->addWidget(m_recentLabel);
    m_chips = new ChipStrip;
    m_chips->setExpandable(false);
    m_chips->setSpacing(kChipSpacing);
    // A fixed height: one chip row plus the strip's own room below it.
    m_chips->setFixedHeight(kChipRow + kStripBelow);
    onThemeChanged(m_chips, [this](const Theme &theme) { m_chips->setBackground(theme.dialog().background); });
    chipsLayout->addWidget(m_chips);
    m_chipsBlock = new QWidget;
    m_chipsBlock->setLayout(chipsLayout);
    controls->addWidget(m_chipsBlock);

    m_afterControls = new QWidget;

    m_dialArea = new DialArea;
    ColorDial *colorDial = m_dialArea->dial;
    // Dial reports move the model, and refresh then hands the dial the model's new view.
    connect(colorDial, &ColorDial::colorChanged, this, [this](int index) {
        m_model.selectRingColor(index);
        refresh();
    });
    connect(colorDial, &ColorDial::familyChanged, this, [this](int index) {
        m_model.selectFamily(index);
        refresh();
    });
    connect(colorDial, &ColorDial::centerTapped, this, &ColorWheelSheet::chooseCurrent);

    m_hint = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    m_hint->setAlignment(Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton;
    styleButton(m_cancel, ButtonKind::text);
    buttons->addWidget(m_cancel);
    m_choose = new QPushButton;
    styleButton(m_choose, ButtonKind::filled);
    buttons->addWidget(m_choose);
    m_buttonsRow = row(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &Dialog::dismiss);
    connect(m_choose, &QPushButton::clicked, this, &ColorWheelSheet::chooseCurrent);

    // Starts with one column; resizeEvent switches when the size calls for two.
    arrange(false);
    m_filter->setFocus();
    // The chips' dots are drawn in the theme's outline.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { refreshChips(true); });
    // The texts are kept for later refreshes, which need them for the family label in the centre.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        applyTexts();
    });
}

ColorDial *ColorWheelSheet::dial() const
{
    return m_dialArea->dial;
}

QLabel *ColorWheelSheet::noMatchLabel() const
{
    return m_dialArea->noMatch;
}

QRect ColorWheelSheet::geometryIn(const QRect &area) const
{
    const QSize box = chooserBoxSize(m_container, area.size());
    const int left = area.left() + (area.width() - box.width()) / 2;
    // A sheet is centred horizontally and sits on the area's bottom edge (QRect's bottom() is the
    // last row inside, hence the +1); otherwise the box is centred both ways.
    if (m_container == ChooserContainer::sheet)
        return {left, area.bottom() + 1 - box.height(), box.width(), box.height()};
    return {left, area.top() + (area.height() - box.height()) / 2, box.width(), box.height()};
}

void ColorWheelSheet::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // The dialog's inner size less the padding that arrange uses, so the column decision matches
    // the layout.
    const QSize content = contentsRect().size() - QSize(2 * kPaddingH, 2 * kPaddingV);
    const bool twoColumns = chooserTwoColumns(content);
    // The layout is rebuilt only when the mode changes, not on every resize.
    if (twoColumns != m_twoColumns)
        arrange(twoColumns);
}

void ColorWheelSheet::arrange(bool twoColumns)
{
    m_twoColumns = twoColumns;
    // Focus is noted first, since taking the blocks out of their layout can move it away from the
    // filter.
    const bool filterFocused = m_filter->hasFocus();
    const QList<QWidget *> parts{m_titleRow, m_controls, m_afterControls, m_buttonsRow, m_dialArea, m_hint};
    // Out of the old arrangement (a scroll area in two columns) before it goes.
    for (QWidget *part : parts)
        part->setParent(this);
    // The scroll area goes with its inner left widget, whose blocks were taken out above; in
    // one-column mode the pointer is null and the delete does nothing.
    delete m_leftColumn;
    m_leftColumn = nullptr;
    // The old top layout must go before a new one can be set on this widget.
    delete layout();

    if (twoColumns) {
        auto *columns = new QHBoxLayout(this);
        columns->setContentsMargins(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
        columns->setSpacing(kColumnGap);
        auto *left = new QWidget;
        auto *leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->setSpacing(0);
        leftLayout->addWidget(m_titleRow);
        leftLayout->addSpacing(kBlockGap);
        leftLayout->addWidget(m_controls);
        leftLayout->addWidget(m_afterControls);
        leftLayout->addWidget(m_buttonsRow);
        leftLayout->addStretch(1);
        // The left column scrolls when its controls do not fit the height, while the dial keeps
        // the right column.
        m_leftColumn = new FitScrollArea(left);
        columns->addWidget(m_leftColumn, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        right->addWidget(m_dialArea, 1);
        right->addWidget(m_hint);
        columns->addLayout(right, 1);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
        column->setSpacing(0);
        column->addWidget(m_titleRow);
        column->addSpacing(kBlockGap);
        column->addWidget(m_controls);
        column->addWidget(m_afterControls);
        column->addWidget(m_dialArea, 1);
        column->addWidget(m_hint);
        column->addSpacing(kBlockGap);
        column->addWidget(m_buttonsRow);
    }
    // setParent hides a widget, so each block is shown again.
    for (QWidget *part : parts)
        part->show();
    // refresh sets the gap after the controls for the new mode.
    refresh();
    if (filterFocused)
        m_filter->setFocus();
}

void ColorWheelSheet::applyTexts()
{
    // Does nothing before the language is known.
    if (!m_texts)
        return;
    const l10n::AppLocalizations &l = *m_texts;
    m_title->setText(l.colorTitle());
    m_filter->setPlaceholderText(l.quickAddColorFilter());
    m_filterField->setHint(l.quickAddColorFilter());
    m_clear->setToolTip(l.cancel());
    // The first segment's label carries the number of the part's colours.
    m_partSwitch->setSegments({l.colorWheelPartColors(m_model.partColorCount()), l.quickAddAllColors()});
    m_recentLabel->setText(l.colorWheelRecent());
    noMatchLabel()->setText(l.colorWheelNoMatch());
    m_hint->setText(l.colorWheelHint());
    m_cancel->setText(buttonText(l.cancel()));
    m_choose->setText(buttonText(l.choose()));
    refresh();
}

void ColorWheelSheet::refresh()
{
    const ChooserView &view = m_model.view();
    m_clear->setVisible(view.filtering);
    m_partBlock->setVisible(m_model.hasPartSwitch());
    m_partSwitch->setSelected(m_model.onlyPart() ? 0 : 1);
    refreshChips();
    // The strip's own room below its row counts towards the gap after the controls.
    const int gap = m_twoColumns ? 16 : 8;
    // Example: one column with chips gives 8 − 8 = 0, because the strip already leaves 8 below
    // itself; two columns give 16 − 8 = 8.
    m_afterControls->setFixedHeight(m_chipsBlock->isVisibleTo(this) ? gap - kStripBelow : gap);

    // With no visible colours the dial area shows the no-match words and the hint is hidden.
    const bool empty = view.visible.isEmpty();
    m_dialArea->setEmpty(empty);
    m_hint->setVisible(!empty);
    m_choose->setEnabled(view.current.has_value());

    ColorDial *colorDial = dial();
    DialCenter center{view.current, QString()};
    // The family label is set only while the family ring shows and the texts are known.
    if (view.familyRing && m_texts)
        center.familyName = colorFamilyName(*m_texts, *view.ringFamily);
    colorDial->setCenter(center);
    colorDial->setCenterTapEnabled(view.current.has_value());
    // Last: the dial may turn towards the new colour and report from the next frame on.
    colorDial->setRings(view.ringColors, view.currentIndex, view.familyRing ? view.families : QList<FamilyColors>(),
                        view.ringFamilyIndex);
}

void ColorWheelSheet::refreshChips(bool redraw)
{
    const ChooserView &view = m_model.view();
    m_chipsBlock->setVisible(!view.chips.isEmpty());
    // The recent label is hidden while filtering, when the chips are the matches.
    m_recentLabel->setVisible(!view.filtering);

    QList<int> ids;
    for (const catalog::CatalogColor &color : view.chips)
        ids.append(color.id);
    // Buttons are rebuilt only when the chip ids change, or on a forced redraw after a theme
    // change, since the dots use theme colours.
    if (ids != m_chipIds || redraw) {
        m_chipIds = ids;
        m_chipButtons.clear();
        QList<QWidget *> widgets;
        const double ratio = devicePixelRatioF();
        for (int i = 0; i < view.chips.size(); ++i) {
            const catalog::CatalogColor &color = view.chips.at(i);
            auto *chip = new QPushButton(buttonText(color.name));
            styleChip(chip);
            chip->setIcon(QIcon(colorDotPixmap(color, kChipDot, ratio)));
            chip->setIconSize(QSize(kChipDot, kChipDot));
            // Each chip keeps its index; this holds because any change to the ids rebuilds every
            // button.
            connect(chip, &QPushButton::clicked, this, [this, i] {
                m_model.selectChip(i);
                refresh();
            });
            m_chipButtons.append(chip);
            widgets.append(chip);
        }
        m_chips->setChips(widgets);
    }
    std::optional<int> selected;
    for (int i = 0; i < m_chipButtons.size(); ++i) {
        // Checks the chip whose id is the current colour's; with no current colour none is
        // checked, and the strip's selection is set only when it differs.
        const bool current = view.current && view.current->id == m_chipIds.at(i);
        m_chipButtons.at(i)->setChecked(current);
        if (current)
            selected = i;
    }
    if (selected != m_chips->selectedIndex())
        m_chips->setSelectedIndex(selected);
}

void ColorWheelSheet::chooseCurrent()
{
    // Without a current colour, Enter, a centre tap and Choose do nothing; otherwise the dialog
    // ends with the id, which showColorWheel reads back as an int.
    if (const std::optional<int> id = m_model.currentId())
        done(*id);
}

} // namespace kelvara::ui::color_wheel

namespace kelvara::ui {

QFuture<std::optional<int>> showColorWheel(QWidget *context, const QList<catalog::CatalogColor> &colors,
                                           const QSet<int> &partColors, const QList<int> &recentColorIds,
                                           std::optional<int> selectedId)
{
    using namespace color_wheel;
    // The container is chosen from the size of the context's window: a centred box or a bottom
    // sheet.
    const ChooserContainer container = chooserContainerFor(context->window()->size());
    auto *sheet = new ColorWheelSheet(colors, partColors, recentColorIds, selectedId, container);
    return showDialog(context, sheet).then([](const QVariant &answer) {
        // An invalid answer, as when the user cancels, becomes no id.
        return answer.isValid() ? std::optional(answer.toInt()) : std::nullopt;
    });
}

} // namespace kelvara::ui

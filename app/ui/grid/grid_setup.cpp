/*
 * Lets the user pick a size for a place's new grid and whether to fill it, then starts the
 * creation through the callback it was given. Preset chips and both steppers feed setSize, which
 * clamps the size and then brings steppers, chips, preview and fill text into line. create hands
 * the size and fill choice to the callback once and waits on its future before the button works
 * again.
 */
#include "ui/grid/grid_setup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "data/archive/location_tree.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/grid/grid_controls.h"
#include "ui/grid/grid_layout.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

namespace {

// The widest the content column grows; the scroll area still fits the page to the view.
constexpr int maxColumnWidth = 560;

QString presetLabel(const GridPreset &preset)
{
    // A preset of 3 rows and 4 columns reads "3 × 4".
    return QStringLiteral("%1 × %2").arg(preset.rows).arg(preset.cols);
}

} // namespace

GridSetup::GridSetup(const archive::Location &place, CreateAction create, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
    , m_createAction(std::move(create))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 24, 16, 24);
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(maxColumnWidth);
    centre->addWidget(columnWidget);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(createSymbol(QStringLiteral("grid_on"), ColorRole::primary, 48), 0, Qt::AlignHCenter);
    m_title = createLabel(TextRole::headlineSmall, ColorRole::onSurface, columnWidget);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_message = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, columnWidget);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);

    auto *presets = new QWidget(columnWidget);
    auto *flow = new FlowLayout(presets);
    for (const GridPreset &preset : gridPresets()) {
        auto *chip = new QPushButton(presetLabel(preset), presets);
        chip->setCheckable(true);
        styleChip(chip);
        // Each chip is checkable, but setSize decides afterwards which chips stay checked.
        connect(chip, &QPushButton::clicked, this, [this, preset] { setSize(preset.rows, preset.cols); });
        flow->addWidget(chip);
        m_presets.append(chip);
    }
    column->addWidget(presets);

    auto *steppers = new QWidget(columnWidget);
    auto *stepperFlow = new FlowLayout(steppers, 24, 8);
    m_rowsStepper = new Stepper(steppers);
    m_colsStepper = new Stepper(steppers);
    stepperFlow->addWidget(m_rowsStepper);
    stepperFlow->addWidget(m_colsStepper);
    // A stepper request keeps the other dimension as it is.
    connect(m_rowsStepper, &Stepper::changeRequested, this, [this](int rows) { setSize(rows, m_cols); });
    connect(m_colsStepper, &Stepper::changeRequested, this, [this](int cols) { setSize(m_rows, cols); });
    column->addWidget(steppers);

    m_preview = new GridPreview(columnWidget);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);

    m_fill = new QCheckBox(columnWidget);
    // Filling is on by default.
    m_fill->setChecked(true);
    setTextStyle(m_fill, TextRole::bodyLarge, ColorRole::onSurface);
    m_fillHelp = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, columnWidget);
    // The help line stands under the option's text, not under its box.
    m_fillHelp->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_fill)
                                       + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_fill),
                                   0, 0, 0);
    auto *fillBlock = new QVBoxLayout;
    fillBlock->setSpacing(2);
    fillBlock->addWidget(m_fill);
    fillBlock->addWidget(m_fillHelp);
    column->addLayout(fillBlock);

    m_create = new QPushButton(columnWidget);
    styleButton(m_create, ButtonKind::filled);
    connect(m_create, &QPushButton::clicked, this, &GridSetup::create);
    column->addWidget(m_create, 0, Qt::AlignHCenter);
    column->addStretch(1);

    scroll->setWidget(page);
    // Brings every control in line with the starting size.
    setSize(m_rows, m_cols);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { retranslate(l); });
}

void GridSetup::setPlace(const archive::Location &place)
{
    // An equal place leaves everything as it is; a different one may have another kind, whose
    // default child kind the fill text names.
    if (place == m_place)
        return;
    m_place = place;
    setSize(m_rows, m_cols);
}

bool GridSetup::fill() const
{
    return m_fill->isChecked();
}

void GridSetup::setSize(int rows, int cols)
{
    // Out-of-range requests are pulled back to the nearest bound of each range before anything
    // shows them.
    m_rows = std::clamp(rows, setupRowsRange().min, setupRowsRange().max);
    m_cols = std::clamp(cols, setupColsRange().min, setupColsRange().max);
    m_rowsStepper->setValue(m_rows, setupRowsRange());
    m_colsStepper->setValue(m_cols, setupColsRange());
    m_preview->setGridSize(m_rows, m_cols);
    for (qsizetype i = 0; i < m_presets.size(); ++i)
        m_presets[i]->setChecked(gridPresets()[i] == GridPreset{m_rows, m_cols});
    // Before the widget sits under a localization scope there is none to find, and the fill text
    // waits for retranslate.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this))
        updateFillText(scope->localizations());
}

void GridSetup::updateFillText(const l10n::AppLocalizations &l)
{
    // The cell count is multiplied in 64 bits; 4 rows by 6 columns passes 24.
    m_fill->setText(l.gridFillOnCreate(qint64(m_rows) * m_cols,
                                       locationKindLabel(l, archive::defaultChild(m_place.kind))));
}

void GridSetup::retranslate(const l10n::AppLocalizations &l)
{
    m_title->setText(l.gridSetupTitle());
    m_message->setText(l.gridSetupMessage());
    m_rowsStepper->setLabel(l.gridRows());
    m_colsStepper->setLabel(l.gridCols());
    m_fillHelp->setText(l.gridFillOnCreateHelp());
    m_create->setText(l.gridCreate());
    updateFillText(l);
}

void GridSetup::create()
{
    // m_creating blocks a second start while the first future is pending; without a callback there
    // is nothing to start.
    if (m_creating || !m_createAction)
        return;
    m_creating = true;
    m_create->setEnabled(false);
    // The button comes back when the future finishes, whether the writes succeeded or not.
    m_createAction(m_rows, m_cols, fill()).then(this, [this](QFuture<void>) {
        m_creating = false;
        m_create->setEnabled(true);
    });
}

} // namespace kelvara::ui::grid

/*
 * Builds the settings page's reusable widgets: a section card with a title, an optional subtitle
 * and a help dialog; a hand-painted palette card whose selection fades in and out; a row of
 * exclusive icon segments; the language button with its popup menu; and the fill-factor control
 * that writes to the archive repository. Every widget recomputes its texts in an onLanguageChanged
 * callback, so a language switch updates them in place. The fill-factor control keeps the stored
 * value apart from the value being dragged and shows the dragged one until a write settles.
 */
#include "ui/settings/settings_widgets.h"

#include <algorithm>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "data/archive/fill_factor.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/settings/settings_rules.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/language.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/message_area.h"
#include "ui/theme/palette_table.h"

namespace kelvara::ui::settings {

namespace {

constexpr int kCardPadding = 16;
constexpr int kChoicePadding = 14;
constexpr int kSwatch = 22;
constexpr int kSwatchGap = 6;

// Each palette has its own name; the empty string after the switch covers any value outside the
// three cases.
QString paletteLabel(const l10n::AppLocalizations &l, AppPalette palette)
{
    switch (palette) {
    case AppPalette::scaffale:
        return l.paletteScaffale();
    case AppPalette::mattoncino:
        return l.paletteMattoncino();
    case AppPalette::scatola:
        return l.paletteScatola();
    }
    return QString();
}

QString paletteDescription(const l10n::AppLocalizations &l, AppPalette palette)
{
    switch (palette) {
    case AppPalette::scaffale:
        return l.paletteScaffaleHelp();
    case AppPalette::mattoncino:
        return l.paletteMattoncinoHelp();
    case AppPalette::scatola:
        return l.paletteScatolaHelp();
    }
    return QString();
}

// Linear blend of every channel, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.5 the
// midpoint, so a selection fade of 0.5 draws a border halfway between outline and primary.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

// --- section ---

SettingsSection::SettingsSection(Texts texts, QWidget *parent)
    : Card(parent)
    , m_texts(std::move(texts))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_title = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    header->addWidget(m_title, 1);
    m_help = new QToolButton;
    m_help->setIcon(icon(QStringLiteral("info")));
    m_help->setIconSize({24, 24});
    // Its room is kept without it: every section's title sits as far below the card's edge.
    QSizePolicy keepRoom = m_help->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_help->setSizePolicy(keepRoom);
    m_help->hide();
    header->addWidget(m_help, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    m_subtitle = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    m_subtitle->hide();
    layout->addWidget(m_subtitle);
    layout->addSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(12);
    layout->addLayout(m_rows);
    connect(m_help, &QToolButton::clicked, this, &SettingsSection::showHelp);
    // The texts function runs again on every language change; the subtitle and the help button
    // show only when their texts are non-empty.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        const SectionTexts texts = m_texts(l);
        m_title->setText(texts.title);
        m_subtitle->setText(texts.subtitle);
        m_subtitle->setVisible(!texts.subtitle.isEmpty());
        m_help->setVisible(!texts.help.isEmpty());
        m_help->setToolTip(l.howItWorks());
    });
}

void SettingsSection::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void SettingsSection::showHelp()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // The texts are computed again at click time, so the dialog uses the current language.
    const SectionTexts texts = m_texts(l);
    auto *dialog = new AlertDialog;
    // An empty help title falls back to the section's title.
    dialog->setTitle(texts.helpTitle.isEmpty() ? texts.title : texts.helpTitle);
    dialog->setMessage(helpText(texts.help));
    dialog->addCancelButton(l.closeAction());
    showDialog(this, dialog);
}

// --- palette cards ---

PaletteChoice::PaletteChoice(AppPalette palette, QWidget *parent)
    : QAbstractButton(parent)
    , m_palette(palette)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(kWidth);
    // As high as the tallest card beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Start and end both at 0, the unselected look, until setSelected gives them a target.
    m_selection.setDuration(200);
    m_selection.setStartValue(0.0);
    m_selection.setEndValue(0.0);
    connect(&m_selection, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    onThemeChanged(this, [this](const Theme &) { update(); });
    // The description's wrapped height changes with the language, so the minimum height is
    // recomputed with it to keep every line visible.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_name = paletteLabel(l, m_palette);
        m_description = paletteDescription(l, m_palette);
        setAccessibleName(m_name);
        updateGeometry();
        setMinimumHeight(sizeHint().height());
        update();
    });
}

void PaletteChoice::setSelected(bool selected)
{
    // Setting the same state again leaves a running fade alone.
    if (selected == m_selected)
        return;
    m_selected = selected;
    const double target = selected ? 1.0 : 0.0;
    // A hidden card jumps straight to its end state, so it is not shown mid-fade when it appears.
    if (!isVisible()) {
        m_selection.stop();
        m_selection.setStartValue(target);
        m_selection.setEndValue(target);
        update();
        return;
    }
    m_selection.stop();
    // Starting from the current value makes a reversal mid-fade continue from where it is; without
    // a valid current value it starts from the opposite end.
    m_selection.setStartValue(m_selection.currentValue().isValid() ? m_selection.currentValue() : 1.0 - target);
    m_selection.setEndValue(target);
    m_selection.start();
}

// Height is padding + swatch + 10 + name line + 2 + wrapped description + padding; with 14 and 22
// that is 62 pixels plus the two text heights, wrapped to 220 - 28 = 192 pixels. The 10000-pixel
// box only leaves the height unbounded.
QSize PaletteChoice::sizeHint() const
{
    const Theme &theme = Theme::current();
    const QFontMetrics name(theme.text.font(TextRole::titleSmall));
    const QFontMetrics body(theme.text.font(TextRole::bodySmall));
    const int textWidth = kWidth - 2 * kChoicePadding;
    const int description =
        body.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_description).height();
    return {kWidth, kChoicePadding + kSwatch + 10 + name.height() + 2 + description + kChoicePadding};
}

void PaletteChoice::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A new font or style changes the text metrics, and so the height the card needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setMinimumHeight(sizeHint().height());
}

void PaletteChoice::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const ColorScheme &c = theme.colors;
    // While fading, t follows the animation; otherwise it is 0 or 1 from the selected flag.
    const double t = m_selection.state() == QAbstractAnimation::Running ? m_selection.currentValue().toDouble()
                                                                          : (m_selected ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1 pixel to 2, and the box is inset by half of it so the stroke stays
    // inside the widget.
    const double borderWidth = 1.0 + t;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QColor selectedFill = c.secondaryContainer();
    selectedFill.setAlphaF(0.35f);
    // The fill blends from the low surface towards the secondary container at 35 % opacity.
    QColor fill = mix(c.surfaceContainerLow(), selectedFill, t);
    painter.setPen(QPen(mix(c.outlineVariant(), c.primary(), t), borderWidth));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);
    // Keyboard focus draws a dotted ring 3 pixels inside the border.
    if (hasFocus()) {
        painter.setPen(QPen(c.primary(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }

    // The sample colours and, when selected, the check.
    const auto swatches = paletteSwatches(m_palette);
    // Swatches sit 22 + 6 = 28 pixels apart, each with a faint 15 % black outline.
    double x = kChoicePadding;
    for (const QColor &swatch : swatches) {
        painter.setPen(QPen(QColor(0, 0, 0, qRound(0.15 * 255)), 1));
        painter.setBrush(swatch);
        painter.drawEllipse(QRectF(x + 0.5, kChoicePadding + 0.5, kSwatch - 1, kSwatch - 1));
        x += kSwatch + kSwatchGap;
    }
    // The check fades with the selection, at the right edge and centred on the swatch row: (22 -
    // 20) / 2 = 1 pixel below its top.
    if (t > 0) {
        painter.setOpacity(t);
        const QRect check(width() - kChoicePadding - 20, kChoicePadding + (kSwatch - 20) / 2, 20, 20);
        ui::icon(QStringLiteral("check_circle"), IconForm::filled, c.primary()).paint(&painter, check);
        painter.setOpacity(1);
    }

    const int textWidth = width() - 2 * kChoicePadding;
    // Text starts below the swatches at the same offsets sizeHint uses, so the measured and
    // painted heights agree.
    int y = kChoicePadding + kSwatch + 10;
    QFont nameFont = theme.text.font(TextRole::titleSmall);
    nameFont.setBold(true);
    painter.setFont(nameFont);
    painter.setPen(c.onSurface());
    const QFontMetrics nameMetrics(nameFont);
    // The name stays on one line and is elided on the right when too long.
    painter.drawText(QRect(kChoicePadding, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + 2;
    painter.setFont(theme.text.font(TextRole::bodySmall));
    painter.setPen(c.onSurfaceVariant());
    // The description fills the rest of the card, wrapped.
    painter.drawText(QRect(kChoicePadding, y, textWidth, height() - y), Qt::TextWordWrap, m_description);
}

// --- segmented choice ---

SegmentedChoice::SegmentedChoice(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_group->setExclusive(true);
    // idClicked fires on every click, also on the already checked segment, so chosen can repeat an
    // index.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT chosen(id); });
}

QPushButton *SegmentedChoice::addSegment(const QString &iconName)
{
    auto *segment = new QPushButton;
    styleChip(segment);
    segment->setIcon(icon(iconName));
    segment->setIconSize({18, 18});
    // Each button's id is its index in m_segments, so setSelected, selected and chosen all use the
    // same numbering.
    m_group->addButton(segment, int(m_segments.size()));
    m_segments.append(segment);
    layout()->addWidget(segment);
    return segment;
}

void SegmentedChoice::setSelected(int index)
{
    // An index with no segment leaves the choice unchanged.
    if (QAbstractButton *segment = m_group->button(index))
        segment->setChecked(true);
}

int SegmentedChoice::selected() const
{
    // -1 while no segment is checked.
    return m_group->checkedId();
}

// --- language button ---

LanguageButton::LanguageButton(QWidget *parent)
    : QPushButton(parent)
{
    styleButton(this, ButtonKind::tonal);
    // The chevron at the end of the label.
    setLayoutDirection(Qt::RightToLeft);
    connect(this, &QPushButton::clicked, this, &LanguageButton::toggleMenu);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { refresh(); });
}

void LanguageButton::setChoice(const std::optional<QString> &code)
{
    m_code = code;
    refresh();
}

bool LanguageButton::isMenuOpen() const
{
    return m_menu && m_menu->isVisible();
}

void LanguageButton::refresh()
{
    // Before the button joins a screen it has no texts; it gets them when it does.
    if (!l10n::LocalizationScope::find(this))
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    setText(languageButtonLabel(l, m_code));
    // The chevron points up while the menu is open.
    setIcon(ui::icon(isMenuOpen() ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down")));
}

void LanguageButton::toggleMenu()
{
    if (isMenuOpen()) {
        m_menu->close();
        return;
    }
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // The menu is rebuilt on each open so its checked entry and texts follow the current choice
    // and language.
    delete m_menu;
    m_menu = createMenu(this);
    m_menu->setLayoutDirection(Qt::LeftToRight);
    m_menu->setMinimumWidth(200);
    menuItem(m_menu, QVariant(), QStringLiteral("devices"), l.languageSystem(), false, m_code.has_value(),
             !m_code.has_value());
    menuDivider(m_menu);
    for (const InterfaceLanguage &language : interfaceLanguages()) {
        // With no code set this compares false for every language, so only the system entry is
        // marked current.
        const bool current = m_code == language.code;
        menuItem(m_menu, language.code, QStringLiteral("translate"), language.name, false, !current, current);
    }
    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) {
        const QVariant value = action->data();
        // Only the system entry has no data, and it maps to no code.
        Q_EMIT chosen(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    // aboutToHide fires while the menu is still visible, so the refresh is queued until isMenuOpen
    // returns false and the chevron turns back down.
    connect(m_menu, &QMenu::aboutToHide, this, [this] { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); });
    // The menu opens 4 pixels below the button's lower edge.
    m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    refresh();
}

// --- fill factor ---

FillFactorControl::FillFactorControl(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_label(createLabel(TextRole::bodyLarge, ColorRole::onSurface))
    , m_slider(new QSlider(Qt::Horizontal))
    , m_reset(new QPushButton)
{
    // The flow layout wraps the slider and reset button below the label when the row is narrow.
    auto *layout = new FlowLayout(this, 12, 12);
    m_label->setWordWrap(false);
    layout->addWidget(m_label);
    // 0…28 covers 10 % to 150 %, one slider step per 5 %.
    m_slider->setRange(0, kSliderSteps);
    // Page step 1 makes a click on the track move a single step, which is then written at once.
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(280);
    layout->addWidget(m_slider);
    styleButton(m_reset, ButtonKind::text);
    layout->addWidget(m_reset);

    // A drag shows its value and writes once, when it ends; every other change (keys, the
    // wheel, a click on the track) is a step of its own and writes at once.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        // Every change is kept as the dragged value first, so the label shows it before the write
        // settles.
        m_dragged = fillFactorOfStep(step);
        if (m_slider->isSliderDown())
            refresh();
        else
            write(m_dragged);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // A release without any move leaves nothing to write.
        if (m_dragged)
            write(m_dragged);
    });
    // No value asks the repository to go back to the default.
    connect(m_reset, &QPushButton::clicked, this, [this] { write(std::nullopt); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { refresh(); });
}

void FillFactorControl::setStored(double fillFactor)
{
    m_stored = fillFactor;
    refresh();
}

double FillFactorControl::shownValue() const
{
    return m_dragged.value_or(m_stored);
}

void FillFactorControl::refresh()
{
    // Before the control joins a localised screen there is nothing to show; the language callback
    // refreshes it later.
    if (!l10n::LocalizationScope::find(this))
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const double shown = shownValue();
    const auto labelFor = [&](double value) { return l.fillFactor() + QStringLiteral(": ") + occupancy::formatPercent(this, value); };
    m_label->setText(labelFor(shown));
    // As wide as its longest value, so that the slider beside it does not move with the value.
    const QFontMetrics metrics(m_label->font());
    int widest = 0;
    // Measuring all 29 labels sets the width to the widest, so the label does not resize as the
    // value changes.
    for (int step = 0; step <= kSliderSteps; ++step)
        widest = std::max(widest, metrics.horizontalAdvance(labelFor(fillFactorOfStep(step))));
    m_label->setMinimumWidth(widest + m_label->contentsMargins().left() + m_label->contentsMargins().right());
    m_slider->setToolTip(occupancy::formatPercent(this, shown));
    // During a drag the slider is left to the user; the blocker stops setValue from emitting
    // valueChanged and so starting another write.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(sliderStepOf(shown));
    }
    m_reset->setText(l.fillFactorReset(occupancy::formatPercent(this, archive::defaultFillFactor)));
    // The reset button follows the stored value, not the dragged one.
    m_reset->setVisible(offersFillFactorReset(m_stored));
}

void FillFactorControl::write(std::optional<double> value)
{
    // The repository current at the start receives the write, even if the provider changes before
    // it finishes.
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    refresh();
    // The stored value comes back through the fill-factor provider; the dragged one goes
    // either way, so that a failed write does not leave a value that was never stored.
    const auto settle = [this] {
        m_dragged.reset();
        refresh();
    };
    // settle runs after success through then and after failure through onFailure, so the dragged
    // value is always cleared and the control shows the stored value again.
    onFailure(reportFailure(this, repository->setFillFactor(value), WriteAction::saveFillFactor).then(this, settle),
              this, settle);
}

} // namespace kelvara::ui::settings

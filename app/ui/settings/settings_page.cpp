/*
 * Lays out the settings page as a scrolling column of six sections, each built by its own make
 * function. Each function keeps pointers to the controls that change later. The controls write the
 * preferences store through copyWith, and three providers are read back: preferences reselect the
 * palette, theme mode and language; the catalogue status rewrites the catalogue tile; and the fill
 * factor adds and updates its control. Language handlers fill each section's texts. The catalogue
 * tile is also rebuilt at each language change, because it depends on both the localizations and
 * the status.
 */
#include "ui/settings/settings_page.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "about_links.h"
#include "app_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/actions/catalog_update.h"
#include "ui/routes.h"
#include "ui/settings/settings_rules.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/sync_section.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/theme/palette_table.h"

namespace kelvara::ui {

using namespace settings;

namespace {

// kPadding surrounds the column and the support block. kSectionGap separates the sections.
constexpr int kPadding = 16;
constexpr int kSectionGap = 16;
// The support button keeps the colour of the coffee it asks for, whatever the palette.
constexpr QRgb kSupportYellow = 0xFFFFCF00;

// A label and its control side by side, the control wrapping below on narrow widths.
QWidget *labelledRow(QLabel *label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new FlowLayout(row, 16, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without word wrap, the label keeps its full width, so a narrow row moves the control below
    // instead of squeezing the label.
    label->setWordWrap(false);
    layout->addWidget(label);
    layout->addWidget(control);
    return row;
}

} // namespace

SettingsPage::SettingsPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // The page paints its own background, so nothing behind it shows through.
    setAutoFillBackground(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSectionGap);
    layout->addWidget(makeAppearance());
    layout->addWidget(makeSync());
    layout->addWidget(makeCatalog());
    layout->addWidget(makeImportExport());
    layout->addWidget(makeAdvanced());
    layout->addWidget(makeAbout());
    // The stretch keeps the sections at the top when they are shorter than the viewport.
    layout->addStretch(1);
    m_scroll = setScrollingBody(this, column, kMaxWidth);

    // refreshCatalog is not called here. It returns early without a localization scope, and the
    // language handler runs it once texts are available.
    providers.preferencesProvider().watch(this, [this] { refreshPreferences(); });
    providers.catalogStatusProvider().watch(this, [this] { refreshCatalog(); });
    providers.fillFactorProvider().watch(this, [this] { refreshFillFactor(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { refreshCatalog(); });
    refreshPreferences();
    refreshFillFactor();
}

QLabel *SettingsPage::versionLabel() const
{
    return m_version->titleLabel();
}

QWidget *SettingsPage::makeAppearance()
{
    // Each section gets a function that builds its title and help from the localizations, so it
    // can rebuild them itself.
    auto *section = new SettingsSection([](const l10n::AppLocalizations &l) {
        return SectionTexts{.title = l.appearance(), .subtitle = l.appearanceHelp()};
    });
    // The store is captured by reference in the handlers below, so it has to outlive this page.
    PreferencesStore &store = m_providers.services().preferencesStore();

    auto *palettes = new QWidget;
    auto *flow = new FlowLayout(palettes, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // Cards side by side end level, whatever their descriptions' lines.
    flow->setItemsFillRows(true);
    for (const AppPalette palette : allPalettes()) {
        auto *choice = new PaletteChoice(palette);
        flow->addWidget(choice);
        m_palettes << choice;
        // Stored also when it is the selected one: the file is written again.
        connect(choice, &PaletteChoice::clicked, this, [&store, palette] {
            // Only the palette field changes; copyWith keeps the other preferences.
            store.update(store.value().copyWith({.palette = palette}));
        });
    }
    section->addRow(palettes);

    m_themeMode = new SegmentedChoice;
    // A segment's index is cast straight to ThemeMode here and read back through int(themeMode) in
    // refreshPreferences. So the order of the segments must follow the enum's values in both
    // directions.
    const QList<QPushButton *> modes = {m_themeMode->addSegment(QStringLiteral("brightness_auto")),
                                        m_themeMode->addSegment(QStringLiteral("light_mode")),
                                        m_themeMode->addSegment(QStringLiteral("dark_mode"))};
    connect(m_themeMode, &SegmentedChoice::chosen, this, [&store](int index) {
        store.update(store.value().copyWith({.themeMode = ThemeMode(index)}));
    });
    auto *modeLabel = createLabel(TextRole::bodyLarge, ColorRole::onSurface);
    section->addRow(labelledRow(modeLabel, m_themeMode));

    m_language = new LanguageButton;
    connect(m_language, &LanguageButton::chosen, this, [&store](const std::optional<QString> &code) {
        store.update(store.value().copyWith({.languageCode = LanguageChoice{code}}));
    });
    auto *languageLabel = createLabel(TextRole::bodyLarge, ColorRole::onSurface);
    section->addRow(labelledRow(languageLabel, m_language));

    // The labels and segment buttons are captured by copy, and the handler is tied to the section.
    onLanguageChanged(section, [=](const l10n::AppLocalizations &l) {
        modeLabel->setText(l.themeMode());
        // The system choice reads as the language's: "Same as system".
        modes.at(0)->setText(l.languageSystem());
        modes.at(1)->setText(l.themeModeLight());
        modes.at(2)->setText(l.themeModeDark());
        languageLabel->setText(l.language());
    });
    return section;
}

QWidget *SettingsPage::makeSync()
{
    auto *section = new SettingsSection([](const l10n::AppLocalizations &l) {
        return SectionTexts{.title = l.sync(), .help = {l.syncHelpIntro(), l.syncExplanation(), l.onlineExplanation()}};
    });
    // The sync rows take the providers and keep themselves up to date.
    m_syncActivation = new SyncActivationSettings(m_providers);
    section->addRow(m_syncActivation);
    section->addRow(createDivider(Qt::Horizontal));
    m_syncDestinations = new SyncDestinationRows(m_providers);
    section->addRow(m_syncDestinations);
    return section;
}

QWidget *SettingsPage::makeCatalog()
{
    auto *section = new SettingsSection([](const l10n::AppLocalizations &l) { return SectionTexts{.title = l.catalog()}; });
    m_catalogTitle = new QLabel;
    m_catalogSubtitle = new QLabel;
    m_catalogButton = new QPushButton;
    m_catalogButton->setIcon(icon(QStringLiteral("download")));
    styleButton(m_catalogButton, ButtonKind::tonal);
    connect(m_catalogButton, &QPushButton::clicked, this, [this] { updateCatalog(this, m_providers); });
    m_catalog = new ActionListTile(createSymbol(QStringLiteral("menu_book"), ColorRole::onSurfaceVariant, 24),
                                   m_catalogTitle, m_catalogSubtitle, m_catalogButton);
    // Plain text keeps catalogue names from being read as rich text. Wrapping lets long subtitles
    // grow the tile downwards.
    for (QLabel *label : {m_catalogTitle, m_catalogSubtitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    setTextStyle(m_catalogTitle, TextRole::bodyLarge, ColorRole::onSurface);
    setTextStyle(m_catalogSubtitle, TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    section->addRow(m_catalog);
    return section;
}

QWidget *SettingsPage::makeImportExport()
{
    auto *section = new SettingsSection([](const l10n::AppLocalizations &l) {
        return SectionTexts{.title = l.importExport(), .help = {l.importExportHelp()}};
    });
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_importButton = new QPushButton;
    m_importButton->setIcon(icon(QStringLiteral("download")));
    styleButton(m_importButton, ButtonKind::tonal);
    m_exportButton = new QPushButton;
    m_exportButton->setIcon(icon(QStringLiteral("upload")));
    styleButton(m_exportButton, ButtonKind::outlined);
    flow->addWidget(m_importButton);
    flow->addWidget(m_exportButton);
    section->addRow(row);
    // Lots from the settings page: the inventory first, every lot out.
    connect(m_importButton, &QPushButton::clicked, this, [this] { routes::importFile(this, m_providers); });
    connect(m_exportButton, &QPushButton::clicked, this,
            [this] { routes::exportLots(this, m_providers, std::nullopt); });
    onLanguageChanged(section, [this](const l10n::AppLocalizations &l) {
        m_importButton->setText(l.importFile());
        m_exportButton->setText(l.exportFile());
    });
    return section;
}

QWidget *SettingsPage::makeAdvanced()
{
    m_advanced = new SettingsSection([](const l10n::AppLocalizations &l) {
        return SectionTexts{.title = l.advanced(), .help = {l.fillFactorHelp()}, .helpTitle = l.capacity()};
    });
    return m_advanced;
}

QWidget *SettingsPage::makeAbout()
{
    auto *section = new SettingsSection([](const l10n::AppLocalizations &l) { return SectionTexts{.title = l.about()}; });
    m_version = new ListTile;
    m_version->setLeading(createSymbol(QStringLiteral("info"), ColorRole::onSurfaceVariant, 24));
    // The version title is set once from the app version and is not tied to the language.
    m_version->setTitle(versionTitle(m_providers.services().appVersion()));
    section->addRow(m_version);

    auto *support = new QWidget;
    auto *supportLayout = new QVBoxLayout(support);
    supportLayout->setContentsMargins(kPadding, 0, kPadding, 0);
    supportLayout->setSpacing(8);
    auto *supportTitle = createLabel(TextRole::titleSmall, ColorRole::onSurface);
    QFont bold = supportTitle->font();
    bold.setBold(true);
    supportTitle->setFont(bold);
    auto *supportText = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    m_support = new QPushButton;
    // The icon is black, whatever the palette, to stand out on the fixed yellow.
    m_support->setIcon(icon(QStringLiteral("coffee"), QColor(Qt::black)));
    const QColor yellow = QColor::fromRgba(kSupportYellow);
    // darker(106) and darker(112) divide the yellow's brightness by 1.06 and 1.12, for hover and
    // pressed.
    m_support->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border: none; }"
                                            "QPushButton:hover { background: %2; }"
                                            "QPushButton:pressed { background: %3; }")
                                 .arg(yellow.name(), yellow.darker(106).name(), yellow.darker(112).name()));
    connect(m_support, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(aboutLinks().supportPage); });
    supportLayout->addWidget(supportTitle);
    supportLayout->addWidget(supportText);
    supportLayout->addWidget(m_support, 0, Qt::AlignLeft);
    section->addRow(support);

    m_contact = new ListTile;
    m_contact->setLeading(createSymbol(QStringLiteral("mail"), ColorRole::onSurfaceVariant, 24));
    // The address is shown as it is in every language. Only the title is translated.
    m_contact->setSubtitle(aboutLinks().contactAddress);
    m_contact->setActivatable(true);
    connect(m_contact, &ListTile::activated, this, [] { QDesktopServices::openUrl(aboutLinks().contactUrl()); });
    section->addRow(m_contact);
    section->addRow(createDivider(Qt::Horizontal));

    auto *credits = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    credits->setContentsMargins(kPadding, 0, kPadding, 0);
    section->addRow(credits);

    // The handler captures the widget pointers by copy and this for m_support and m_contact.
    onLanguageChanged(section, [=, this](const l10n::AppLocalizations &l) {
        supportTitle->setText(l.supportTitle());
        supportText->setText(l.supportText());
        m_support->setText(l.supportButton());
        m_contact->setTitle(l.contactTitle());
        credits->setText(creditsText(l));
    });
    return section;
}

void SettingsPage::refreshPreferences()
{
    // current() gives the preferences directly, unlike value() in the other refreshes, which can
    // be null.
    const Preferences &preferences = m_providers.preferencesProvider().current();
    // Only the card whose palette equals the stored one is marked, and every other card is
    // cleared.
    for (PaletteChoice *choice : m_palettes)
        choice->setSelected(choice->palette() == preferences.palette);
    m_themeMode->setSelected(int(preferences.themeMode));
    m_language->setChoice(preferences.languageCode);
}

void SettingsPage::refreshCatalog()
{
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    if (!scope)
        return;
    const catalog::CatalogStatus *status = m_providers.catalogStatusProvider().value();
    const CatalogTile tile = settings::catalogTile(scope->localizations(), scope->locale().languageCode,
                                                   status ? std::optional(*status) : std::nullopt);
    m_catalogTitle->setText(tile.title);
    m_catalogSubtitle->setText(tile.subtitle);
    m_catalogButton->setText(tile.action);
}

void SettingsPage::refreshFillFactor()
{
    const double *stored = m_providers.fillFactorProvider().value();
    // While no factor is stored, the advanced section shows only its title and help.
    if (!stored)
        return;
    // The control is made on the first stored value, and later values only update it.
    if (!m_fillFactor) {
        m_fillFactor = new FillFactorControl(m_providers);
        m_advanced->addRow(m_fillFactor);
    }
    m_fillFactor->setStored(*stored);
}

} // namespace kelvara::ui

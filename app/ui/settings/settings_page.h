#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

class ActionListTile;
class ListTile;

namespace settings {
class FillFactorControl;
class LanguageButton;
class PaletteChoice;
class SegmentedChoice;
class SettingsSection;
class SyncActivationSettings;
class SyncDestinationRows;
} // namespace settings

// The fifth destination of the home page: the look of the interface, the synchronisation, the
// parts catalogue, the import and export of lots, the archive's fill factor and the about block.
// Every control writes at once: appearance to the preferences, the destination to the sync state,
// the fill factor to the archive.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 800;

    explicit SettingsPage(Providers &providers, QWidget *parent = nullptr);

    const QList<settings::PaletteChoice *> &paletteChoices() const { return m_palettes; }
    settings::SegmentedChoice *themeModeChoice() const { return m_themeMode; }
    settings::LanguageButton *languageButton() const { return m_language; }
    settings::SyncActivationSettings *syncActivation() const { return m_syncActivation; }
    settings::SyncDestinationRows *syncDestinations() const { return m_syncDestinations; }
    ActionListTile *catalogTile() const { return m_catalog; }
    QPushButton *catalogButton() const { return m_catalogButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    settings::SettingsSection *advancedSection() const { return m_advanced; }
    // Null until the archive's fill factor is known.
    settings::FillFactorControl *fillFactorControl() const { return m_fillFactor; }
    QLabel *versionLabel() const;
    QPushButton *supportButton() const { return m_support; }
    ListTile *contactTile() const { return m_contact; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QWidget *makeAppearance();
    QWidget *makeSync();
    QWidget *makeCatalog();
    QWidget *makeImportExport();
    QWidget *makeAdvanced();
    QWidget *makeAbout();
    void refreshPreferences();
    void refreshCatalog();
    void refreshFillFactor();

    Providers &m_providers;
    QScrollArea *m_scroll = nullptr;
    QList<settings::PaletteChoice *> m_palettes;
    settings::SegmentedChoice *m_themeMode = nullptr;
    settings::LanguageButton *m_language = nullptr;
    settings::SyncActivationSettings *m_syncActivation = nullptr;
    settings::SyncDestinationRows *m_syncDestinations = nullptr;
    ActionListTile *m_catalog = nullptr;
    QLabel *m_catalogTitle = nullptr;
    QLabel *m_catalogSubtitle = nullptr;
    QPushButton *m_catalogButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    settings::SettingsSection *m_advanced = nullptr;
    settings::FillFactorControl *m_fillFactor = nullptr;
    ListTile *m_version = nullptr;
    QPushButton *m_support = nullptr;
    ListTile *m_contact = nullptr;
};

} // namespace kelvara::ui

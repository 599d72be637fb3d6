#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::sync {
struct SyncState;
}

namespace kelvara::ui {
class ActionListTile;
class ListTile;
struct SyncSight;
} // namespace kelvara::ui

namespace kelvara::ui::settings {

class SegmentedChoice;

// A size for people: bytes, then KB, MB and GB by 1024, with one decimal below 100 from KB on,
// in the language's number format ("1,023 B", "1.5 KB", "150 MB", "2,048 GB").
QString formatBytes(const QString &languageCode, qint64 bytes);
// How much of the bar the used space fills: 0 … 1; 0 without a quota.
double quotaFraction(qint64 usedBytes, qint64 quotaBytes);

// The head of the sync section: without a linked device an invitation to enter a code, else
// the account with its figures (space and uploads only while the destination is the online
// service), "Devices" and "Unlink this device".
class SyncActivationSettings : public QWidget
{
    Q_OBJECT
public:
    explicit SyncActivationSettings(Providers &providers, QWidget *parent = nullptr);

    ListTile *headTile() const { return m_head; }
    QPushButton *enterCodeButton() const { return m_enterCode; }
    // Says that the device must be linked again at the service's new address.
    QLabel *linkAgainLabel() const { return m_linkAgain; }
    // The used space; hidden without it.
    QWidget *quotaBar() const { return m_bar; }
    QLabel *figuresLabel() const { return m_figures; }
    // When the figures shown were fetched, while the last request for them failed; else hidden.
    QLabel *figuresAgeLabel() const { return m_figuresAge; }
    QPushButton *devicesButton() const { return m_devices; }
    QPushButton *unlinkButton() const { return m_unlink; }

private:
    void refresh();
    void unlink();

    Providers &m_providers;
    ListTile *m_head;
    QLabel *m_linkAgain;
    QPushButton *m_enterCode;
    QWidget *m_details;
    QWidget *m_bar;
    QLabel *m_figures;
    QLabel *m_figuresAge;
    QWidget *m_actions;
    QPushButton *m_devices;
    QPushButton *m_unlink;
};

// The row of a sync destination: its symbol, its title and subtitle in plain text and its
// button, drawn again with the sync state, each sync run and the language.
class SyncDestinationTile : public QWidget
{
    Q_OBJECT
public:
    ActionListTile *tile() const { return m_tile; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // The last run's failure below the row; hidden without one.
    QLabel *failureLabel() const { return m_failure; }

protected:
    // Takes over `button`; `symbol` shows until the row is first drawn.
    SyncDestinationTile(Providers &providers, const QString &symbol, QPushButton *button, QWidget *parent);
    // Draws the row now and on every change after; the last call of each constructor.
    void follow();
    void showEvent(QShowEvent *event) override;

    Providers &m_providers;
    QVBoxLayout *m_column;
    ActionListTile *m_tile;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_failure;
    QPushButton *m_button;

private:
    // The texts that change only with the language.
    virtual void retranslate(const l10n::AppLocalizations &l) = 0;
    // `sight.failed`: the last run failed (its failure shows below the row).
    virtual void draw(const l10n::AppLocalizations &l, const sync::SyncState &state, const SyncSight &sight) = 0;
    void refresh();
};

// The row of the online destination: its last sync, its pending changes and its sync button.
class OnlineDestinationTile : public SyncDestinationTile
{
    Q_OBJECT
public:
    explicit OnlineDestinationTile(Providers &providers, QWidget *parent = nullptr);

    QPushButton *syncButton() const { return m_button; }

private:
    void retranslate(const l10n::AppLocalizations &l) override;
    void draw(const l10n::AppLocalizations &l, const sync::SyncState &state, const SyncSight &sight) override;
};

// The row of the folder destination: the folder (or none yet), its last sync and its button
// (sync, or choose a folder), with "Change folder" below once one is chosen.
class FolderDestinationTile : public SyncDestinationTile
{
    Q_OBJECT
public:
    explicit FolderDestinationTile(Providers &providers, QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_button; }
    QPushButton *changeFolderButton() const { return m_change; }

private:
    void retranslate(const l10n::AppLocalizations &l) override;
    void draw(const l10n::AppLocalizations &l, const sync::SyncState &state, const SyncSight &sight) override;

    QPushButton *m_change;
};

// The sync section's rows below its head: the destination choice and the tile of the chosen
// destination.
class SyncDestinationRows : public QWidget
{
    Q_OBJECT
public:
    explicit SyncDestinationRows(Providers &providers, QWidget *parent = nullptr);

    SegmentedChoice *destinationChoice() const { return m_choice; }
    OnlineDestinationTile *onlineTile() const { return m_online; }
    FolderDestinationTile *folderTile() const { return m_folder; }

private:
    void refresh();

    Providers &m_providers;
    SegmentedChoice *m_choice;
    OnlineDestinationTile *m_online;
    FolderDestinationTile *m_folder;
};

} // namespace kelvara::ui::settings

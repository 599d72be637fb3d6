#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include "sync/sync_state.h"
#include "ui/actions/sync_status.h"
#include "ui/theme/theme_widgets.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::overview {

// From this width on the sync card takes its wide form.
inline constexpr int kSyncCardWideFrom = 560;

bool syncCardWide(int width);
// The card's title, the same in both forms: "Link this device again", "Sync not set up", "Sync
// failed", "Changes to sync", "Ready to sync", "Changes in the cloud folder" or "Everything synced".
QString syncCardTitle(const l10n::AppLocalizations &l, SyncStanding standing);
// The wide form's status line: without a destination, that the device must be linked again at
// `linkAgainAt` when that is given, else "The archive is only on this device."; with one, "Never
// synced" or "Last sync: …", after "Kelvara Online · " for the online service.
QString wideSyncStatus(const l10n::AppLocalizations &l, const QString &languageCode, const sync::SyncState &state,
                       const QString &linkAgainAt = QString());
// The compact form's: the same without a destination, else the destination, " · " and "Never
// synced", the time alone for a sync `now`'s day, else the date and time.
QString compactSyncStatus(const l10n::AppLocalizations &l, const QString &languageCode, const sync::SyncState &state,
                          const QDateTime &now, const QString &linkAgainAt = QString());

// The overview's card of the synchronisation: where it stands (the sync folder's descriptor is
// read again whenever the card is shown), when the last sync was, the last run's failure until a
// run succeeds, the settings and a sync button (a turning ring while any sync runs). Wide from 560, else one compact row that opens the settings when pressed anywhere
// but on its button; it shows the failure in place of the status line. Tinted while changes wait.
class SyncCard : public Card
{
    Q_OBJECT
public:
    SyncCard(Providers &providers, std::function<void()> onOpenSettings, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    QLabel *titleLabel() const;
    QLabel *statusLabel() const;
    // The failure of the last run in the wide form; hidden without one.
    QLabel *failureLabel() const { return m_wideFailure; }
    // The sync button of the form shown now.
    QAbstractButton *syncButton() const;
    QToolButton *settingsButton() const { return m_gear; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void setWide(bool wide);
    void startSync();

    Providers &m_providers;
    std::function<void()> m_onOpenSettings;
    bool m_wide = true;
    QWidget *m_wideRow;
    QWidget *m_badge;
    QLabel *m_wideTitle;
    QLabel *m_wideStatus;
    QLabel *m_wideFailure;
    QToolButton *m_gear;
    QPushButton *m_wideSync;
    QWidget *m_compactRow;
    QWidget *m_compactIcon;
    QLabel *m_compactTitle;
    QLabel *m_compactStatus;
    QPushButton *m_compactSync;
};

} // namespace kelvara::ui::overview

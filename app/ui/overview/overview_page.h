#pragma once

#include <functional>

#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

class Card;
class FailedReads;
class ReadFailureCard;
class WantedListCard;

namespace overview {
class StatGrid;
class SyncCard;
class TopColorsCard;
class TopLocationsCard;
} // namespace overview

// The first destination of the home page: a dashboard of the archive. From the top: the prompt
// to download the catalogue while there is none, the total pieces and five counts, the pieces
// without a place, the wanted list, and the colours and places with the most pieces. Every part
// follows its providers and keeps its last value while they load again; a part without a
// value yet is left out or empty. A read of the archive that failed is said above them all,
// with Retry, and read again by itself (FailedReads).
class OverviewPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1100;

    // `onOpenSettings` switches the home page to its settings destination.
    OverviewPage(Providers &providers, std::function<void()> onOpenSettings, QWidget *parent = nullptr);

    // Says what could not be read, while something could not.
    ReadFailureCard *failureCard() const { return m_failure; }
    QWidget *catalogPrompt() const { return m_catalogPrompt; }
    QPushButton *catalogDownloadButton() const { return m_download; }
    QWidget *totals() const { return m_totals; }
    QLabel *totalValue() const { return m_totalValue; }
    overview::StatGrid *statGrid() const { return m_statGrid; }
    Card *unplacedCard() const { return m_unplaced; }
    QLabel *unplacedTitle() const { return m_unplacedTitle; }
    QPushButton *placementButton() const { return m_placement; }
    WantedListCard *wantedCard() const { return m_wanted; }
    overview::SyncCard *syncCard() const { return m_syncCard; }
    overview::TopColorsCard *topColorsCard() const { return m_topColors; }
    overview::TopLocationsCard *topLocationsCard() const { return m_topLocations; }
    // Whether the two top cards stand side by side now.
    bool topCardsSideBySide() const;
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    // The totals are shown for the first time.
    void contentReady();

private:
    QWidget *makeCatalogPrompt();
    QWidget *makeTotals();
    QWidget *makeUnplacedCard();
    void refreshCatalogPrompt();
    void refreshStats();
    void refreshWanted();

    Providers &m_providers;
    std::function<void()> m_onOpenSettings;
    QScrollArea *m_scroll = nullptr;
    FailedReads *m_reads = nullptr;
    ReadFailureCard *m_failure = nullptr;
    QWidget *m_catalogPrompt = nullptr;
    QPushButton *m_download = nullptr;
    QWidget *m_totals = nullptr;
    QLabel *m_totalValue = nullptr;
    QLabel *m_totalLabel = nullptr;
    overview::StatGrid *m_statGrid = nullptr;
    Card *m_unplaced = nullptr;
    QLabel *m_unplacedTitle = nullptr;
    QPushButton *m_placement = nullptr;
    WantedListCard *m_wanted = nullptr;
    overview::SyncCard *m_syncCard = nullptr;
    QWidget *m_topCards = nullptr;
    overview::TopColorsCard *m_topColors = nullptr;
    overview::TopLocationsCard *m_topLocations = nullptr;
    bool m_contentShown = false;
};

} // namespace kelvara::ui

#pragma once

#include <functional>

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include "data/catalog/catalog_repository.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class EmptyState;
class ListTile;
class WantedListCard;
} // namespace kelvara::ui

namespace kelvara::ui::sets {

// The set search the page asks with the whole text of its field.
using SetSearch = std::function<QFuture<QList<catalog::SetInfo>>(const QString &text)>;

// The sets destination: the wanted-list card, a field that searches the catalogue's sets at every
// change of its text, and the sets found; a tap opens a set's detail page on top. Without sets in
// the catalogue it offers to download or update the catalogue instead. Only the answer of the
// newest search is shown, whatever order the answers come in.
class SetsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SetsPage(Providers &providers, QWidget *parent = nullptr);

    // Replaces the catalogue's search (tests hold answers back with it).
    void setSetSearch(SetSearch search);

    // The state, for tests, screens and benchmarks.
    QWidget *searchView() const { return m_searchView; }
    // The search view, or the panel that offers the catalogue.
    QWidget *currentView() const;
    EmptyState *catalogState() const { return m_catalogState; }
    QPushButton *catalogButton() const { return m_catalogButton; }
    WantedListCard *wantedCard() const { return m_wantedCard; }
    QLineEdit *searchField() const { return m_field; }
    // Below the field: the start, progress, the error, "No results" or the list.
    QWidget *currentResults() const;
    EmptyState *startState() const { return m_start; }
    EmptyState *noResultsState() const { return m_noResults; }
    QWidget *loadingView() const { return m_loading; }
    QLabel *errorLabel() const { return m_error; }
    QWidget *resultsView() const;
    // The sets listed, one tile each, in the answer's order.
    const QList<catalog::SetInfo> &results() const { return m_results; }
    QList<ListTile *> tiles() const;
    // Whether the search of the text as it is now has answered (or failed).
    bool isAnswered() const { return m_answered == m_generation; }

Q_SIGNALS:
    // The result area changed to show the state of the newest search.
    void resultsShown();

private:
    void search(const QString &text);
    void answer(int generation, const QList<catalog::SetInfo> &results);
    void fail(int generation, const QString &message);
    void refreshContent();
    void showResults();
    void fillList();

    Providers &m_providers;
    SetSearch m_search;
    QString m_query;
    QList<catalog::SetInfo> m_results;
    int m_generation = 0;
    // The newest search that has answered, and whether it failed.
    int m_answered = 0;
    bool m_failed = false;

    QStackedWidget *m_views;
    QWidget *m_searchView;
    EmptyState *m_catalogState;
    QPushButton *m_catalogButton;
    WantedListCard *m_wantedCard;
    QLineEdit *m_field;
    QStackedWidget *m_resultsStack;
    EmptyState *m_start;
    EmptyState *m_noResults;
    QWidget *m_loading;
    QLabel *m_error;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    // Tiles are kept and filled anew for the next answer; those beyond it are hidden.
    QList<ListTile *> m_tiles;
    QList<QWidget *> m_dividers;
};

} // namespace kelvara::ui::sets

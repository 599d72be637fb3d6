#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "data/catalog/part_search.h"
#include "ui/quick_add/quick_add_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ChipStrip;
class InputField;
class ListTile;
class PartImage;
} // namespace kelvara::ui

namespace kelvara::ui::quick_add {

class ResultList;

// The part search the finder asks: a text as typed and the categories to narrow it to.
using PartSearch =
    std::function<QFuture<QList<catalog::PartSearchResult>>(const QString &text, const QList<int> &categoryIds)>;

// Section 1 of the quick-add panel, finding the part: the search field with its photo buttons,
// the family and category chips, and the results; once a part is chosen, its card instead.
// Typing searches 150 ms after the last key; a chip searches at once. Only the answer of the last
// search started is shown, so a slow answer for an older text never replaces a newer one.
class PartFinder : public QWidget
{
    Q_OBJECT
public:
    explicit PartFinder(Providers &providers, QWidget *parent = nullptr);

    // Replaces the catalogue's search (tests hold answers back with it).
    void setPartSearch(PartSearch search);

    // Shows the card of `part` (its picture in `colorId` once one is chosen) instead of the search.
    void showChosen(const catalog::PartSearchResult &part, std::optional<int> colorId);
    // Back to the search: no results, an empty field, the focus in it when `focusSearch`; with a
    // family or category chosen, its parts are listed again at once.
    void clearChosen(bool focusSearch);

    // Searches now with the field's text and the chosen type, dropping a pending debounce.
    void runSearch();
    // Chooses a family and category (none: all) and searches at once.
    void setFilter(const TypeFilter &filter);

    const TypeFilter &filter() const { return m_filter; }
    // The answer of the last search that completed.
    const QList<catalog::PartSearchResult> &results() const { return m_results; }
    bool hasQuery() const;
    bool isSearchPending() const { return m_debounce.isActive(); }

    // The controls, for tests, screens and the panel.
    QLineEdit *searchEdit() const { return m_edit; }
    QToolButton *cameraButton() const { return m_camera; }
    QToolButton *burstButton() const { return m_burst; }
    ChipStrip *familyStrip() const { return m_familyStrip; }
    // Null while no family with several categories is chosen.
    ChipStrip *categoryStrip() const { return m_categoryStrip; }
    ResultList *resultList() const { return m_list; }
    QLabel *noResultsLabel() const { return m_noResults; }
    QLabel *browseHint() const { return m_browseHint; }
    QWidget *chosenCard() const { return m_card; }
    QPushButton *changeButton() const { return m_change; }

Q_SIGNALS:
    // The user chose a result (a tap, or Enter on the field).
    void partChosen(const catalog::PartSearchResult &result);
    // "Change" on the chosen part's card.
    void changeRequested();
    // The photo buttons behind the field: one photo, or many in a row.
    void recognizeRequested();
    void batchRequested();
    // A search's answer is shown (also an empty one).
    void resultsChanged();

private:
    void onSubmitted();
    // `ofQuery`: the search asked for something (a text or categories).
    void applyAnswer(int generation, const QList<catalog::PartSearchResult> &results, bool ofQuery);
    void failSearch(int generation, const QString &message);
    void refreshResults();
    // Which of the list, "No results" and the hint shows, for the text as it is now.
    void refreshVisibility();
    void refreshTypeFilter();
    QWidget *buildSearch();
    QWidget *buildCard();

    Providers &m_providers;
    // The texts of the window's language; null until the finder is in a window.
    const l10n::AppLocalizations *m_texts = nullptr;
    PartSearch m_search;
    QTimer m_debounce;
    int m_generation = 0;
    // The last search whose answer arrived, and the search whose first hit Enter takes on arrival.
    int m_answered = 0;
    std::optional<int> m_chooseFirstOf;
    bool m_failed = false;
    // The results shown answer a search for something (else "No results" would be premature).
    bool m_resultsAnswerQuery = false;
    QList<catalog::PartSearchResult> m_results;
    TypeFilter m_filter;
    // The families the strip shows, and whether it is built for them.
    QList<catalog::PartFamily> m_families;
    std::optional<QString> m_categoryStripFamily;

    QWidget *m_searchBlock;
    InputField *m_field;
    QLineEdit *m_edit;
    QToolButton *m_camera;
    QToolButton *m_burst;
    QWidget *m_familyBox;
    ChipStrip *m_familyStrip;
    QWidget *m_categoryBox;
    QVBoxLayout *m_categoryLayout;
    QLabel *m_categoryHeading;
    ChipStrip *m_categoryStrip = nullptr;
    ResultList *m_list;
    QLabel *m_noResults;
    QLabel *m_browseHint;
    QWidget *m_card;
    PartImage *m_cardImage;
    ListTile *m_cardTile;
    QPushButton *m_change;
};

// The results of a search, in their order (repeats included), inside at most 320 of height,
// scrolling; a row is made only when it comes into view, and kept for the next results. A tap
// on a row chooses its result.
class ResultList : public QWidget
{
    Q_OBJECT
public:
    explicit ResultList(QWidget *parent = nullptr);

    void setResults(const QList<catalog::PartSearchResult> &results);
    int count() const { return int(m_results.size()); }
    // The row of `index`, made and scrolled into view.
    ListTile *rowAt(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(const catalog::PartSearchResult &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeVisibleRows();
    ListTile *makeRow(int index);
    int rowHeight() const;

    QList<catalog::PartSearchResult> m_results;
    QList<ListTile *> m_rows;
    QScrollArea *m_scroll;
    QWidget *m_content;
};

} // namespace kelvara::ui::quick_add

#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include "ui/where_is/where_is_groups.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class EmptyState;
class FailedReads;
class PageStates;
class TopBar;
}

namespace kelvara::ui::where_is {

class PartCard;

// "Where is it?": every lot of every part whose words match the search, one card per part, one
// row per lot; a tap on a lot with a place opens that place. The field also reads a label: when
// its text becomes a label address, the field is cleared and the label's place opens. The
// results follow the rows and the tree as they change.
class WhereIsPage : public QWidget
{
    Q_OBJECT
public:
    // `query` is the field's first text; an empty one puts the keyboard focus in the field.
    WhereIsPage(Providers &providers, const QString &query = QString(), QWidget *parent = nullptr);

    // The state, for tests and screens.
    QLineEdit *searchField() const { return m_search; }
    QToolButton *cameraButton() const { return m_camera; }
    QList<PartCard *> cards() const { return m_cards; }
    // The groups of the text as it is now; the cards show the first of them.
    const QList<PartGroup> &groups() const { return m_groups; }
    // The result area now: loading, failed, the empty states or the results.
    QWidget *currentResults() const;
    EmptyState *startState() const { return m_start; }
    EmptyState *noResultsState() const { return m_noResults; }
    QWidget *resultsView() const;
    QLabel *errorLabel() const;
    // Under the failure: reads the rows again.
    QPushButton *retryButton() const;
    TopBar *topBar() const { return m_topBar; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(const QString &text);
    void onSubmitted();
    void setFieldText(const QString &text);
    void openLabel(const QString &placeId);
    void scheduleResults();
    void showResults();
    // Adds cards until the list reaches past the visible part by a screen, or the groups end.
    void addCards();
    void searchFromPhoto();

    Providers &m_providers;
    bool m_focusField;
    bool m_firstShow = true;
    bool m_resultsScheduled = false;
    // The field's text before the user's next edit, to tell a typed character from a paste.
    QString m_lastText;
    // A label was read and no other key has come since: blanks a scanner sends after its code
    // are ignored.
    bool m_afterLabel = false;
    QList<PartGroup> m_groups;

    TopBar *m_topBar;
    QLineEdit *m_search;
    QToolButton *m_camera;
    PageStates *m_results;
    FailedReads *m_reads;
    EmptyState *m_start;
    EmptyState *m_noResults;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cardList;
    QList<PartCard *> m_cards;
};

// Opens the place of a scanned label: its inventory, on top of the page `context` is in, once
// the tree is there; a place id that matches no place shows that for 4 s. Returns at once;
// nothing happens when `context` goes first.
void openLabelLocation(QWidget *context, Providers &providers, const QString &placeId);

// The camera button of the home page's bar: the part of a photo, then a new where-is search for
// its number, on top. The future ends when that page is left, or at once when no part came.
QFuture<void> findPartFromPhoto(QWidget *context, Providers &providers);

} // namespace kelvara::ui::where_is

#pragma once

#include <functional>

#include <QStackedWidget>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// What a list shows in place of its summary while selection mode lasts, a row that wraps: close,
// "n selected", "Select all", the list's own action as a tonal button ("Move to…" for lots,
// "Received…" for the wanted list), export and delete. The last three are off while nothing is
// selected.
class SelectionBar : public QWidget
{
    Q_OBJECT
public:
    using ActionText = std::function<QString(const l10n::AppLocalizations &)>;
    using CountText = std::function<QString(const l10n::AppLocalizations &, qint64)>;

    // `actionIcon` and `actionText`: the symbol and the label of the list's own action;
    // `countText`: how many are selected, in the words of the list's rows (lots, wanted-list
    // rows: "selected" agrees with either).
    SelectionBar(const QString &actionIcon, ActionText actionText, CountText countText, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // Off while a bulk action runs, so that it is not started twice.
    void setActionsEnabled(bool enabled);

    QToolButton *closeButton() const { return m_close; }
    QLabel *countLabel() const { return m_countLabel; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *actionButton() const { return m_action; }
    QToolButton *exportButton() const { return m_export; }
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void closeRequested();
    void selectAllRequested();
    void actionRequested();
    void exportRequested();
    void deleteRequested();

private:
    void refresh();

    // The texts of the window's language; null until the bar is in a window.
    const l10n::AppLocalizations *m_texts = nullptr;
    int m_count = 0;
    bool m_actionsEnabled = true;
    QToolButton *m_close;
    QLabel *m_countLabel;
    QPushButton *m_selectAll;
    ActionText m_actionText;
    CountText m_countText;
    QPushButton *m_action;
    QToolButton *m_export;
    QToolButton *m_delete;
};

// The line above a list's rows: its summary, or in selection mode the selection bar in its place.
// It keeps the height of the taller of the two at its width, so that the rows below stay where
// they are when the mode starts or ends.
class SelectionHeader : public QStackedWidget
{
    Q_OBJECT
public:
    SelectionHeader(QWidget *summary, SelectionBar *bar, QWidget *parent = nullptr);

    void setSelecting(bool selecting);
};

} // namespace kelvara::ui

#pragma once

#include <optional>

#include <QList>
#include <QSet>

#include "data/archive/location_tree.h"
#include "ui/inventory/inventory_rules.h"
#include "ui/shared/alert_dialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace kelvara::ui {
class ListTile;
}

namespace kelvara::ui::inventory {

// Ticks any of its options (categories, colours): a search field over the list when there are
// more than 10, each option with its lots and a tick box. "Clear filters" answers no values,
// Apply the ticked ones (also those the search hides), Cancel and a click outside nothing.
class MultiPickDialog : public AlertDialog
{
    Q_OBJECT
public:
    MultiPickDialog(const QString &title, const QList<PickOption> &options, const QSet<int> &selected,
                    QWidget *parent = nullptr);

    // The values a closed dialog answered; none when it was cancelled.
    static std::optional<QSet<int>> valuesOf(const QVariant &answer);

    const QSet<int> &selected() const { return m_selected; }
    // Null without a search.
    QLineEdit *searchEdit() const { return m_search; }
    QList<ListTile *> rows() const { return m_rows; }
    QCheckBox *tickOf(int value) const;
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *applyButton() const { return m_apply; }

private:
    void filterRows(const QString &search);

    QList<PickOption> m_options;
    QSet<int> m_selected;
    QLineEdit *m_search = nullptr;
    QList<ListTile *> m_rows;
    QList<QCheckBox *> m_ticks;
    QPushButton *m_clear;
    QPushButton *m_apply;
};

// "Location": "No location", then every place of the tree depth first, indented by level with
// its kind's symbol. Answers the chosen place filter; nothing when dismissed.
class PlacePickDialog : public AlertDialog
{
    Q_OBJECT
public:
    explicit PlacePickDialog(const archive::LocationTree &tree, QWidget *parent = nullptr);

    static std::optional<PlaceFilter> choiceOf(const QVariant &answer);

    ListTile *noPlaceRow() const { return m_noPlace; }
    QListWidget *places() const { return m_places; }

private:
    ListTile *m_noPlace;
    QListWidget *m_places;
};

} // namespace kelvara::ui::inventory

Q_DECLARE_METATYPE(kelvara::ui::inventory::PlaceFilter)

#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QString>

#include "data/archive/location_tree.h"
#include "data/archive/placement_planner.h"
#include "ui/shared/alert_dialog.h"

class QPushButton;
class QVBoxLayout;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ListTile;
class LocationDropdown;
} // namespace kelvara::ui

namespace kelvara::ui::placement {

// What the user chose for a lot: a place, or none to leave it without one; automatic: follow
// the suggestion again (the place is then none).
struct PlacementChoice
{
    std::optional<QString> place;
    bool automatic = false;

    bool operator==(const PlacementChoice &) const = default;
};

// "Where does … go?": the suggested places (or, for a lot the user has pinned, the way back to
// the suggestion), any other place of the tree through the place chooser, or no place. Cancel,
// a click outside and Escape answer nothing.
class PlacementChoiceDialog : public AlertDialog
{
    Q_OBJECT
public:
    PlacementChoiceDialog(const l10n::AppLocalizations &l, const QString &languageCode,
                          const archive::Placement &placement, const QString &displayName,
                          const archive::LocationTree &tree, QWidget *parent = nullptr);

    // The rows in order: the options or the way back to the suggestion, "Another location…",
    // "Leave without a location".
    QList<ListTile *> rows() const { return m_rows; }
    LocationDropdown *chooser() const { return m_chooser; }
    QPushButton *moveButton() const { return m_move; }

    // The answer of a closed dialog; none when it was dismissed.
    static std::optional<PlacementChoice> choiceOf(const QVariant &answer);

private:
    ListTile *addRow(QVBoxLayout *layout, const QString &iconName, ColorRole iconColor, const QString &title,
                     const QString &subtitle = {});
    void answer(const PlacementChoice &choice);
    void showChooser();

    archive::Placement m_placement;
    archive::LocationTree m_tree;
    QList<ListTile *> m_rows;
    QWidget *m_chooserBox = nullptr;
    LocationDropdown *m_chooser = nullptr;
    QPushButton *m_move;
    std::optional<QString> m_chosen;
};

// Opens the dialog for the placement in the window of `context`; cancelled when `context` has
// gone before the answer.
QFuture<std::optional<PlacementChoice>> choosePlacement(QWidget *context, const archive::Placement &placement,
                                                        const QString &displayName, const archive::LocationTree &tree);

} // namespace kelvara::ui::placement

Q_DECLARE_METATYPE(kelvara::ui::placement::PlacementChoice)

#pragma once

#include <optional>

#include <QFuture>
#include <QSet>
#include <QString>

#include "data/archive/location_tree.h"
#include "ui/shared/alert_dialog.h"

class QLabel;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class LocationDropdown;
}

// Moving and deleting the selected lots of a list together.
namespace kelvara::ui::lots {

// Where the selected lots go: a place, or none to leave them without one.
struct MoveDestination
{
    std::optional<QString> placeId;
};

// "Move n lots": the place chooser and what happens to equal lots. It starts on `start`, the
// place the lots share; without one nothing is chosen and Move waits until the user chooses a
// place or "No location". Move answers the chosen place (none too: the lots are then unplaced);
// Cancel, a click outside and Escape answer nothing.
class MoveLotsDialog : public AlertDialog
{
    Q_OBJECT
public:
    MoveLotsDialog(const archive::LocationTree &tree, int lots, const std::optional<QString> &start,
                   QWidget *parent = nullptr);

    LocationDropdown *chooser() const { return m_chooser; }
    QLabel *helpLabel() const { return m_help; }
    QPushButton *moveButton() const { return m_move; }

    // The answer of a closed dialog; none when it was dismissed.
    static std::optional<MoveDestination> destinationOf(const QVariant &answer);

private:
    LocationDropdown *m_chooser;
    QLabel *m_help;
    QPushButton *m_move;
};

// Asks where the lots `ids` go; then reads the lots as they are now (waiting for them while
// they load), asks the capacity check with minus each lot at its place and plus it at the
// destination, and moves them all (also those a search hides; ids of lots gone meanwhile are
// ignored) in one undoable change. True once written; false when the user cancelled, the check
// refused or the write failed (its error shown for 4 s). Cancelled when `context` goes first.
QFuture<bool> moveSelectedLots(QWidget *context, Providers &providers, const QSet<QString> &ids);

// "Delete n lots?"; on yes deletes the lots `ids` in one undoable change, without a capacity
// check. True once written; false on no or a failed write (its error shown).
QFuture<bool> deleteSelectedLots(QWidget *context, Providers &providers, const QSet<QString> &ids);

} // namespace kelvara::ui::lots

Q_DECLARE_METATYPE(kelvara::ui::lots::MoveDestination)

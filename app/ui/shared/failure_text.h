#pragma once

#include <exception>
#include <optional>

#include <QString>

namespace kelvara {
class Providers;
}
namespace kelvara::archive {
class QuantityLimitError;
}
namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// A writing action of the screens, as the words of a refused write name it: what it does and,
// for an action on several things, on how many.
struct WriteAction
{
    enum Kind {
        addPieces,
        addToWanted,
        partOut,
        receiveWanted,
        importFile,
        editLot,
        moveLots,
        placeLots,
        deleteLots,
        editWanted,
        deleteWanted,
        addLocation,
        addLocations,
        editLocation,
        moveLocation,
        deleteLocation,
        editGrid,
        saveFillFactor,
        undo,
        redo,
    };

    // An action on one thing is named by its kind alone.
    WriteAction(Kind kind, qint64 count = 1)
        : kind(kind)
        , count(count)
    {
    }
    // An addition (pieces added, a part-out, an import, received pieces, the wanted list) whose
    // refusal past the most a lot or wanted-list row holds names that lot or row as the views
    // do, from the catalogue and the places of `names`.
    WriteAction(Kind kind, Providers &names)
        : kind(kind)
        , count(1)
        , names(&names)
    {
    }

    Kind kind;
    qint64 count;
    Providers *names = nullptr;
};

// What `action` did not do, as the start of a sentence ("The lots were not moved").
QString notDoneText(const l10n::AppLocalizations &l, const WriteAction &action);

// How the views name the lot or wanted-list row that an addition would have taken past the most
// it holds.
struct OverfilledNames
{
    QString part;  // the part's name, or its number when the catalogue lacks it
    QString color; // the colour's name, or "#" and its id when the catalogue lacks it
    // The lot's place path (empty when the places do not hold it); none for a lot without a place
    // and for a wanted-list row.
    std::optional<QString> place;
};
// The names of the refused addition's lot or row as far as its numbers give them: the part
// number, "#" and the colour id, an empty path for a place.
OverfilledNames namesByNumber(const archive::QuantityLimitError &refused);
// The words of an addition refused past the most a lot or wanted-list row holds: which one, by
// `names`, the total it would have held, the most and what was not done.
QString quantityLimitText(const l10n::AppLocalizations &l, const WriteAction &action,
                          const archive::QuantityLimitError &refused, const OverfilledNames &names);

// The words of a failed write: when another program held the archive, what was not done and
// why, so that the user knows nothing changed and may try again; when an addition would have
// taken a lot or wanted-list row past the most it holds, quantityLimitText with the names by
// number (the message area names them from the catalogue and the places); otherwise failureText.
QString writeFailureText(const l10n::AppLocalizations &l, const WriteAction &action, const std::exception &failure);

// The words of a read of the data a screen shows that failed: when another program held the
// archive, that the data could not be read and why, so that the user knows it may be read again;
// otherwise failureData.
QString readFailureText(const l10n::AppLocalizations &l, const std::exception_ptr &failure);

// The words in which a screen tells a failure that has none of its own: a text of the message
// catalogue by the kind of failure (a database, a file, anything else). The failure's own text is
// a diagnostic for the debug log, never shown: it may be Italian, English or the system's.
QString failureText(const l10n::AppLocalizations &l, const std::exception &failure);
// The same for a failure caught as it came (what is no exception is unexpected).
QString failureText(const l10n::AppLocalizations &l, const std::exception_ptr &failure);

// Writes the failure's own text to the debug log, after `what` (what was being done, in Italian).
void logFailure(const char *what, const std::exception &failure);
// The same for a failure caught as it came; one that is no exception has no text to log.
void logFailure(const char *what, const std::exception_ptr &failure);

} // namespace kelvara::ui

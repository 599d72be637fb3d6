#pragma once

#include <exception>

#include <QString>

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

    Kind kind;
    qint64 count;
};

// What `action` did not do, as the start of a sentence ("The lots were not moved").
QString notDoneText(const l10n::AppLocalizations &l, const WriteAction &action);
// The words of a failed write: when another program held the archive, what was not done and
// why, so that the user knows nothing changed and may try again; when an addition would have
// taken a lot or wanted-list row past the most it holds, that total, the most and what was not
// done; otherwise failureText.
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

/*
 * Turns failures into the words a screen shows and writes a failure's own text to the debug log.
 * The message catalogue text is chosen by the failure's dynamic type. writeFailureText checks for
 * a quantity refusal first, then for a busy archive, and otherwise falls back to failureText.
 * readFailureText only tells a kept-out read apart from any other failure. The exception_ptr
 * overloads rethrow what was caught, so that the std::exception overloads choose the words.
 */
#include "ui/shared/failure_text.h"

#include <QDebug>
#include <QDir>

#include "data/archive/quantity_limit.h"
#include "data/db/connection.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "provider.h"
#include "read_models.h"

namespace kelvara::ui {

// The casts are tried in order, so a type that derives from more than one of these gets the first
// text that matches.
QString failureText(const l10n::AppLocalizations &l, const std::exception &failure)
{
    // A provider's failure is a query's: the data could not be read.
    if (dynamic_cast<const db::DatabaseError *>(&failure) || dynamic_cast<const ProviderError *>(&failure))
        return l.failureData();
    // A file failure with a path names it in the platform's separators, which are backslashes on
    // Windows. Without a path it gets the generic file text.
    if (const auto *file = dynamic_cast<const FileError *>(&failure))
        return file->path().isEmpty() ? l.failureFile() : l.failureFileNamed(QDir::toNativeSeparators(file->path()));
    return l.failureUnexpected();
}

QString notDoneText(const l10n::AppLocalizations &l, const WriteAction &action)
{
    // Each kind has its own words. The four actions on several things pass action.count, so that
    // the catalogue can word the number.
    switch (action.kind) {
    case WriteAction::addPieces:
        return l.notDoneAddPieces();
    case WriteAction::addToWanted:
        return l.notDoneAddToWanted();
    case WriteAction::partOut:
        return l.notDonePartOut();
    case WriteAction::receiveWanted:
        return l.notDoneReceiveWanted();
    case WriteAction::importFile:
        return l.notDoneImport();
    case WriteAction::editLot:
        return l.notDoneEditLot();
    case WriteAction::moveLots:
        return l.notDoneMoveLots(action.count);
    case WriteAction::placeLots:
        return l.notDonePlaceLots(action.count);
    case WriteAction::deleteLots:
        return l.notDoneDeleteLots(action.count);
    case WriteAction::editWanted:
        return l.notDoneEditWanted();
    case WriteAction::deleteWanted:
        return l.notDoneDeleteWanted(action.count);
    case WriteAction::addLocation:
        return l.notDoneAddLocation();
    case WriteAction::addLocations:
        return l.notDoneAddLocations();
    case WriteAction::editLocation:
        return l.notDoneEditLocation();
    case WriteAction::moveLocation:
        return l.notDoneMoveLocation();
    case WriteAction::deleteLocation:
        return l.notDoneDeleteLocation();
    case WriteAction::editGrid:
        return l.notDoneEditGrid();
    case WriteAction::saveFillFactor:
        return l.notDoneFillFactor();
    case WriteAction::undo:
        return l.notDoneUndo();
    case WriteAction::redo:
        return l.notDoneRedo();
    }
    // Reached only by a kind value outside the enumerators, which gets an empty text.
    return {};
}

OverfilledNames namesByNumber(const archive::QuantityLimitError &refused)
{
    OverfilledNames names;
    names.part = partNameOf(refused.partNum(), std::nullopt);
    names.color = colorNameOf(refused.colorId(), std::nullopt);
    // A refused lot that has a place gets an empty path, which is shown as it is. A lot without a
    // place, or a wanted-list row, leaves `place` unset.
    if (refused.locationId())
        names.place = QString();
    return names;
}

QString quantityLimitText(const l10n::AppLocalizations &l, const WriteAction &action,
                          const archive::QuantityLimitError &refused, const OverfilledNames &names)
{
    const QString notDone = notDoneText(l, action);
    // A wanted-list row has no place, so its words name only the part, the colour and the totals.
    if (refused.holder() == archive::QuantityLimitError::Holder::wantedRow)
        return l.quantityLimitWantedRow(names.part, names.color, refused.total(), archive::maxQuantity, notDone);
    // An unset place, meaning a lot without one, reads as the catalogue's no-location text. An
    // empty path stays empty.
    return l.quantityLimitLot(names.part, names.color, names.place.value_or(l.noLocation()), refused.total(),
                              archive::maxQuantity, notDone);
}

QString writeFailureText(const l10n::AppLocalizations &l, const WriteAction &action, const std::exception &failure)
{
    // A quantity refusal is the only failure that gets names, and it is checked before anything
    // else.
    if (const auto *refused = dynamic_cast<const archive::QuantityLimitError *>(&failure))
        return quantityLimitText(l, action, *refused, namesByNumber(*refused));
    // Kept out as it came, or handed on by a provider that could not read.
    const auto *database = dynamic_cast<const db::DatabaseError *>(&failure);
    const auto *provider = dynamic_cast<const ProviderError *>(&failure);
    // Two cases read as a busy archive: a busy database error, or a provider whose cause was kept
    // out by another program. Both name what was not done. Any other database or provider error
    // falls through to the generic data text.
    if ((database && database->isBusy()) || (provider && isKeptOutFailure(provider->cause())))
        return l.archiveBusy(notDoneText(l, action));
    return failureText(l, failure);
}

QString readFailureText(const l10n::AppLocalizations &l, const std::exception_ptr &failure)
{
    // Only a kept-out read gets its own words. Any other read failure, whatever its type, reads as
    // failureData.
    return isKeptOutFailure(failure) ? l.archiveBusy(l.notDoneRead()) : l.failureData();
}

QString failureText(const l10n::AppLocalizations &l, const std::exception_ptr &failure)
{
    // Rethrowing is how a std::exception_ptr gives up its type. Anything not derived from
    // std::exception is told as unexpected.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return failureText(l, error);
    } catch (...) {
        return l.failureUnexpected();
    }
}

void logFailure(const char *what, const std::exception &failure)
{
    // noquote keeps the quotes and escapes that QDebug adds around a QString out of the log line.
    qWarning().noquote() << what << QString::fromUtf8(failure.what());
}

void logFailure(const char *what, const std::exception_ptr &failure)
{
    // A failure that is no std::exception is swallowed without a log line.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        logFailure(what, error);
    } catch (...) {
    }
}

} // namespace kelvara::ui

/*
 * Turns an exchange format error into the sentence shown to the user. Each error kind maps to its
 * own localized text, and three kinds pass the error's detail into that text.
 */
#include "ui/exchange/exchange_errors.h"

#include "l10n/app_localizations.h"

namespace kelvara::ui::exchange {

using kelvara::exchange::ExchangeError;

// The byte offset that some kinds carry is the debug log's: the user is told what is wrong.
QString exchangeErrorText(const l10n::AppLocalizations &l, const kelvara::exchange::ExchangeFormatError &error)
{
    // Read once, because the forbidden-reference, semicolon and invalid-row texts all put the
    // detail into their sentences; the other kinds ignore it.
    const QString detail = error.detail();
    switch (error.kind()) {
    case ExchangeError::notUtf8:
        return l.exchangeErrorNotUtf8();
    case ExchangeError::xmlNulCharacter:
        return l.exchangeErrorXmlNulCharacter();
    case ExchangeError::xmlMalformed:
        return l.exchangeErrorXmlMalformed();
    case ExchangeError::xmlMismatchedTag:
        return l.exchangeErrorXmlMismatchedTag();
    case ExchangeError::xmlNoElement:
        return l.exchangeErrorXmlNoElement();
    case ExchangeError::xmlEntityDeclaration:
        return l.exchangeErrorXmlEntityDeclaration();
    case ExchangeError::xmlForbiddenReference:
        return l.exchangeErrorXmlForbiddenReference(detail);
    case ExchangeError::missingInventory:
        return l.exchangeErrorMissingInventory();
    case ExchangeError::notBrickStore:
        return l.exchangeErrorNotBrickStore();
    case ExchangeError::itemWithoutPartNumber:
        return l.exchangeErrorItemWithoutPartNumber();
    case ExchangeError::emptyFile:
        return l.exchangeErrorEmptyFile();
    case ExchangeError::missingColumns:
        return l.exchangeErrorMissingColumns();
    case ExchangeError::semicolonSeparated:
        return l.exchangeErrorSemicolonSeparated(detail);
    case ExchangeError::invalidRow:
        return l.exchangeErrorInvalidRow(detail);
    case ExchangeError::tooManyPieces:
        return l.exchangeErrorTooManyPieces();
    case ExchangeError::fileMissing:
        return l.exchangeErrorFileMissing();
    case ExchangeError::fileUnreadable:
        return l.exchangeErrorFileUnreadable();
    }
    // Reached only when the kind matches none of the listed cases, such as a value outside the
    // enumerators; it then reads as an unreadable file.
    return l.exchangeErrorFileUnreadable();
}

} // namespace kelvara::ui::exchange

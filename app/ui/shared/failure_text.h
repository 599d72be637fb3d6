#pragma once

#include <exception>

#include <QString>

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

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

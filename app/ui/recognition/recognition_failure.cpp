/*
 * Keeps the exception of a failed recognition and turns it into text: a RecognitionError's message
 * as the service gave it, anything else through failureText, which is also logged once when the
 * failure is recorded. A null exception logs nothing and gives empty text.
 */
#include "ui/recognition/recognition_failure.h"

#include "l10n/app_localizations.h"
#include "recognition/recognition_result.h"
#include "ui/shared/failure_text.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::RecognitionError;

RecognitionFailure::RecognitionFailure(std::exception_ptr failure)
    : m_failure(std::move(failure))
{
    if (!m_failure)
        return;
    try {
        std::rethrow_exception(m_failure);
    } catch (const RecognitionError &) {
        // The service's words are shown as they are.
        return;
    } catch (...) {
    }
    // Reached for every exception other than RecognitionError.
    logFailure("Riconoscimento non riuscito:", m_failure);
}

QString RecognitionFailure::text(const l10n::AppLocalizations &l) const
{
    if (!m_failure)
        return QString();
    try {
        std::rethrow_exception(m_failure);
    } catch (const RecognitionError &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return failureText(l, m_failure);
}

} // namespace kelvara::ui::recognition

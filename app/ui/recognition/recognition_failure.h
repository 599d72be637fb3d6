#pragma once

#include <exception>

#include <QFuture>
#include <QString>

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::recognition {

// Why a recognition gave no answer, told after "Recognition failed: " in the language of the
// moment: the service's own words (its status, its transport's message), or for a failure of
// this program (a catalogue that could not be read) the user's words, its own message going to
// the debug log once, when it happens.
class RecognitionFailure
{
public:
    RecognitionFailure() = default;

    // The failure of `done`, which gave no answer.
    template<class T>
    static RecognitionFailure of(QFuture<T> done)
    {
        try {
            done.waitForFinished();
        } catch (...) {
            return RecognitionFailure(std::current_exception());
        }
        return RecognitionFailure();
    }

    // Empty for an answer that never came and did not fail either.
    QString text(const l10n::AppLocalizations &l) const;

private:
    explicit RecognitionFailure(std::exception_ptr failure);

    std::exception_ptr m_failure;
};

} // namespace kelvara::ui::recognition

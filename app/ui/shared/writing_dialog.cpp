/*
 * Runs a dialog's write and closes the dialog only once the write is through. Both functions set
 * m_writing and call refresh() before anything starts. closeAfterCheck waits for a yes from its
 * check, and only then calls write() and hands that future to closeAfter.
 */
#include "ui/shared/writing_dialog.h"

#include "ui/shared/message_area.h"

namespace kelvara::ui {

void WritingDialog::closeAfter(QFuture<void> write, const WriteAction &action, const QVariant &answer)
{
    m_writing = true;
    refresh();
    // The continuation runs in the dialog's context, so Qt drops it if the dialog is destroyed
    // first.
    reportFailure(this, write, action).then(this, [this, answer](QFuture<void> written) {
        m_writing = false;
        try {
            // waitForFinished rethrows the write's exception, which is how a failure is told apart
            // from success.
            written.waitForFinished();
        } catch (...) {
            // Shown by reportFailure; the user may change the input and try again.
            refresh();
            return;
        }
        done(answer);
    });
}

void WritingDialog::closeAfterCheck(QFuture<bool> check, std::function<QFuture<void>()> write,
                                    const WriteAction &action, const QVariant &answer)
{
    m_writing = true;
    refresh();
    const auto stop = [this] {
        m_writing = false;
        refresh();
    };
    // A cancelled check never reaches the continuation, so onCanceled also clears the writing
    // state.
    check
        .then(this,
              [this, stop, write = std::move(write), action, answer](QFuture<bool> asked) {
                  bool proceed = false;
                  try {
                      // A check that throws counts as a no.
                      proceed = asked.result();
                  } catch (...) {
                  }
                  if (proceed)
                      closeAfter(write(), action, answer);
                  else
                      stop();
              })
        .onCanceled(this, stop);
}

} // namespace kelvara::ui

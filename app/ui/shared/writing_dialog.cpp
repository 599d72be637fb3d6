#include "ui/shared/writing_dialog.h"

#include "ui/shared/message_area.h"

namespace kelvara::ui {

void WritingDialog::closeAfter(QFuture<void> write)
{
    m_writing = true;
    refresh();
    reportFailure(this, write).then(this, [this](QFuture<void> written) {
        m_writing = false;
        try {
            written.waitForFinished();
        } catch (...) {
            // Shown by reportFailure; the user may change the input and try again.
            refresh();
            return;
        }
        done();
    });
}

} // namespace kelvara::ui

#pragma once

#include <functional>

#include <QFuture>
#include <QVariant>

#include "ui/shared/alert_dialog.h"
#include "ui/shared/failure_text.h"

namespace kelvara::ui {

// A dialog that writes itself (an editor) and closes once its write is through. While the write
// runs the dialog counts as writing, so that a second press of its button writes nothing twice;
// a failed write keeps it open and shows the failure for 4 s, in the words of its action. A
// dialog that has gone by the end of its write is not touched.
class WritingDialog : public AlertDialog
{
    Q_OBJECT
public:
    using AlertDialog::AlertDialog;

    bool isWriting() const { return m_writing; }

protected:
    // Follows `write`, the write of `action`, and closes with `answer` once it is through;
    // refresh() runs when it starts and when it fails.
    void closeAfter(QFuture<void> write, const WriteAction &action, const QVariant &answer = true);
    // Writes only when `check` (a question before the write, e.g. the capacity check) answers
    // true, then follows the write as closeAfter does. The dialog counts as writing from now on,
    // so that a second press asks nothing twice, and stops when the answer is no.
    void closeAfterCheck(QFuture<bool> check, std::function<QFuture<void>()> write, const WriteAction &action,
                         const QVariant &answer = true);
    // Brings the controls in line with the input and isWriting().
    virtual void refresh() = 0;

private:
    bool m_writing = false;
};

} // namespace kelvara::ui

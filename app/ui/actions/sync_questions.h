#pragma once

#include <functional>

#include <QFuture>
#include <QObject>

#include "sync/sync_backend.h"
#include "sync/sync_state.h"
#include "ui/actions/sync_conflict.h"

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

// The sync questions open on the screens of one hub, each bound to the place it was asked about:
// one conflict question and one about a copy not complete at a time. A run that meets the same
// conflict leaves it open; one that meets another copy, other figures or no conflict at all
// closes it, for its answer would no longer hold. Another destination, folder or device link
// closes both: their answers are about a place the sync no longer goes to.
class OpenSyncQuestions : public QObject
{
public:
    static OpenSyncQuestions &of(Providers &providers);

    bool conflictOpen() const { return m_conflict.withdraw && !m_conflict.answer.isFinished(); }
    // Whether the open conflict question is the one `question` about `remote` at `place` would be.
    bool asks(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote, const sync::SyncPlace &place) const;
    void openedConflict(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote,
                        const sync::SyncPlace &place, const AskedConflict &asked);
    // Closes the open conflict question without an answer; the run that asked it ends as pending.
    void withdrawConflict();

    // The question about a copy not complete is open: `withdraw` closes it.
    void openedIncomplete(const sync::SyncPlace &place, const QFuture<bool> &answer, std::function<void()> withdraw);

    // Closes every open question without an answer; whether one was open.
    bool withdrawAll();

private:
    explicit OpenSyncQuestions(Providers &providers);

    bool incompleteOpen() const { return m_withdrawIncomplete && !m_incompleteAnswer.isFinished(); }
    void withdrawIncomplete();

    ConflictQuestion m_question;
    sync::RemoteArchiveInfo m_remote;
    sync::SyncPlace m_conflictPlace;
    AskedConflict m_conflict;
    sync::SyncPlace m_incompletePlace;
    QFuture<bool> m_incompleteAnswer;
    std::function<void()> m_withdrawIncomplete;
};

} // namespace kelvara::ui

/*
 * Tracks, once per Providers, the open conflict question and the open question about a copy not
 * complete, each with the SyncPlace it asked about. Callers record a question after showing it,
 * check with asks whether a new run would raise the same one, and withdraw it. A state-store
 * change to another place withdraws whichever open question belongs to the old place.
 */
#include "ui/actions/sync_questions.h"

#include <utility>

#include "app_services.h"
#include "providers.h"
#include "sync/sync_state_store.h"

namespace kelvara::ui {

OpenSyncQuestions &OpenSyncQuestions::of(Providers &providers)
{
    const QString name = QStringLiteral("kelvaraOpenSyncQuestions");
    // Found by object name among the direct children, or made on the first call. Its parent is
    // providers, which owns it from then on.
    if (QObject *existing = providers.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return *static_cast<OpenSyncQuestions *>(existing);
    auto *made = new OpenSyncQuestions(providers);
    made->setObjectName(name);
    return *made;
}

OpenSyncQuestions::OpenSyncQuestions(Providers &providers)
    : QObject(&providers)
{
    connect(&providers.services().syncStateStore(), &sync::SyncStateStore::changed, this,
            [this](const sync::SyncState &state) {
                const sync::SyncPlace now = state.place();
                if (conflictOpen() && m_conflictPlace != now)
                    withdrawConflict();
                if (incompleteOpen() && m_incompletePlace != now)
                    withdrawIncomplete();
            });
}

bool OpenSyncQuestions::asks(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote,
                             const sync::SyncPlace &place) const
{
    // Asked again with why it comes again, it is still the same question.
    ConflictQuestion same = question;
    // The reason is copied over so that a different reason alone still matches. Everything else,
    // the place, and the remote copy's identity must be equal.
    same.reason = m_question.reason;
    return conflictOpen() && m_conflictPlace == place && m_question == same && m_remote.sameCopyAs(remote);
}

void OpenSyncQuestions::openedConflict(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote,
                                       const sync::SyncPlace &place, const AskedConflict &asked)
{
    m_question = question;
    m_remote = remote;
    m_conflictPlace = place;
    m_conflict = asked;
}

void OpenSyncQuestions::withdrawConflict()
{
    if (!conflictOpen())
        return;
    // The stored withdraw is cleared before it is called, so conflictOpen turns false first. A
    // nested call made during the withdrawal returns early instead of withdrawing twice.
    const std::function<void()> withdraw = std::exchange(m_conflict.withdraw, nullptr);
    withdraw();
}

void OpenSyncQuestions::openedIncomplete(const sync::SyncPlace &place, const QFuture<bool> &answer,
                                         std::function<void()> withdraw)
{
    m_incompletePlace = place;
    m_incompleteAnswer = answer;
    m_withdrawIncomplete = std::move(withdraw);
}

bool OpenSyncQuestions::withdrawAll()
{
    // This is read before withdrawing, since withdrawing ends the open state it reports.
    const bool open = conflictOpen() || incompleteOpen();
    withdrawConflict();
    withdrawIncomplete();
    return open;
}

void OpenSyncQuestions::withdrawIncomplete()
{
    if (!incompleteOpen())
        return;
    const std::function<void()> withdraw = std::exchange(m_withdrawIncomplete, nullptr);
    withdraw();
}

} // namespace kelvara::ui

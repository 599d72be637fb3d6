#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include "sync/sync_service.h"
#include "ui/actions/sync_conflict.h"

class QWidget;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

struct Confirmation;

// Whether a run that found the destination's copy not complete asks the user how to get past
// it: when the copy has stayed so (three runs over at least ten minutes), or when the user starts
// a run again after being told, once the same state has lasted a minute (before that it may be
// another computer's upload under way). An automatic run asks only in the first case. A state
// that offers no way past it (incompleteCopyOffer) is never asked about.
bool asksAboutIncompleteCopy(const sync::IncompleteCopyReport &report, const QDateTime &now, bool automatic);

// The way past a copy not complete that the question offers.
enum class IncompleteCopyOffer {
    // None: the copy holds more than this archive, which has nothing of its own to put over it.
    none,
    // Keep this computer's archive, the files of the copy set aside.
    keepLocal,
    // Take the whole copy a take downloads (IncompleteCopy::takeFrom: the copy the descriptor
    // describes found out of its place, or another computer's upload left unfinished), never one
    // this computer holds already: this archive has no change of its own since its last sync.
    takeDescribed,
    // The copy is whole beside an outdated descriptor: which of the two is kept, as in a conflict.
    chooseSide,
    // This archive has changes of its own, and another computer's upload left unfinished is whole:
    // which of the two is kept, as in a conflict (keepLocal sets the files aside, keepRemote takes
    // the upload).
    chooseUnfinished,
};
IncompleteCopyOffer incompleteCopyOffer(const sync::IncompleteCopyReport &report);

// The question of the offers keepLocal and takeDescribed: what is wrong, since when, what each side
// holds where it could be counted; the offer (the confirming answer) or wait (the cancel button).
// `online` is the destination.
Confirmation incompleteCopyQuestion(const l10n::AppLocalizations &l, const QString &language,
                                    const sync::IncompleteCopyReport &report, bool online);
// The conflict of the offer chooseSide, for the conflict question: the copy found, as it would be
// described, against this archive.
sync::SyncResult incompleteCopyConflict(const sync::IncompleteCopyReport &report);
// The question of the offer chooseUnfinished: this archive against another computer's upload left
// unfinished, each with what it holds; keep this one, take the upload, or wait.
ConflictQuestion unfinishedUploadQuestion(const l10n::AppLocalizations &l, const QString &language,
                                          const sync::IncompleteCopyReport &report);
// Asked once more before this archive replaces an unfinished upload with more lots; none otherwise.
std::optional<Confirmation> largerUnfinishedQuestion(const l10n::AppLocalizations &l, const QString &language,
                                                     const sync::IncompleteCopyReport &report);

// What is said once this computer's archive has replaced the copy not complete; `setAside` are the
// files set aside, `wholeUpload` whether they hold another computer's whole upload left unfinished
// (IncompleteCopy::wholeUpload) rather than files cut short.
QString incompleteCopyKeptMessage(const l10n::AppLocalizations &l, bool online, const QStringList &setAside,
                                  bool wholeUpload = false);

// Asks the question in the window of `context`: true when the user takes the offer. One question
// at a time: while one is open, another run gets false at once.
QFuture<bool> askAboutIncompleteCopy(QWidget *context, const sync::IncompleteCopyReport &report, bool online);
// Closes the open question without an answer (it gives false); nothing when none is open.
void withdrawIncompleteCopyQuestion();

} // namespace kelvara::ui

/*
 * Builds and asks the question a sync run raises when it finds the destination's copy not
 * complete. incompleteCopyOffer reads the report and picks the way past it, and
 * asksAboutIncompleteCopy uses that choice to decide whether to ask at all. The builders turn the
 * report into texts: a Confirmation for keepLocal and takeDescribed, and a SyncResult or
 * ConflictQuestion for the two choose offers. askAboutIncompleteCopy shows the confirmation, at
 * most one at a time. The two file-level globals track the open one, and
 * withdrawIncompleteCopyQuestion uses them to close it.
 */
#include "ui/actions/sync_incomplete.h"

#include <memory>

#include <QFileInfo>
#include <QPointer>

#include "l10n/app_localizations.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui {

using L = l10n::AppLocalizations;
using sync::IncompleteCopyKind;

namespace {

// Whether the question is open in this program now, and its dialog.
bool g_incompleteQuestionOpen = false;
// A QPointer becomes null once the dialog is destroyed, so withdrawing after that does nothing.
QPointer<Dialog> g_incompleteQuestion;

// The online destination has its own texts for a damaged or gone copy; every other kind falls to
// its mismatch text. Locally, copyMismatch and descriptorOutdated share one text.
QString whatIsWrong(const L &l, IncompleteCopyKind kind, bool online)
{
    if (online) {
        // The online service holds its copy whole or not at all: only these reach it.
        switch (kind) {
        case IncompleteCopyKind::copyDamaged:
            return l.onlineIncompleteCopyDamaged();
        case IncompleteCopyKind::copyGone:
            return l.onlineIncompleteCopyGone();
        default:
            return l.onlineIncompleteCopyMismatch();
        }
    }
    switch (kind) {
    case IncompleteCopyKind::copyMismatch:
    case IncompleteCopyKind::descriptorOutdated:
        return l.syncIncompleteCopyMismatch();
    case IncompleteCopyKind::descriptorUnreadable:
        return l.syncIncompleteDescriptorUnreadable();
    case IncompleteCopyKind::copyMissing:
        return l.syncIncompleteCopyMissing();
    case IncompleteCopyKind::descriptorMissing:
        return l.syncIncompleteDescriptorMissing();
    case IncompleteCopyKind::uploadUnfinished:
        return l.syncIncompleteUploadUnfinished();
    case IncompleteCopyKind::copyDamaged:
        return l.syncIncompleteCopyDamaged();
    case IncompleteCopyKind::copyGone:
        return l.syncIncompleteCopyGone();
    }
    // Reached only for a kind the switch above does not list.
    return l.syncIncompleteCopyMismatch();
}

// Both numbers are needed: if either lots or pieces is missing, the side reads as uncounted. Each
// count is passed both as a number and formatted for the language.
QString counts(const L &l, const QString &language, std::optional<qint64> lots, std::optional<qint64> pieces)
{
    if (!lots || !pieces)
        return l.syncIncompleteUncounted();
    return l.syncSideCounts(*lots, formatNumber(language, *lots), *pieces, formatNumber(language, *pieces));
}

// Whether a take downloads another computer's upload left unfinished, rather than the copy its
// descriptor describes.
bool takesUnfinished(const sync::IncompleteCopy &copy)
{
    // False when takeFrom is empty, and also when it names a copy that is not among the incoming
    // uploads.
    return copy.takeFrom && copy.incoming.contains(*copy.takeFrom);
}

} // namespace

bool asksAboutIncompleteCopy(const sync::IncompleteCopyReport &report, const QDateTime &now, bool automatic)
{
    if (incompleteCopyOffer(report) == IncompleteCopyOffer::none)
        return false;
    // An automatic run asks only once the state stays. A manual run also asks once the user was
    // told and the state has lasted. For example, told and lasted but not yet stayed gives true
    // for a manual run and false for an automatic one.
    return report.stays(now) || (!automatic && report.told && report.lasted(now));
}

IncompleteCopyOffer incompleteCopyOffer(const sync::IncompleteCopyReport &report)
{
    // This is checked before localChanged, so an outdated descriptor beside a hashed, described
    // copy is a choice even when this archive has changes. If the hash or the description is
    // missing, the checks below decide.
    if (report.copy.kind == IncompleteCopyKind::descriptorOutdated && report.copy.foundSha256 && report.copy.described)
        return IncompleteCopyOffer::chooseSide;
    if (report.localChanged)
        return takesUnfinished(report.copy) ? IncompleteCopyOffer::chooseUnfinished : IncompleteCopyOffer::keepLocal;
    // Without a change of its own, this archive never replaces a copy that holds more than it.
    if (report.copy.takeFrom)
        return IncompleteCopyOffer::takeDescribed;
    // Example: a found copy of 12 lots against a local 10 gives none, and 10 against 10 gives
    // keepLocal. A counted copy with no local archive at all gives none. An uncounted copy that is
    // not behind gives keepLocal.
    const bool holdsMore = report.behind
                           || (report.copy.foundLots && (!report.local || *report.copy.foundLots > report.local->lots));
    return holdsMore ? IncompleteCopyOffer::none : IncompleteCopyOffer::keepLocal;
}

sync::SyncResult incompleteCopyConflict(const sync::IncompleteCopyReport &report)
{
    const sync::IncompleteCopy &copy = report.copy;
    // The description is the start, but the device fields are cleared so the copy names no
    // computer. Size and hash are those of the file found, not those described.
    sync::RemoteArchiveInfo found = copy.described.value_or(sync::RemoteArchiveInfo());
    found.device = QString();
    found.deviceId = std::nullopt;
    found.size = copy.foundSize;
    found.sha256 = copy.foundSha256;
    sync::SyncConflict sides;
    if (report.local)
        sides.local = *report.local;
    // Uncounted sides read as 0 lots and pieces, with no time; with no local summary, the local
    // side stays default-built.
    sides.remote = {copy.foundLots.value_or(0), copy.foundPieces.value_or(0), QDateTime()};
    sides.localChanged = report.localChanged;
    sides.outdatedDescriptor = true;
    return sync::SyncResult{sync::SyncOutcome::conflict, found, sides, QString(), {}};
}

ConflictQuestion unfinishedUploadQuestion(const L &l, const QString &language, const sync::IncompleteCopyReport &report)
{
    const std::optional<sync::ArchiveSummary> &local = report.local;
    ConflictQuestion question;
    question.title = l.syncUnfinishedTitle();
    question.message = l.syncUnfinishedMessage();
    question.local = {l.syncSideThisComputer(),
                      counts(l, language, local ? std::optional(local->lots) : std::nullopt,
                             local ? std::optional(local->pieces) : std::nullopt),
                      local ? l.syncSideLastChange(formatDateTime(language, local->changedAt)) : QString()};
    question.remote = {l.syncSideUnfinished(), counts(l, language, report.copy.foundLots, report.copy.foundPieces),
                       l.syncSideUnfinishedSince(formatDateTime(language, report.since))};
    question.keepRemoteLabel = l.syncTakeUnfinished();
    question.keepLocalLabel = l.syncKeepLocal();
    question.cancelLabel = l.syncIncompleteWait();
    // The upload is filled when it holds at least as many lots as this archive; missing counts
    // read as 0. So with no local archive and an uncounted upload, 0 >= 0 fills the upload.
    question.copyIsFilled = report.copy.foundLots.value_or(0) >= (local ? local->lots : 0);
    return question;
}

std::optional<Confirmation> largerUnfinishedQuestion(const L &l, const QString &language,
                                                     const sync::IncompleteCopyReport &report)
{
    const qint64 uploadLots = report.copy.foundLots.value_or(0);
    const qint64 localLots = report.local ? report.local->lots : 0;
    // Example: an upload of 15 lots over a local 9 asks again, while 9 over 9 does not. An
    // uncounted upload counts as 0, so it never asks.
    if (uploadLots <= localLots)
        return std::nullopt;
    Confirmation question;
    question.icon = QStringLiteral("warning");
    question.title = l.syncReplaceLargerTitle();
    question.message = l.syncReplaceLargerUnfinishedMessage(uploadLots, formatNumber(language, uploadLots), localLots,
                                                            formatNumber(language, localLots));
    question.confirmLabel = l.syncKeepLocal();
    question.destructive = true;
    return question;
}

Confirmation incompleteCopyQuestion(const L &l, const QString &language, const sync::IncompleteCopyReport &report,
                                    bool online)
{
    const std::optional<sync::ArchiveSummary> &local = report.local;
    const QString sides = l.syncIncompleteSides(
        counts(l, language, local ? std::optional(local->lots) : std::nullopt,
               local ? std::optional(local->pieces) : std::nullopt),
        counts(l, language, report.copy.foundLots, report.copy.foundPieces));
    Confirmation question;
    question.icon = QStringLiteral("warning");
    question.title = online ? l.onlineIncompleteTitle() : l.syncIncompleteTitle();
    // The default offer keeps this archive and differs by destination. For takeDescribed it is
    // swapped for a take text, chosen by whether the take downloads an unfinished upload.
    const bool take = incompleteCopyOffer(report) == IncompleteCopyOffer::takeDescribed;
    QString offer = online ? l.onlineIncompleteQuestion() : l.syncIncompleteQuestion();
    if (take)
        offer = takesUnfinished(report.copy) ? l.syncIncompleteUnfinishedQuestion() : l.syncIncompleteDescribedQuestion();
    // The fault, the time since, and both sides' counts are joined by spaces into one paragraph,
    // with the offer after a blank line.
    question.message = QStringList{whatIsWrong(l, report.copy.kind, online),
                                   l.syncIncompleteSince(formatDateTime(language, report.since)), sides}
                           .join(QLatin1Char(' '))
                       + QStringLiteral("\n\n") + offer;
    question.confirmLabel = take ? l.syncIncompleteTakeDescribed() : l.syncIncompleteKeepLocal();
    question.cancelLabel = l.syncIncompleteWait();
    // Keeping replaces what the destination holds for everyone.
    question.destructive = !take;
    return question;
}

QString incompleteCopyKeptMessage(const L &l, bool online, const QStringList &setAside, bool wholeUpload)
{
    // Online, one text serves whatever was set aside.
    if (online)
        return l.onlineIncompleteKept();
    if (setAside.isEmpty())
        return l.syncIncompleteKept();
    QStringList names;
    // Only file names are listed, not their folders.
    for (const QString &path : setAside)
        names.append(QFileInfo(path).fileName());
    const QString files = names.join(QStringLiteral(", "));
    return wholeUpload ? l.syncUnfinishedKeptFiles(files) : l.syncIncompleteKeptFiles(files);
}

QFuture<bool> askAboutIncompleteCopy(QWidget *context, const sync::IncompleteCopyReport &report, bool online)
{
    // Another run meets the open question and gets false at once, without a second dialog.
    if (g_incompleteQuestionOpen)
        return QtFuture::makeReadyFuture(false);
    g_incompleteQuestionOpen = true;
    // Closed however the question ends: answered, dismissed or gone with its screen.
    auto open = std::shared_ptr<bool>(&g_incompleteQuestionOpen, [](bool *flag) { *flag = false; });
    const Confirmation question = incompleteCopyQuestion(L::of(context), languageOf(context), report, online);
    AlertDialog *dialog = confirmationDialog(context, question);
    g_incompleteQuestion = dialog;
    // A dismissed dialog gives an invalid answer, which reads as false.
    return showDialog(context, dialog).then([open](const QVariant &answer) { return answer.isValid() && answer.toBool(); });
}

void withdrawIncompleteCopyQuestion()
{
    if (g_incompleteQuestion)
        g_incompleteQuestion->dismiss();
}

} // namespace kelvara::ui

#include "ui/actions/sync_incomplete.h"

#include <memory>

#include "l10n/app_localizations.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui {

using L = l10n::AppLocalizations;
using sync::IncompleteCopyKind;

namespace {

// Whether the question is open in this program now.
bool g_incompleteQuestionOpen = false;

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
    return l.syncIncompleteCopyMismatch();
}

QString counts(const L &l, const QString &language, std::optional<qint64> lots, std::optional<qint64> pieces)
{
    if (!lots || !pieces)
        return l.syncIncompleteUncounted();
    return l.syncSideCounts(*lots, formatNumber(language, *lots), *pieces, formatNumber(language, *pieces));
}

} // namespace

bool asksAboutIncompleteCopy(const sync::IncompleteCopyReport &report, const QDateTime &now, bool automatic)
{
    return report.stays(now) || (!automatic && report.told);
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
    question.message = QStringList{whatIsWrong(l, report.copy.kind, online),
                                   l.syncIncompleteSince(formatDateTime(language, report.since)), sides}
                           .join(QLatin1Char(' '))
                       + QStringLiteral("\n\n") + (online ? l.onlineIncompleteQuestion() : l.syncIncompleteQuestion());
    question.confirmLabel = l.syncIncompleteKeepLocal();
    question.cancelLabel = l.syncIncompleteWait();
    // It replaces what the destination holds for everyone.
    question.destructive = true;
    return question;
}

QString incompleteCopyKeptMessage(const L &l, bool online)
{
    return online ? l.onlineIncompleteKept() : l.syncIncompleteKept();
}

QFuture<bool> askAboutIncompleteCopy(QWidget *context, const sync::IncompleteCopyReport &report, bool online)
{
    if (g_incompleteQuestionOpen)
        return QtFuture::makeReadyFuture(false);
    g_incompleteQuestionOpen = true;
    // Closed however the question ends: answered, dismissed or gone with its screen.
    auto open = std::shared_ptr<bool>(&g_incompleteQuestionOpen, [](bool *flag) { *flag = false; });
    const Confirmation question = incompleteCopyQuestion(L::of(context), languageOf(context), report, online);
    return confirm(context, question).then([open](bool keep) { return keep; });
}

} // namespace kelvara::ui

#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include "sync/sync_service.h"

class QWidget;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

struct Confirmation;

// Whether a run that found the destination's copy not complete asks the user how to get past
// it: when the copy has stayed so (three runs over at least ten minutes), or at once when the
// user starts a run again after being told. An automatic run asks only in the first case.
bool asksAboutIncompleteCopy(const sync::IncompleteCopyReport &report, const QDateTime &now, bool automatic);

// The question: what is wrong, since when, what each side holds where it could be counted; keep
// this computer's archive (the confirming answer) or wait (the cancel button). `online` is the
// destination.
Confirmation incompleteCopyQuestion(const l10n::AppLocalizations &l, const QString &language,
                                    const sync::IncompleteCopyReport &report, bool online);

// What is said once this computer's archive has replaced the copy not complete.
QString incompleteCopyKeptMessage(const l10n::AppLocalizations &l, bool online);

// Asks the question in the window of `context`: true when the user keeps this computer's
// archive. One question at a time: while one is open, another run gets false at once.
QFuture<bool> askAboutIncompleteCopy(QWidget *context, const sync::IncompleteCopyReport &report, bool online);

} // namespace kelvara::ui

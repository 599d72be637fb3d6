#pragma once

#include <QFuture>
#include <QString>

#include "data/archive/archive_records.h"

class QWidget;

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class AppLocalizations;
}

// The user's commands over the archive's undo history.
//
//   undoLast(this, m_providers);     // undoes the newest change; "Undone: pieces added" for 4 s
//   redoLast(this, m_providers);
//
// Each call undoes or redoes exactly one change: the archive runs its writes one after the
// other, so commands given while one still runs (a held key) follow it in order, each taking
// the newest change of its moment. Nothing to undo shows nothing; a failure shows its error
// for 4 s, and the returned future fails with it.
namespace kelvara::ui {

// The short name of a kind of change in the user's language ("pieces added").
QString archiveOpLabel(const l10n::AppLocalizations &l, archive::ArchiveOp op);

QFuture<void> undoLast(const QWidget *context, Providers &providers);
QFuture<void> redoLast(const QWidget *context, Providers &providers);

} // namespace kelvara::ui

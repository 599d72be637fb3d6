#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"
#include "ui/shared/alert_dialog.h"

class QButtonGroup;

namespace kelvara::ui::grid {

// Asks which of several places survives a merge into one rectangle: their names as radio
// entries (the first chosen), Cancel and Merge. Answers the chosen id, none when cancelled.
class MergeDialog : public AlertDialog
{
    Q_OBJECT
public:
    MergeDialog(const QList<archive::Location> &places, const archive::GridCell &selection,
                QWidget *context);

    // The id that Merge would answer now.
    QString keep() const { return m_keep; }
    QButtonGroup *entries() const { return m_entries; }

private:
    QString m_keep;
    QButtonGroup *m_entries;
};

// Shows the merge dialog in the window of `context`; the surviving id, or an empty text when
// the user cancelled. Cancelled (nothing runs after it) when `context` has gone.
QFuture<QString> chooseMergeSurvivor(QWidget *context, const QList<archive::Location> &places,
                                     const archive::GridCell &selection);

} // namespace kelvara::ui::grid

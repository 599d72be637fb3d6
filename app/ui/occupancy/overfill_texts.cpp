/*
 * Words the overfill question. Each shown report becomes one line with its place's path and the
 * fill before and after, and reports beyond the shown limit are summed up in one closing line.
 */
#include "ui/occupancy/overfill_texts.h"

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"

namespace kelvara::ui::occupancy {

namespace {

// The fill before and after; where both read the same (a few pieces in a large overfill), the
// pieces the change brings instead.
QString overfillLine(const l10n::AppLocalizations &l, const QString &path, const archive::OverfillReport &report)
{
    const QString &language = l.localeName();
    const QString after = formatPercent(language, report.after.fraction());
    // With no estimate before the change, the before part reads as a dash.
    if (!report.before)
        return l.overfillLine(path, QStringLiteral("—"), after);
    const QString before = formatPercent(language, report.before->fraction());
    if (before != after)
        return l.overfillLine(path, before, after);
    // Falls back to the count of added pieces when the percentages match; when the change adds
    // none, the line says that the fill stays unchanged.
    const qint64 added = report.after.pieces - report.before->pieces;
    return added > 0 ? l.overfillLineSame(path, after, added) : l.overfillLineUnchanged(path, after);
}

} // namespace

OverfillTexts overfillTexts(const l10n::AppLocalizations &l, const archive::LocationTree &tree,
                            const QList<archive::OverfillReport> &reports)
{
    OverfillTexts texts;
    texts.title = l.overfillTitle();
    texts.message = l.overfillMessage(reports.size());
    for (const archive::OverfillReport &report : reports.first(qMin(reports.size(), qsizetype(overfillShownLines))))
        texts.lines.append(overfillLine(l, tree.pathOf(report.location.id), report));
    // Seven reports give five lines and a closing line for the other 2.
    if (reports.size() > overfillShownLines)
        texts.more = l.overfillMore(reports.size() - overfillShownLines);
    texts.help = l.overfillHelp();
    texts.cancel = l.cancel();
    texts.proceed = l.overfillProceed();
    return texts;
}

} // namespace kelvara::ui::occupancy

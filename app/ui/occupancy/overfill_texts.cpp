#include "ui/occupancy/overfill_texts.h"

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"

namespace kelvara::ui::occupancy {

OverfillTexts overfillTexts(const l10n::AppLocalizations &l, const archive::LocationTree &tree,
                            const QList<archive::OverfillReport> &reports)
{
    const QString &language = l.localeName();
    OverfillTexts texts;
    texts.title = l.overfillTitle();
    texts.message = l.overfillMessage(reports.size());
    for (const archive::OverfillReport &report : reports.first(qMin(reports.size(), qsizetype(overfillShownLines)))) {
        const QString before = report.before ? formatPercent(language, report.before->fraction()) : QStringLiteral("—");
        texts.lines.append(
            l.overfillLine(tree.pathOf(report.location.id), before, formatPercent(language, report.after.fraction())));
    }
    if (reports.size() > overfillShownLines)
        texts.more = l.overfillMore(reports.size() - overfillShownLines);
    texts.help = l.overfillHelp();
    texts.cancel = l.cancel();
    texts.proceed = l.overfillProceed();
    return texts;
}

} // namespace kelvara::ui::occupancy

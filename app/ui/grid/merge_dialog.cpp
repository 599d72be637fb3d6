/*
 * Builds a dialog that lists places as radio buttons in one exclusive group and returns the chosen
 * id through a future. Each button's toggled handler records its place id in m_keep. Merge ends
 * the dialog with that id, and chooseMergeSurvivor turns the dialog's answer into text.
 */
#include "ui/grid/merge_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "ui/grid/grid_decisions.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

namespace {

constexpr int contentWidth = 420;
constexpr int maxListHeight = 280;

} // namespace

MergeDialog::MergeDialog(const QList<archive::Location> &places, const archive::GridCell &selection,
                         QWidget *context)
    : m_entries(new QButtonGroup(this))
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    setIcon(QStringLiteral("merge"));
    // The title depends on the number of places; the message depends on the selection's row and
    // column span.
    setTitle(l.gridMergeTitle(places.size()));
    setMessage(l.gridMergeMessage(selection.rowSpan, selection.colSpan));
    setContentWidth(contentWidth);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(4);
    QLabel *keepLabel = createLabel(TextRole::titleSmall, ColorRole::onSurface, content);
    keepLabel->setText(l.gridMergeKeep());
    column->addWidget(keepLabel);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const archive::Location &place : places) {
        auto *entry = new QRadioButton(buttonText(mergeEntryLabel(place)), list);
        entry->setMinimumHeight(40);
        setTextStyle(entry, TextRole::bodyLarge, ColorRole::onSurface);
        m_entries->addButton(entry);
        rows->addWidget(entry);
        connect(entry, &QRadioButton::toggled, this, [this, id = place.id](bool on) {
            if (on)
                m_keep = id;
        });
    }
    // The first entry is checked only after every toggled handler is connected, so m_keep holds
    // its id at once and Merge answers a place even without a click. With no places, nothing is
    // checked and m_keep stays empty.
    if (!m_entries->buttons().isEmpty())
        m_entries->buttons().constFirst()->setChecked(true);
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    // The dialog's own surface shows through the list.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The list is as tall as its entries, up to 280 pixels. Each entry is at least 40 high, so
    // about seven fit before the list scrolls.
    scroll->setMaximumHeight(std::min(list->sizeHint().height(), maxListHeight));
    column->addWidget(scroll);
    setContent(content);

    addCancelButton(l.cancel());
    QPushButton *merge = addButton(l.gridMerge(), ButtonKind::filled);
    connect(merge, &QPushButton::clicked, this, [this] { done(m_keep); });
}

QFuture<QString> chooseMergeSurvivor(QWidget *context, const QList<archive::Location> &places,
                                     const archive::GridCell &selection)
{
    return showDialog(context, new MergeDialog(places, selection, context))
        .then([](const QVariant &answer) { return answer.isValid() ? answer.toString() : QString(); });
}

} // namespace kelvara::ui::grid

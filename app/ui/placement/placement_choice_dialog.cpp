/*
 * A dialog asking where a lot should go. Its rows are, in order: one per suggested option for a
 * lot the user has not pinned, or a single row back to the automatic suggestion for a pinned lot;
 * "Another location…", which reveals a place dropdown and the Move button; and "Leave without a
 * location". Every answer is a PlacementChoice wrapped in a QVariant and passed to done; choiceOf
 * unwraps it, and choosePlacement shows the dialog and maps its answer to that choice.
 */
#include "ui/placement/placement_choice_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_bar.h"
#include "ui/placement/placement_decisions.h"
#include "ui/shared/formatting.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/location_kinds.h"

namespace kelvara::ui::placement {

namespace {

constexpr int contentWidth = 480;
constexpr int iconSize = 24;
// Size of the occupancy bar at the end of an option row.
constexpr int barWidth = 56;
constexpr int barHeight = 4;

} // namespace

PlacementChoiceDialog::PlacementChoiceDialog(const l10n::AppLocalizations &l, const QString &languageCode,
                                             const archive::Placement &placement, const QString &displayName,
                                             const archive::LocationTree &tree, QWidget *parent)
    : AlertDialog(parent)
    , m_placement(placement)
    , m_tree(tree)
{
    setIcon(QStringLiteral("move_to_inbox"));
    setTitle(l.placementChooseTitle(displayName));
    setContentWidth(contentWidth);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(column);

    // A pinned lot's own options are not listed; it only gets the way back to the suggestion.
    if (!placement.pinned) {
        for (const archive::PlacementOption &option : placement.options) {
            const archive::Location *place = tree[option.locationId];
            // An option whose place the tree does not find still gets a row, with the box symbol.
            const archive::LocationKind kind = place ? place->kind : archive::LocationKind::box;
            ListTile *row = addRow(layout, locationKindSymbol(kind).name, ColorRole::onSurfaceVariant,
                                   tree.pathOf(option.locationId), optionDetail(l, languageCode, option, false));
            // Without an estimate after the move there is no bar, and the detail line says the
            // room cannot be estimated.
            if (option.after) {
                auto *bar = new occupancy::OccupancyBar(*option.after, barHeight);
                bar->setFixedWidth(barWidth);
                bar->setShowDetails(true);
                row->setTrailing(bar);
            }
            // The id is captured by value, so each row answers with its own place.
            connect(row, &ListTile::activated, this, [this, id = option.locationId] { answer({id, false}); });
        }
    } else {
        ListTile *back = addRow(layout, QStringLiteral("star_shine"), ColorRole::primary, l.placementAuto());
        // Going back to the suggestion answers no place with automatic set.
        connect(back, &ListTile::activated, this, [this] { answer({std::nullopt, true}); });
    }
    ListTile *other = addRow(layout, QStringLiteral("location_on"), ColorRole::primary, l.placementOther());
    connect(other, &ListTile::activated, this, &PlacementChoiceDialog::showChooser);

    // Shown once "Another location…" is chosen, 8 below it.
    m_chooserBox = new QWidget(column);
    auto *chooserLayout = new QVBoxLayout(m_chooserBox);
    chooserLayout->setContentsMargins(0, 8, 0, 0);
    m_chooser = new LocationDropdown(tree, std::nullopt, m_chooserBox);
    chooserLayout->addWidget(m_chooser);
    m_chooserBox->hide();
    layout->addWidget(m_chooserBox);
    // Clearing the dropdown disables Move again.
    connect(m_chooser, &LocationDropdown::changed, this, [this](const std::optional<QString> &id) {
        m_chosen = id;
        m_move->setEnabled(id.has_value());
    });

    ListTile *leave = addRow(layout, QStringLiteral("help"), ColorRole::onSurfaceVariant, l.placementLeave());
    // No place and not automatic: the lot is pinned to stay without a location.
    connect(leave, &ListTile::activated, this, [this] { answer({std::nullopt, false}); });

    addCancelButton(l.cancel());
    m_move = addButton(l.move(), ButtonKind::filled);
    // Disabled until the dropdown holds a place, and hidden until showChooser.
    m_move->setEnabled(false);
    m_move->hide();
    connect(m_move, &QPushButton::clicked, this, [this] {
        // Checked again here, so Move never answers without a place.
        if (m_chosen)
            answer({m_chosen, false});
    });
}

// Rows land in the layout and in m_rows in the order of the calls, which is the order rows()
// reports.
ListTile *PlacementChoiceDialog::addRow(QVBoxLayout *layout, const QString &iconName, ColorRole iconColor,
                                        const QString &title, const QString &subtitle)
{
    auto *row = new ListTile;
    layout->addWidget(row);
    row->setLeading(createSymbol(iconName, iconColor, iconSize));
    row->setTitle(title);
    row->setSubtitle(subtitle);
    row->setActivatable(true);
    m_rows.append(row);
    return row;
}

void PlacementChoiceDialog::answer(const PlacementChoice &choice)
{
    done(QVariant::fromValue(choice));
}

// Focus goes to the combo box so a place can be picked at once; updateGeometry lets the dialog
// grow to fit the revealed part.
void PlacementChoiceDialog::showChooser()
{
    m_chooserBox->show();
    m_move->show();
    m_chooser->comboBox()->setFocus();
    updateGeometry();
}

std::optional<PlacementChoice> PlacementChoiceDialog::choiceOf(const QVariant &answer)
{
    // Any answer that cannot convert to a PlacementChoice gives none.
    if (!answer.canConvert<PlacementChoice>())
        return std::nullopt;
    return answer.value<PlacementChoice>();
}

QFuture<std::optional<PlacementChoice>> choosePlacement(QWidget *context, const archive::Placement &placement,
                                                        const QString &displayName, const archive::LocationTree &tree)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    // The dialog is created without a parent and shown through showDialog for `context`; the
    // language code is also taken from `context`.
    auto *dialog = new PlacementChoiceDialog(l, languageOf(context), placement, displayName, tree);
    return showDialog(context, dialog).then([](const QVariant &answer) {
        return PlacementChoiceDialog::choiceOf(answer);
    });
}

} // namespace kelvara::ui::placement

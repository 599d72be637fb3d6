#include "ui/grid/grid_links.h"

#include <QLabel>

#include "l10n/app_localizations.h"
#include "ui/home/home_links.h"
#include "ui/home/placeholder_page.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

namespace {

// A screen not built yet, opened as a dialog: its title over "Nothing to show yet.".
void showStandIn(QWidget *context, const QString &icon, const QString &title)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    auto *dialog = new AlertDialog;
    dialog->setIcon(icon);
    dialog->setTitle(title);
    dialog->setMessage(l.nothingYet());
    dialog->addCancelButton(l.closeAction());
    showDialog(context, dialog);
}

} // namespace

void openInventoryPage(QWidget *context, Providers &, const archive::Location &place)
{
    pushPage(context, new PlaceholderPage(QStringLiteral("inventory_2"),
                                          [name = place.name](const l10n::AppLocalizations &) { return name; },
                                          PlaceholderPage::Bar::topBar));
}

void openLabelsPage(QWidget *context, Providers &, const archive::Location &)
{
    pushPage(context, new PlaceholderPage(QStringLiteral("qr_code"),
                                          [](const l10n::AppLocalizations &l) { return l.printLabels(); },
                                          PlaceholderPage::Bar::topBar));
}

void openQuickAdd(QWidget *context, Providers &providers, const QString &)
{
    ui::openQuickAdd(context, providers);
}

void openPlaceEditor(QWidget *context, Providers &providers, const archive::Location &place)
{
    locations::showLocationEditor(context, providers, std::nullopt, place);
}

void confirmDeletePlace(QWidget *context, Providers &, const archive::Location &)
{
    showStandIn(context, QStringLiteral("delete"), l10n::AppLocalizations::of(context).deleteAction());
}

QWidget *placeMenuHeader(const archive::Location &place)
{
    QLabel *name = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    name->setText(place.name);
    name->setContentsMargins(24, 8, 24, 8);
    return name;
}

} // namespace kelvara::ui::grid

/*
 * Links the home page to other screens. It builds the destination pages, with placeholder pages
 * for inventory and sets, and wires the overview's requests to the openers. Each opener pushes a
 * page on top of context, or shows a dialog there.
 */
#include "ui/home/home_links.h"

#include "l10n/app_localizations.h"
#include "ui/home/placeholder_page.h"
#include "ui/locations/locations_page.h"
#include "ui/overview/overview_page.h"
#include "ui/placement/placement_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/navigator.h"
#include "ui/where_is/where_is_page.h"

namespace kelvara::ui {

namespace {

using Title = PlaceholderPage::Title;

QWidget *destinationStandIn(HomeDestination destination)
{
    // A destination placeholder uses the destination's own icon and label and has no bar.
    return new PlaceholderPage(destinationIcon(destination),
                               [destination](const l10n::AppLocalizations &l) { return destinationLabel(l, destination); },
                               PlaceholderPage::Bar::none);
}

void pushStandIn(QWidget *context, const QString &icon, Title title)
{
    // Pushed placeholders get a top bar, unlike destination placeholders.
    pushPage(context, new PlaceholderPage(icon, std::move(title), PlaceholderPage::Bar::topBar));
}

} // namespace

QWidget *createDestinationPage(HomeDestination destination, Providers &providers, const HomeHooks &hooks)
{
    switch (destination) {
    case HomeDestination::overview: {
        auto *page = new OverviewPage(providers, hooks.openSettings);
        // With page as the context object, these connections end when the page is destroyed.
        // providers is captured by reference, so it must outlive the page.
        QObject::connect(page, &OverviewPage::placementRequested, page, [page, &providers] {
            openPlacement(page, providers);
        });
        QObject::connect(page, &OverviewPage::wantedListRequested, page, [page, &providers] {
            openWantedList(page, providers);
        });
        return page;
    }
    case HomeDestination::inventory:
        return destinationStandIn(destination);
    case HomeDestination::locations:
        return new locations::LocationsPage(providers);
    case HomeDestination::sets:
        return destinationStandIn(destination);
    case HomeDestination::settings:
        return new SettingsPage(providers);
    }
    return nullptr;
}

void openWhereIs(QWidget *context, Providers &providers)
{
    pushPage(context, new where_is::WhereIsPage(providers));
}

void openPhotoFinder(QWidget *context, Providers &)
{
    pushStandIn(context, QStringLiteral("photo_camera"),
                [](const l10n::AppLocalizations &l) { return l.photoFindPart(); });
}

void openPlacement(QWidget *context, Providers &providers)
{
    pushPage(context, new placement::PlacementPage(providers));
}

void openWantedList(QWidget *context, Providers &)
{
    pushStandIn(context, QStringLiteral("shopping_cart"),
                [](const l10n::AppLocalizations &l) { return l.importToWanted(); });
}

void openQuickAdd(QWidget *context, Providers &)
{
    // The quick-add dialog shows only a title, a message saying there is nothing yet, and a close
    // button.
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    auto *dialog = new AlertDialog;
    dialog->setIcon(QStringLiteral("add"));
    dialog->setTitle(l.quickAddTitle());
    dialog->setMessage(l.nothingYet());
    dialog->addCancelButton(l.closeAction());
    showDialog(context, dialog);
}

} // namespace kelvara::ui

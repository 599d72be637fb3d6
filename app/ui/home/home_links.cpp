#include "ui/home/home_links.h"

#include "l10n/app_localizations.h"
#include "ui/home/placeholder_page.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/navigator.h"

namespace kelvara::ui {

namespace {

using Title = PlaceholderPage::Title;

QWidget *destinationStandIn(HomeDestination destination)
{
    return new PlaceholderPage(destinationIcon(destination),
                               [destination](const l10n::AppLocalizations &l) { return destinationLabel(l, destination); },
                               PlaceholderPage::Bar::none);
}

void pushStandIn(QWidget *context, const QString &icon, Title title)
{
    pushPage(context, new PlaceholderPage(icon, std::move(title), PlaceholderPage::Bar::topBar));
}

} // namespace

QWidget *createDestinationPage(HomeDestination destination, Providers &providers, const HomeHooks &hooks)
{
    switch (destination) {
    case HomeDestination::overview:
        return new OverviewStandIn(providers, hooks.openSettings);
    case HomeDestination::inventory:
        return destinationStandIn(destination);
    case HomeDestination::locations:
        return destinationStandIn(destination);
    case HomeDestination::sets:
        return destinationStandIn(destination);
    case HomeDestination::settings:
        return destinationStandIn(destination);
    }
    return nullptr;
}

void openWhereIs(QWidget *context, Providers &)
{
    pushStandIn(context, QStringLiteral("manage_search"), [](const l10n::AppLocalizations &l) { return l.whereIs(); });
}

void openPhotoFinder(QWidget *context, Providers &)
{
    pushStandIn(context, QStringLiteral("photo_camera"),
                [](const l10n::AppLocalizations &l) { return l.photoFindPart(); });
}

void openQuickAdd(QWidget *context, Providers &)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    auto *dialog = new AlertDialog;
    dialog->setIcon(QStringLiteral("add"));
    dialog->setTitle(l.quickAddTitle());
    dialog->setMessage(l.nothingYet());
    dialog->addCancelButton(l.closeAction());
    showDialog(context, dialog);
}

} // namespace kelvara::ui

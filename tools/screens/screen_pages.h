#pragma once

#include <functional>

#include <QList>
#include <QSize>
#include <QString>

#include "data/archive/archive_records.h"
#include "support/test_support.h"

class QWidget;

namespace kelvara {
class Providers;
}
namespace kelvara::ui {
class KelvaraApp;
}
namespace kelvara::test {
class FakeOnlineService;
}

// The pages that `make screens` renders besides the home page's destinations (which it renders
// all by itself). The storage views are listed in screen_pages.cpp; every other group of screens
// has a file tools/screens/pages_<group>.cpp of its own that adds its pages at start:
//
//   const ScreenPageGroup gridPages({
//       {QStringLiteral("grid"), [](ScreenContext &c) {
//            ui::pushPage(c.home(), new ui::grid::GridPage(c.providers, c.placeId("Small parts")));
//        }},
//   });
//
// The files are compiled together in batches (README): name the group after its file.
// The open function runs on the home page with the overview current, after every page opened
// before has been left; the picture is taken once the window has been quiet for a moment. An
// open popup menu is drawn into the picture where it shows.
namespace kelvara::tools {

struct ScreenContext
{
    ui::KelvaraApp &app;
    Providers &providers;

    // The home page: the context to push pages from.
    QWidget *home() const;
    // The id of the demo archive's place of that name (see scene_demo.h); fails when none.
    QString placeId(const QString &name) const;
    // The demo archive's place of that name; fails when none.
    archive::Location place(const QString &name) const;
};

struct ScreenPage
{
    // Part of the file name: "<name>-<palette>-<light|dark>-<width>x<height>.png".
    QString name;
    std::function<void(ScreenContext &context)> open;
    // Only at this window size; by default at every size of the run.
    QSize size = QSize();
};

// Adds pages to screenPages(); made once per file, as a constant at namespace scope.
class ScreenPageGroup
{
public:
    explicit ScreenPageGroup(QList<ScreenPage> pages);
};

// Every page, each group's in the order given, the groups by their first page's name.
QList<ScreenPage> screenPages();

// Spins the event loop until `condition` holds; stops the program naming `what` after `timeoutMs`.
void waitUntil(const std::function<bool()> &condition, const char *what, int timeoutMs = 20000);

// Holds the archive from a connection of its own, as another program would, until the page's
// picture is taken; the screens' program lets go of it then, and reads again what failed
// meanwhile before the next page. The live reads of `readAgain` (table names) run once more now,
// as after a change, so that a page read before meets the archive held as a first read would.
void holdArchive(ScreenContext &context, test::DatabaseHeldElsewhere::Keeps keeps, const QStringList &readAgain = {});
// Lets go of the archive held by holdArchive, if it is, and waits until every cell followed has
// been read again.
void releaseArchive(ScreenContext &context);

// The local fake of the online service the screens' program talks to; made at first use, before
// the service graph, whose address setting it becomes.
test::FakeOnlineService &screenOnlineService();

} // namespace kelvara::tools

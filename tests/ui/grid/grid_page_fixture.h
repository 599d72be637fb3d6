#pragma once

// A grid page over a real archive in a temporary folder, in a shown English window, and the
// helpers its tests drive it with: places seeded through the repository, pointer drags over
// cells, the open dialog's buttons.

#include <memory>
#include <optional>

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/grid/grid_area.h"
#include "ui/grid/grid_controls.h"
#include "ui/grid/grid_page.h"
#include "ui/grid/grid_view.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/segmented_switch.h"
#include "ui/undo/undo_shortcuts.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

class GridPageFixture
{
public:
    explicit GridPageFixture(QSize windowSize = {1000, 760})
        : window(windowSize)
    {
        applyTheme();
        pointCatalogServerAtNothing();
        services = AppServices::initialize(dir.path());
        providers = std::make_unique<Providers>(*services);
        new QVBoxLayout(&window.window);
        window.window.layout()->setContentsMargins(0, 0, 0, 0);
        shortcuts = new ui::UndoShortcuts(*providers, &window.window);
    }

    ~GridPageFixture()
    {
        page = nullptr;
        delete shortcuts;
        // The window and its page go before the hub they watch.
        while (QWidget *child = window.window.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        providers.reset();
        services.reset();
    }

    archive::ArchiveRepository &repo() const { return *services->archive().repository(); }

    // A cabinet with a grid (none: without one) and the drawers given as (id, row, col, spans).
    QString cabinet(std::optional<std::pair<int, int>> rowsCols = std::pair(4, 4))
    {
        archive::LocationInput input;
        input.code = QStringLiteral("C");
        input.name = QStringLiteral("Cabinet");
        input.kind = archive::LocationKind::cabinet;
        const QString id = await(repo().addLocation(input));
        if (rowsCols)
            await(repo().setGrid(id, rowsCols->first, rowsCols->second));
        return id;
    }

    QString drawer(const QString &parent, const QString &name, std::optional<archive::GridCell> cell)
    {
        archive::LocationInput input;
        input.code = name;
        input.name = name;
        input.kind = archive::LocationKind::drawer;
        input.parentId = parent;
        input.cell = cell;
        return await(repo().addLocation(input));
    }

    // Opens the page and waits until it shows the place (or knows it does not exist).
    ui::grid::GridPage *open(const QString &id, const std::optional<QString> &highlight = std::nullopt)
    {
        page = new ui::grid::GridPage(*providers, id, highlight, &window.window);
        window.window.layout()->addWidget(page);
        if (!window.window.isVisible() && !window.show())
            qFatal("the test window was not shown");
        waitUntilShown();
        return page;
    }

    // Waits until the page shows the archive as it is now: every provider it reads is ready.
    void waitUntilShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(providers->locationTreeProvider().isReady()
                                     && providers->inventoryRowsProvider().isReady()
                                     && !providers->occupancyProvider().isLoading() && !page->isLoading(),
                                 10000);
        settle(20);
    }

    ui::grid::GridArea *area() const { return page->gridView()->area(); }

    // Switches the page to design mode with the title bar's switch.
    void design()
    {
        QTest::mouseClick(page->modeSwitch(), Qt::LeftButton, {}, page->modeSwitch()->segmentCenter(1));
        QCOMPARE(page->mode(), ui::grid::GridMode::design);
    }

    void drag(std::pair<int, int> from, std::pair<int, int> to)
    {
        ui::grid::GridArea *a = area();
        const QPoint start = a->cellCenter(from.first, from.second);
        const QPoint end = a->cellCenter(to.first, to.second);
        QTest::mousePress(a, Qt::LeftButton, {}, start);
        QTest::mouseMove(a, start + QPoint(12, 12));
        QTest::mouseMove(a, end);
        QTest::mouseRelease(a, Qt::LeftButton, {}, end);
    }

    void tap(int row, int col)
    {
        QTest::mouseClick(area(), Qt::LeftButton, {}, area()->cellCenter(row, col));
    }

    ui::Dialog *topDialog() const { return ui::DialogHost::of(&window.window).top(); }

    // Clicks the button of the open dialog with that text.
    void answer(const QString &label)
    {
        QTRY_VERIFY(topDialog());
        auto *dialog = qobject_cast<ui::AlertDialog *>(topDialog());
        QVERIFY(dialog);
        for (QPushButton *button : dialog->buttons()) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + label));
    }

    // Chooses the entry of the open bottom sheet with that label.
    void choose(const QString &label)
    {
        QTRY_VERIFY(topDialog());
        auto *sheet = qobject_cast<ui::BottomSheet *>(topDialog());
        QVERIFY(sheet);
        for (ui::SheetMenuItem *item : sheet->items()) {
            if (item->titleLabel()->text() == label) {
                QTest::mouseClick(item, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry ") + label));
    }

    QString message() const { return ui::MessageArea::of(&window.window).text(); }

    // What the page shows: its tiles as "name@row,col rowSpan x colSpan" and the places not in
    // the grid as "name@-", sorted.
    QStringList shownLayout() const
    {
        const ui::grid::GridView::State &state = page->gridView()->state();
        QStringList cells;
        for (const ui::grid::GridTile &tile : state.tiles)
            cells.append(QStringLiteral("%1@%2,%3 %4x%5")
                             .arg(tile.place.name)
                             .arg(tile.cell.row)
                             .arg(tile.cell.col)
                             .arg(tile.cell.rowSpan)
                             .arg(tile.cell.colSpan));
        for (const archive::Location &place : state.unplaced)
            cells.append(place.name + QStringLiteral("@-"));
        cells.sort();
        return cells;
    }

    // Ctrl+Z, as the user takes the last change back.
    void undo() { QTest::keyClick(&window.window, Qt::Key_Z, Qt::ControlModifier); }

    // The pages opened on top of the grid page, the oldest first.
    QList<QWidget *> pushedPages() const { return ui::Navigator::of(&window.window).pushedPages(); }

    QTemporaryDir dir;
    TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    ui::grid::GridPage *page = nullptr;
    QPointer<ui::UndoShortcuts> shortcuts;
};

} // namespace kelvara::test

#pragma once

// A real archive for the widget tests of the lot views: part sizes in which every piece of 3001
// takes 64 mm³ (a box of 10 × 10 × 10 mm holds 9 of them by the default fill), places and lots,
// in a shown English window. Change times are whole seconds: lots made together have no order
// among them, so tests find them by id.

#include <memory>
#include <optional>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <sqlite3.h>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_test_dump.h"
#include "int_notifier.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/undo/undo_shortcuts.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

class LotsFixture
{
public:
    explicit LotsFixture(QSize size = {900, 800})
        : window(size)
    {
        applyTheme();
        pointCatalogServerAtNothing();
        const QString sizes = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
        writeFile(sizes, gzip("part,x,y,z\n3001,10,10,10\n3003,10,10,10\n"));
        services = AppServices::initialize(dir.filePath(QStringLiteral("support")));
        providers = std::make_unique<Providers>(*services, sizes);
        shortcuts = std::make_unique<ui::UndoShortcuts>(*providers, &window.window);
        new QVBoxLayout(&window.window);
        window.window.layout()->setContentsMargins(0, 0, 0, 0);
    }

    ~LotsFixture()
    {
        shortcuts.reset();
        delete content;
        providers.reset();
        services.reset();
    }

    archive::ArchiveRepository &repo() const { return *services->archive().repository(); }

    // A place; `small` gives it 10 × 10 × 10 mm inside.
    QString place(const QString &name, bool small = false)
    {
        const QString id = await(repo().addLocation({.kind = archive::LocationKind::box,
                                                     .name = name,
                                                     .innerSize = small ? std::optional(archive::InnerSize{10, 10, 10})
                                                                        : std::nullopt}));
        names.insert(id, name);
        return id;
    }

    // Adds pieces; the lot's id.
    QString stock(const QString &part, int color, qint64 quantity, const std::optional<QString> &place,
                  const QString &condition = archive::condition::newPart)
    {
        return await(repo().addStock(part, color, quantity, condition, place)).id;
    }

    // Every lot as "part color condition @place xN [notes]", sorted, as the archive has them now.
    QStringList lots() const
    {
        const QList<archive::Lot> all =
            await(repo().database()->run([](db::Connection &c) { return archive::selectRows<archive::Lot>(c); }));
        QStringList texts;
        for (const archive::Lot &lot : all) {
            QString text = QStringLiteral("%1 %2 %3 @%4 x%5")
                               .arg(lot.partNum)
                               .arg(lot.colorId)
                               .arg(lot.condition, lot.locationId ? names.value(*lot.locationId, *lot.locationId)
                                                                  : QStringLiteral("-"))
                               .arg(lot.quantity);
            if (!lot.notes.isEmpty())
                text += QStringLiteral(" [") + lot.notes + u']';
            texts.append(text);
        }
        texts.sort();
        return texts;
    }

    // Shows `widget` filling the window.
    void show(QWidget *widget)
    {
        content = widget;
        window.window.layout()->addWidget(widget);
        if (!window.show())
            qFatal("the test window was not shown");
    }

    // Waits until the rows and the tree hold what the archive holds now.
    bool caughtUp()
    {
        const qsizetype count = lots().size();
        return QTest::qWaitFor(
            [&] {
                const QList<InventoryRow> *rows = providers->inventoryRowsProvider().value();
                return providers->inventoryRowsProvider().isReady() && providers->locationTreeProvider().isReady()
                    && rows && rows->size() == count;
            },
            10000);
    }

    // The dialog on top; null when none is open.
    ui::AlertDialog *dialog() const { return qobject_cast<ui::AlertDialog *>(ui::DialogHost::of(&window.window).top()); }
    int dialogCount() const { return int(ui::DialogHost::of(&window.window).dialogs().size()); }
    // The button of the dialog on top labelled `label`; null when none is.
    QPushButton *dialogButton(const QString &label) const
    {
        if (ui::AlertDialog *top = dialog()) {
            for (QPushButton *button : top->buttons()) {
                if (button->text() == label)
                    return button;
            }
        }
        return nullptr;
    }

    QString message() const { return ui::MessageArea::of(&window.window).text(); }
    // Recorded changes of the archive so far.
    int changes() const { return services->localChanges().value(); }
    void undoByKey() { QTest::keyClick(&window.window, Qt::Key_Z, Qt::ControlModifier); }

    // Makes the archive's `event` ("UPDATE", "DELETE") on lots fail inside the database.
    void failLotWrites(const char *event, const char *message) { failWrites("lots", event, message); }

    // The same on the table `table`, until dropFailures.
    void failWrites(const char *table, const char *event, const char *message)
    {
        execute(QByteArray("CREATE TRIGGER refuse_") + table + "_" + event + " BEFORE " + event + " ON " + table
                + " BEGIN SELECT RAISE(ABORT, '" + message + "'); END;");
    }
    void dropFailures(const char *table, const char *event)
    {
        execute(QByteArray("DROP TRIGGER refuse_") + table + "_" + event + ";");
    }

    QString archiveFile() const
    {
        return QDir(dir.filePath(QStringLiteral("support"))).filePath(QStringLiteral("kelvara.db"));
    }

    // Runs `sql` on the archive file through a connection of its own.
    void execute(const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(archiveFile().toUtf8().constData(), &db), SQLITE_OK);
        // The providers may still be reading the archive.
        sqlite3_busy_timeout(db, 5000);
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    QTemporaryDir dir;
    TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    std::unique_ptr<ui::UndoShortcuts> shortcuts;
    QHash<QString, QString> names;
    QWidget *content = nullptr;
};

} // namespace kelvara::test

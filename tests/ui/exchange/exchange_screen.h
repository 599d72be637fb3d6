#pragma once

// A screen that imports and exports: the program's services over a real archive and a small real
// catalogue in a temporary folder, and a page in a shown English window with the undo keys.

#include <memory>

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_test_dump.h"
#include "data/exchange/color_table.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/exchange/import_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/undo/undo_shortcuts.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

class ExchangeScreen
{
public:
    // The catalogue knows the parts 3001 ("Brick 2 x 4") and 3023, and every colour a BrickLink
    // file can carry (those of the table and those written through the id Rebrickable gives
    // them), named "Color <id>". Every piece of 3001 takes 64 mm³ by the part sizes.
    ExchangeScreen()
        : window(QSize(900, 900))
    {
        applyTheme();
        pointCatalogServerAtNothing();
        const QString support = dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        {
            const std::shared_ptr<db::Database> catalog =
                catalog::openCatalogDatabase(support + QStringLiteral("/catalog.db"));
            await(catalog->write([](db::Connection &c) {
                c.execute(QStringLiteral("INSERT INTO part_categories (id, name) VALUES (11, 'Bricks')"));
                c.execute(QStringLiteral("INSERT INTO parts (part_num, name, category_id, material) VALUES "
                                         "('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3023', 'Plate 1 x 2', 11, 'Plastic')"));
                QList<int> colors;
                for (const auto &[bricklink, rebrickable] : kelvara::exchange::bricklinkToRebrickableColor())
                    colors.append(rebrickable);
                for (const auto &[rebrickable, bricklink] : kelvara::exchange::rebrickableToBricklinkWriteOnly())
                    colors.append(rebrickable);
                for (const int color : colors)
                    c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, '888888', 0)"),
                              color, QStringLiteral("Color %1").arg(color));
            }));
        }
        const QString sizes = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
        writeFile(sizes, gzip("part,x,y,z\n3001,10,10,10\n"));
        services = AppServices::initialize(support);
        providers = std::make_unique<Providers>(*services, sizes);
        auto *layout = new QVBoxLayout(&window.window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new QWidget;
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        undoKeys = std::make_unique<ui::UndoShortcuts>(*providers, &window.window);
    }

    ~ExchangeScreen()
    {
        undoKeys.reset();
        delete window.window.layout();
        qDeleteAll(window.window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        providers.reset();
        services.reset();
    }

    bool show() { return window.show(); }
    // `content` fills the page.
    void setContent(QWidget *content) { page->layout()->addWidget(content); }

    archive::ArchiveRepository &repo() const { return *services->archive().repository(); }

    QString addPlace(const QString &name, const std::optional<QString> &parent = std::nullopt,
                     const std::optional<archive::InnerSize> &size = std::nullopt)
    {
        return await(repo().addLocation({.kind = archive::LocationKind::box, .name = name, .parentId = parent,
                                         .innerSize = size}));
    }

    // A file in the temporary folder; its path.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        writeFile(path, content);
        return path;
    }

    // The lots as "part/colour condition xN @place [notes]", sorted, places by name, as the
    // providers show them now: compare with QTRY_COMPARE, they follow a change a moment later.
    QStringList lots() const
    {
        const QList<archive::Lot> rows = providers->lotsProvider().valueOr({});
        const QList<archive::Location> places = providers->locationsProvider().valueOr({});
        QStringList texts;
        for (const archive::Lot &lot : rows) {
            QString place = QStringLiteral("-");
            for (const archive::Location &p : places)
                if (lot.locationId == p.id)
                    place = p.name;
            QString text = QStringLiteral("%1/%2 %3 x%4 @%5")
                               .arg(lot.partNum)
                               .arg(lot.colorId)
                               .arg(lot.condition)
                               .arg(lot.quantity)
                               .arg(place);
            if (!lot.notes.isEmpty())
                text += QStringLiteral(" [%1]").arg(lot.notes);
            texts.append(text);
        }
        texts.sort();
        return texts;
    }

    // The wanted list as "part/colour condition xN [notes]", sorted, as the providers show it now.
    QStringList wanted() const
    {
        QStringList texts;
        for (const archive::WantedItem &item : providers->wantedProvider().valueOr({}))
            texts.append(QStringLiteral("%1/%2 %3 x%4%5")
                             .arg(item.partNum)
                             .arg(item.colorId)
                             .arg(item.condition)
                             .arg(item.quantity)
                             .arg(item.notes.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(item.notes)));
        texts.sort();
        return texts;
    }

    ui::Dialog *topDialog() const { return ui::DialogHost::of(&window.window).top(); }
    ui::exchange::ImportDialog *importDialog() const
    {
        return qobject_cast<ui::exchange::ImportDialog *>(topDialog());
    }
    QString message() const { return ui::MessageArea::of(&window.window).text(); }

    QTemporaryDir dir;
    TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    std::unique_ptr<ui::UndoShortcuts> undoKeys;
    QWidget *page = nullptr;
};

} // namespace kelvara::test

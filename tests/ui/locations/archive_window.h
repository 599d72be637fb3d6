#pragma once

// A real archive in a temporary folder with its providers, an English window over it and the
// undo keys, for the widget tests of the place dialogs and of dragging places.

#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "preferences_store.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/undo/undo_shortcuts.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

struct ArchiveWindow
{
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    std::unique_ptr<Providers> providers = std::make_unique<Providers>(*services);
    TestWindow w;
    ui::UndoShortcuts shortcuts{*providers, &w.window};

    explicit ArchiveWindow(QSize size)
        : w(size)
    {
        pointCatalogServerAtNothing();
    }

    archive::ArchiveRepository &repo() { return *services->archive().repository(); }

    QString add(const QString &name, archive::LocationKind kind, const std::optional<QString> &parent = std::nullopt,
                std::optional<archive::InnerSize> size = std::nullopt)
    {
        return await(repo().addLocation({.code = {}, .kind = kind, .name = name, .parentId = parent, .innerSize = size}));
    }

    QList<archive::Location> places()
    {
        return await(repo().database()->run([](db::Connection &c) { return archive::selectRows<archive::Location>(c); }));
    }

    std::optional<archive::Location> placeNamed(const QString &name)
    {
        for (const archive::Location &place : places()) {
            if (place.name == name)
                return place;
        }
        return std::nullopt;
    }

    // The places open in the list, as stored.
    QStringList openSet() { return services->preferencesStore().value().expandedLocations.value_or(QStringList()); }

    // Waits until the providers' tree holds every place of the archive.
    bool treeCaughtUp()
    {
        const qsizetype count = places().size();
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const archive::LocationTree *tree = providers->locationTreeProvider().value();
            if (providers->locationTreeProvider().isReady() && tree && tree->places().size() == count)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return false;
    }

    // Ctrl+Z on the window, as the user undoes with no text field focused.
    void undoByKey() { QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier); }
};

} // namespace kelvara::test

#pragma once

// The program's root view over a real archive in a temporary folder, as its own shown and active
// window, in English unless a test asks for another language.

#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "preferences_store.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/recognition/fake_camera.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

class AppFixture
{
public:
    // `prepare`, when given, fills the support folder before the program starts on it.
    explicit AppFixture(QSize size = {1000, 700}, std::optional<QString> language = QStringLiteral("en"),
                        const std::function<void(const QString &folder)> &prepare = {})
    {
        if (prepare)
            prepare(dir.path());
        applyTheme();
        pointCatalogServerAtNothing();
        ui::recognition::setCameraSystem(&cameras);
        services = AppServices::initialize(dir.path());
        if (language)
            setPreferences({.languageCode = LanguageChoice{language}});
        providers = std::make_unique<Providers>(*services);
        app = std::make_unique<ui::KelvaraApp>(*providers);
        app->resize(size);
    }

    ~AppFixture()
    {
        // The window and its pages go before the hub they watch.
        app.reset();
        providers.reset();
        services.reset();
        ui::recognition::setCameraSystem(nullptr);
    }

    // Shows the window and waits until it is active.
    bool show()
    {
        app->show();
        QApplication::setActiveWindow(app.get());
        return QTest::qWaitForWindowActive(app.get());
    }

    void setPreferences(const PreferencesChange &change)
    {
        PreferencesStore &store = services->preferencesStore();
        await(store.update(store.value().copyWith(change)));
    }

    archive::ArchiveRepository &repo() const { return *services->archive().repository(); }
    ui::HomePage *home() const { return app->homePage(); }
    QString message() const { return ui::MessageArea::of(app.get()).text(); }

    // A change the history can undo: a new lot of 3001 in red, in no place.
    void addStock(int quantity = 1) { await(repo().addStock(QStringLiteral("3001"), 4, quantity, QStringLiteral("N"), {})); }
    // The pieces of the archive as the providers show them now (-1 before the first read);
    // compare with QTRY_COMPARE, they follow a change a moment later.
    qint64 pieces() const
    {
        const archive::ArchiveStats *stats = providers->statsProvider().value();
        return stats ? stats->pieces : -1;
    }

    // Whether no provider a view watches is loading: the window shows what it has read.
    bool loaded() const
    {
        for (ProviderBase *provider : providers->findChildren<ProviderBase *>()) {
            if (provider->isWatched() && provider->isLoading())
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
    // No test reaches the computer's cameras: these list none unless a test adds one.
    ui::recognition::FakeCameraSystem cameras;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    std::unique_ptr<ui::KelvaraApp> app;
};

} // namespace kelvara::test

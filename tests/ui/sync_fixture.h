#pragma once

// One computer of a synchronisation test: its support folder, which names the service's address
// in its settings (none: no online service), its keychain in memory, and its services and
// provider hub; optionally an English window with a screen widget to start actions from.

#include <memory>
#include <optional>

#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include "app_services.h"
#include "providers.h"
#include "support/http_test_server.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/sync_state_store.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

namespace kelvara::test {

// An answer of the online service that breaks off after its head, `delay` after the request: the
// program finds the service out of reach. (A connection closed before the head would be asked
// again by Qt's network access, and get the service's true answer.)
inline HttpReply cutShortReply(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    HttpReply reply = HttpReply::json("{}");
    reply.delay = delay;
    reply.fault = HttpReply::Fault::drop;
    reply.faultAfter = 0;
    return reply;
}

struct SyncComputer
{
    QTemporaryDir dir;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    std::unique_ptr<TestWindow> window;
    // Where actions start from, inside the window; deleting it plays a screen that has gone.
    QWidget *screen = nullptr;

    explicit SyncComputer(const std::optional<QUrl> &service, bool withProviders = true)
    {
        if (service)
            setService(*service);
        services = AppServices::initialize(dir.path(), storage);
        if (withProviders)
            providers = std::make_unique<Providers>(*services);
    }

    ~SyncComputer()
    {
        delete screen;
        window.reset();
        providers.reset();
        services.reset();
    }

    // Shows an English window of `size` holding the screen widget.
    void showWindow(QSize size = {800, 600})
    {
        window = std::make_unique<TestWindow>(size);
        auto *layout = new QVBoxLayout(&window->window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new QWidget;
        layout->addWidget(screen);
        window->show();
    }

    // The program again over the same folder and keychain.
    void restart()
    {
        providers.reset();
        services.reset();
        services = AppServices::initialize(dir.path(), storage);
        providers = std::make_unique<Providers>(*services);
    }

    // Names `service` in the settings: the address the program takes at its next start.
    void setService(const QUrl &service)
    {
        writeFile(dir.filePath(QStringLiteral("preferences.json")),
                  QStringLiteral(R"({"onlineServiceUrl":"%1","languageCode":"en"})").arg(service.toString()).toUtf8());
    }

    sync::SyncStateStore &store() { return services->syncStateStore(); }
    QString message() { return ui::MessageArea::of(&window->window).text(); }
};

} // namespace kelvara::test

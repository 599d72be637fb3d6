// The application's entry, exported for the program that hosts the library.
#include <exception>
#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

#include "app_services.h"
#include "data/catalog/catalog_settings.h"
#include "l10n/localizations_delegate.h"
#include "license_registry.h"
#include "providers.h"
#include "recognition/recognition_server.h"
#include "sync/sync_service.h"
#include "ui/app_fonts.h"
#include "ui/kelvara_app.h"
#include "ui/shared/wheel_focus.h"

#if defined(KELVARA_APP_LIBRARY)
#define KELVARA_EXPORT __attribute__((visibility("default")))
#else
#define KELVARA_EXPORT
#endif

namespace {

// Keeps the service graph and the provider hub over it for as long as the window that shows
// the root view: they end once that window is destroyed, after every view in it (dialogs and
// messages included), and so before the application object, while it still delivers events.
// The hub goes before the graph it reads. Should the window outlive the application object,
// they end with it, the owner's parent.
class ServicesOwner : public QObject
{
public:
    ServicesOwner(std::unique_ptr<kelvara::AppServices> services, QObject *parent)
        : QObject(parent)
        , m_services(std::move(services))
        , m_providers(std::make_unique<kelvara::Providers>(*m_services))
    {
    }

    kelvara::Providers &providers() const { return *m_providers; }
    // None once the window has gone.
    kelvara::AppServices *services() const { return m_services.get(); }

    // Follows the window `root` is shown in; root itself until it is put into one.
    void followWindowOf(QWidget *root)
    {
        m_root = root;
        root->installEventFilter(this);
        watchWindow(root);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_root && event->type() == QEvent::ParentChange)
            watchWindow(m_root->window());
        // A widget's last event: its children are gone by now.
        if (watched == m_window && event->type() == QEvent::Destroy) {
            m_window = nullptr;
            endServices();
        }
        return false;
    }

private:
    void watchWindow(QWidget *window)
    {
        if (window == m_window)
            return;
        if (m_window && m_window != m_root)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_root)
            window->installEventFilter(this);
    }

    void endServices()
    {
        m_providers.reset();
        m_services.reset();
    }

    std::unique_ptr<kelvara::AppServices> m_services;
    std::unique_ptr<kelvara::Providers> m_providers;
    QPointer<QWidget> m_root;
    QWidget *m_window = nullptr; // followed until its Destroy event
};

// Tells the user why the start failed, in the system's language: the preferences may be
// what could not be read.
void showStartFailure(const QString &error)
{
    qCritical("Kelvara could not start: %s", qPrintable(error));
    const auto locale = kelvara::l10n::resolveLocale(std::nullopt, QLocale::system().uiLanguages());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvara"),
                    kelvara::l10n::lookupAppLocalizations(locale)->startFailed(error));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

// Runs inside the application object the program made. The arguments are those after the
// program's name, in UTF-8 (argv[argc] is null); none of them is read yet.
// Returns the root view, or none after telling the user why the start failed (the
// program then ends with exit code 1).
extern "C" KELVARA_EXPORT QWidget *kelvaraAppMain(int argc, char **argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    kelvara::registerFontLicenses(kelvara::LicenseRegistry::global());
    for (const QString &file : kelvara::ui::loadApplicationFonts())
        qWarning("The font %s could not be loaded", qPrintable(file));

    kelvara::catalog::applyCatalogUrlOverride();
    kelvara::recognition::applyRecognitionUrlOverride();
    std::unique_ptr<kelvara::AppServices> services;
    try {
        services = kelvara::AppServices::initialize();
    } catch (const std::exception &e) {
        showStartFailure(QString::fromUtf8(e.what()));
        return nullptr;
    }
    kelvara::ui::installWheelFocusRule(QCoreApplication::instance());
    auto *owner = new ServicesOwner(std::move(services), QCoreApplication::instance());
    auto *root = new kelvara::ui::KelvaraApp(owner->providers());
    owner->followWindowOf(root);
    // Once the window has its first data: a change the dirty flag missed (a backup put back by
    // hand, a write lost to a crash) shows as one.
    QTimer::singleShot(1000, owner, [owner] {
        if (kelvara::AppServices *services = owner->services())
            services->syncService().checkForLocalChanges();
    });
    return root;
}

#pragma once

// What widget tests of the shared views need: the theme applied to the whole application as the
// shell applies it, and a shown, active window inside an English localisation scope.

#include <memory>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "data/catalog/catalog_settings.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"
#include "ui/app_fonts.h"
#include "ui/theme/kelvara_proxy_style.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_qt.h"

namespace kelvara::test {

// The theme of `palette` in `brightness` on every widget: style, palette, fonts, style sheet.
inline void applyTheme(AppPalette palette = AppPalette::scaffale, ui::Brightness brightness = ui::Brightness::light)
{
    static const bool fontsLoaded = ui::loadApplicationFonts().isEmpty();
    Q_UNUSED(fontsLoaded);
    if (!qobject_cast<ui::KelvaraProxyStyle *>(QApplication::style()))
        QApplication::setStyle(new ui::KelvaraProxyStyle);
    const ui::Theme theme = ui::buildTheme(palette, brightness);
    ui::setCurrentTheme(theme);
    QApplication::setPalette(ui::qPaletteFor(theme));
    QApplication::setFont(ui::applicationFontFor(theme));
    qApp->setStyleSheet(ui::styleSheetFor(theme));
}

// Part pictures come from a local address that answers nothing: never the internet.
inline void pointCatalogServerAtNothing()
{
    catalog::CatalogServer server;
    server.scheme = QStringLiteral("http");
    server.host = QStringLiteral("127.0.0.1");
    server.port = 9;
    catalog::setCatalogServer(server);
}

// The message catalogue of `language` ("en", "de", ...), for tests of texts without a window.
inline std::shared_ptr<const l10n::AppLocalizations> localizationsFor(const QString &language)
{
    return l10n::AppLocalizations::delegate.load(l10n::AppLocale::fromString(language)).result();
}

// A top-level window in English, shown and active, so that focus and keys behave as on a desktop.
struct TestWindow
{
    l10n::LocalizationScope scope;
    QWidget window;

    explicit TestWindow(QSize size = {800, 600})
    {
        scope.setSystemLanguages({QStringLiteral("en-US")});
        scope.setPreferredLanguage(QStringLiteral("en"));
        scope.attach(&window);
        window.setAutoFillBackground(true);
        window.resize(size);
    }

    // Shows the window and waits until it is active.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace kelvara::test

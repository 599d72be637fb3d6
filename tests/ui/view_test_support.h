#pragma once

// What widget tests of the shared views need: the theme applied to the whole application as the
// shell applies it, and a shown, active window inside an English localisation scope.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "data/catalog/catalog_settings.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"
#include "support/test_support.h"
#include "ui/app_fonts.h"
#include "ui/shared/failed_reads.h"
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

// The contrast of two opaque colours by the WCAG formula: 1 (none) to 21 (black on white).
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Of the pixels of `area` in `image`, the one that stands out most from `background`.
inline QColor strongestAgainst(const QImage &image, const QRect &area, const QColor &background)
{
    QColor strongest = background;
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double ratio = contrastRatio(c, background);
            if (ratio > best) {
                best = ratio;
                strongest = c;
            }
        }
    }
    return strongest;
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

// The ways in which a page reads again what another program kept it from reading, one row each
// in the column "how": "wait" for it to do so by itself, "retry" by its button, "key" typed into
// its search (where the search shows beside a failure), a new "page", the page "show"n again.
inline void readAgainRows(bool typing)
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by itself") << QStringLiteral("wait");
    QTest::newRow("through Retry") << QStringLiteral("retry");
    if (typing)
        QTest::newRow("at the next key") << QStringLiteral("key");
    QTest::newRow("on a new page") << QStringLiteral("page");
    QTest::newRow("shown again") << QStringLiteral("show");
}

// The two ways another program holds the archive, one row each in the column "keeps": in the
// middle of a change of its own (writes kept out) and as a tool that locks the file for itself
// (reads kept out too).
inline void heldElsewhereRows()
{
    QTest::addColumn<DatabaseHeldElsewhere::Keeps>("keeps");
    QTest::newRow("a change of another program") << DatabaseHeldElsewhere::Keeps::writesOut;
    QTest::newRow("a tool that locks the file for itself") << DatabaseHeldElsewhere::Keeps::readsOut;
}

// Another period in which the pages read a failed read again by themselves, for as long as it
// lives: an hour leaves the reading again to what the test does.
class ReadRetryPeriod
{
public:
    explicit ReadRetryPeriod(std::chrono::milliseconds period)
        : m_before(ui::FailedReads::period())
    {
        ui::FailedReads::setPeriod(period);
    }
    // An hour unless the row of readAgainRows waits for the page.
    explicit ReadRetryPeriod(const QString &how)
        : ReadRetryPeriod(how == QStringLiteral("wait") ? ui::FailedReads::period()
                                                        : std::chrono::milliseconds(std::chrono::hours(1)))
    {
    }
    ~ReadRetryPeriod() { ui::FailedReads::setPeriod(m_before); }
    ReadRetryPeriod(const ReadRetryPeriod &) = delete;
    ReadRetryPeriod &operator=(const ReadRetryPeriod &) = delete;

private:
    std::chrono::milliseconds m_before;
};

} // namespace kelvara::test

/*
 * Checks the shipped icon set against the list in tools/assets/icons.txt, then checks how icons
 * are drawn. listedIcons turns each list entry into a name, a form and an expected file name. The
 * shipping test requires every listed icon to exist and draw something, and requires the files in
 * the outlined resource folder to match the sorted list exactly. inkOf and strongestAlpha render
 * an icon at 48 by 48 and read its pixels, so the colour tests compare sets of fully opaque
 * colours rather than whole images.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QtTest>

#include "support/test_support.h"
#include "ui/icons.h"

using namespace kelvara::ui;

namespace {

// One entry of the icon list: the name as written, the form chosen by an optional second word, and
// the resource file name derived from both.
struct Listed
{
    QString name;
    IconForm form;
    QString file;
};

// The icons tools/assets/icons.txt asks for.
QList<Listed> listedIcons()
{
    QList<Listed> icons;
    // Each entry arrives as its words; entries whose first word is "package" are skipped and give
    // no icon.
    for (const QStringList &words : kelvara::test::listFileEntries(QStringLiteral("tools/assets/icons.txt"))) {
        if (words.first() == QLatin1String("package"))
            continue;
        // Only a second word of exactly "fill" selects the filled form; a one-word entry, or any
        // other second word, is outlined. For example "settings fill" gives settings-fill.svg and
        // "undo" gives undo.svg.
        const bool filled = words.size() > 1 && words.at(1) == QLatin1String("fill");
        icons.append({words.first(), filled ? IconForm::filled : IconForm::outlined,
                      words.first() + (filled ? QStringLiteral("-fill.svg") : QStringLiteral(".svg"))});
    }
    return icons;
}

// The colours of the pixels the icon covers (fully or partly), without their coverage.
QSet<QRgb> inkOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    // ARGB32 is the non-premultiplied format, so an opaque pixel's RGB is the drawn colour itself.
    const QImage image = icon.pixmap(QSize(48, 48), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Only fully opaque pixels count. Antialiased edge pixels would add blended shades, so
            // an icon drawn in one colour yields a set holding exactly that colour.
            if (qAlpha(p) == 255)
                ink.insert(p);
        }
    }
    return ink;
}

// The highest alpha of any pixel at 48 by 48 in the given mode, or 0 for an empty image. Used to
// compare how strongly the normal and disabled modes draw.
int strongestAlpha(const QIcon &icon, QIcon::Mode mode)
{
    const QImage image = icon.pixmap(QSize(48, 48), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            alpha = qMax(alpha, qAlpha(image.pixel(x, y)));
    }
    return alpha;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shipsExactlyTheListedIcons();
    void drawsInTheGivenColour();
    void followsThePaletteAndDims();
    void unknownNameGivesNoIcon();
};

void TestIcons::shipsExactlyTheListedIcons()
{
    const QList<Listed> listed = listedIcons();
    // The floor on the count makes an unread or nearly empty list fail here, instead of passing
    // the per-icon checks with almost nothing to check.
    QVERIFY(listed.size() > 50);
    QStringList files;
    for (const Listed &icon : listed) {
        QVERIFY2(hasIcon(icon.name, icon.form), qPrintable(icon.file));
        QVERIFY2(!inkOf(kelvara::ui::icon(icon.name, icon.form, Qt::black)).isEmpty(), qPrintable(icon.file));
        files.append(icon.file);
    }
    // The directory listing comes back sorted by name, so the expected names are sorted too. Any
    // extra or missing file makes the two lists differ.
    files.sort();
    QCOMPARE(QDir(QStringLiteral(":/assets/icons/outlined")).entryList(QDir::Files, QDir::Name), files);
    QVERIFY(QFile(QStringLiteral(":/assets/icons/LICENSE.txt")).open(QIODevice::ReadOnly));
}

void TestIcons::drawsInTheGivenColour()
{
    // An icon drawn in a given colour must produce that colour and nothing else among its opaque
    // pixels, in the outlined and in the filled form.
    QCOMPARE(inkOf(icon(QStringLiteral("undo"), QColor(0xFF0055BF))), QSet<QRgb>{0xFF0055BF});
    QCOMPARE(inkOf(icon(QStringLiteral("dashboard"), QColor(0xFFC91A09), IconForm::filled)), QSet<QRgb>{0xFFC91A09});
    // The filled form covers more than the outline.
    const QImage outlined = icon(QStringLiteral("settings")).pixmap(48).toImage();
    const QImage filled = icon(QStringLiteral("settings"), IconForm::filled).pixmap(48).toImage();
    // Only a difference is required; it may lie anywhere in the image.
    QVERIFY(outlined != filled);
}

void TestIcons::followsThePaletteAndDims()
{
    // The icon is made once, without a colour. The palette changes below must change what this
    // same object draws, so its colour is taken when it is painted.
    const QIcon redo = icon(QStringLiteral("redo"));
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::WindowText, QColor(0xFF18202B));
    QApplication::setPalette(palette);
    QCOMPARE(inkOf(redo), QSet<QRgb>{0xFF18202B});
    palette.setColor(QPalette::WindowText, QColor(0xFFE6EBF1));
    QApplication::setPalette(palette);
    QCOMPARE(inkOf(redo), QSet<QRgb>{0xFFE6EBF1});
    // The saved palette is restored so that later tests see the original colours.
    QApplication::setPalette(saved);

    QCOMPARE(strongestAlpha(redo, QIcon::Normal), 255);
    // In disabled mode the strongest alpha must be within one of 97, against full opacity in
    // normal mode.
    QVERIFY(qAbs(strongestAlpha(redo, QIcon::Disabled) - 97) <= 1);
}

void TestIcons::unknownNameGivesNoIcon()
{
    QVERIFY(!hasIcon(QStringLiteral("no_such_icon")));
    // A known name asked for in a form it does not have is also reported missing.
    QVERIFY(!hasIcon(QStringLiteral("undo"), IconForm::filled));
    // Asking for an unknown name is expected to log a warning containing that name. ignoreMessage
    // declares the warning as expected, and the test fails if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no_such_icon")));
    QVERIFY(icon(QStringLiteral("no_such_icon")).isNull());
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"

// Draws the product logo, a red brick mark, into assets/icon ("make logo"): logo.png at 512
// and logo_small.png at 96 pixels, on a transparent background.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "ui/shared/brick_drawings.h"

namespace {

// The red of the bricks.
constexpr QRgb kLogoRed = 0xFFC91A09;

bool drawLogo(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    kelvara::ui::paintBrickMark(painter, QSizeF(size, size), QColor::fromRgba(kLogoRed));
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logo_tool <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const auto &[name, size] : {std::pair{"logo.png", 512}, std::pair{"logo_small.png", 96}}) {
        if (!drawLogo(folder.filePath(QString::fromLatin1(name)), size)) {
            std::fprintf(stderr, "could not write %s\n", name);
            return 1;
        }
    }
    return 0;
}

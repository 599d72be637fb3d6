// Draws the product logo, a red brick mark, into assets/icon ("make logo"): logo.png at 512
// and logo_small.png at 96 pixels, on a transparent background, and kelvara.ico, the program's
// icon, with the nine sizes Windows asks for (each drawn at its size, stored as PNG).
#include <array>
#include <cstdio>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include "ui/shared/brick_drawings.h"

namespace {

// The red of the bricks.
constexpr QRgb kLogoRed = 0xFFC91A09;

constexpr std::array kIconSizes{16, 20, 24, 32, 40, 48, 64, 96, 256};

QImage drawLogo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    kelvara::ui::paintBrickMark(painter, QSizeF(size, size), QColor::fromRgba(kLogoRed));
    painter.end();
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template <typename T>
void appendLittleEndian(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// An icon file: its directory (ICONDIR, then one ICONDIRENTRY per picture) and the pictures.
QByteArray iconFile()
{
    QList<QByteArray> pictures;
    for (int size : kIconSizes)
        pictures.append(pngOf(drawLogo(size)));

    QByteArray out;
    appendLittleEndian<quint16>(out, 0); // reserved
    appendLittleEndian<quint16>(out, 1); // an icon
    appendLittleEndian<quint16>(out, quint16(pictures.size()));
    quint32 offset = 6 + 16 * quint32(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const int size = kIconSizes[size_t(i)];
        out.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        appendLittleEndian<quint16>(out, 1); // planes
        appendLittleEndian<quint16>(out, 32); // bits per pixel
        appendLittleEndian<quint32>(out, quint32(pictures[i].size()));
        appendLittleEndian<quint32>(out, offset);
        offset += quint32(pictures[i].size());
    }
    for (const QByteArray &picture : pictures)
        out.append(picture);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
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
        if (!writeFile(folder.filePath(QString::fromLatin1(name)), pngOf(drawLogo(size)))) {
            std::fprintf(stderr, "could not write %s\n", name);
            return 1;
        }
    }
    if (!writeFile(folder.filePath(QStringLiteral("kelvara.ico")), iconFile())) {
        std::fprintf(stderr, "could not write kelvara.ico\n");
        return 1;
    }
    return 0;
}

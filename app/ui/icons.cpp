/*
 * Turns the shipped SVG symbols into icons. icon() checks that the resource exists, loads a
 * QSvgRenderer and wraps it in SymbolEngine. SymbolEngine renders at the requested size and pixel
 * ratio, then paints one colour through the symbol's alpha. Without a colour, the icon is marked
 * as a mask and takes the palette's window-text colour when drawn. tintedIcon wraps such a mask
 * icon in TintEngine, which asks a callback for its colour on each draw. symbolPixmap caches
 * rendered pixmaps by name, form, colour, size and ratio.
 */
#include "ui/icons.h"

#include <memory>

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtDebug>

namespace kelvara::ui {

namespace {

QString iconPath(const QString &name, IconForm form)
{
    // Both forms share one folder: "manage_search" outlined is manage_search.svg, and filled adds
    // "-fill".
    return QStringLiteral(":/assets/icons/outlined/%1%2.svg")
        .arg(name, form == IconForm::filled ? QStringLiteral("-fill") : QString());
}

// Draws a one-colour SVG symbol at any size, tinted when it is drawn.
class SymbolEngine : public QIconEngine
{
public:
    SymbolEngine(std::shared_ptr<QSvgRenderer> renderer, const QColor &color)
        : m_renderer(std::move(renderer))
        , m_color(color)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Drawing at the device's pixel ratio keeps the symbol sharp on high-density screens;
        // without a device, the ratio is 1.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, render(rect.size(), mode, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return QPixmap::fromImage(render(size, mode, scale));
    }

    // The clone shares the loaded renderer through the shared pointer instead of reading the SVG
    // again.
    QIconEngine *clone() const override { return new SymbolEngine(m_renderer, m_color); }
    QString key() const override { return QStringLiteral("kelvara-symbol"); }

private:
    QImage render(const QSize &size, QIcon::Mode mode, qreal scale) const
    {
        // The image is sized in device pixels: 24×24 at ratio 2 gives 48×48.
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // An invalid colour falls back to the palette at render time, so a mask icon follows
        // palette changes.
        QColor color = m_color.isValid() ? m_color : QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
        // Disabled icons keep 38 % of their colour's alpha.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        QPainter painter(&image);
        m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        // SourceIn keeps the SVG's coverage and replaces its colours with the single tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        // With the ratio set, the 48-pixel image paints into a 24-unit rectangle.
        image.setDevicePixelRatio(scale);
        return image;
    }

    std::shared_ptr<QSvgRenderer> m_renderer;
    QColor m_color;
};

// Another icon's shape (its alpha) in one colour.
class TintEngine : public QIconEngine
{
public:
    TintEngine(QIcon source, std::function<QColor()> colorOf)
        : m_source(std::move(source))
        , m_colorOf(std::move(colorOf))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The source is always taken in Normal mode, so disabled dimming is applied once, here.
        QImage image = m_source.pixmap(size, scale, QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Called on every draw, so the colour follows whatever the callback returns at that
        // moment.
        QColor color = m_colorOf();
        if (!color.isValid())
            color = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        return QPixmap::fromImage(image);
    }

    QIconEngine *clone() const override { return new TintEngine(m_source, m_colorOf); }
    QString key() const override { return QStringLiteral("kelvara-tint"); }

private:
    QIcon m_source;
    std::function<QColor()> m_colorOf;
};

} // namespace

QIcon icon(const QString &name, IconForm form, const QColor &color)
{
    // A missing symbol logs a warning and yields a null QIcon.
    if (!hasIcon(name, form)) {
        qWarning("No icon named %s is shipped in that form", qPrintable(name));
        return QIcon();
    }
    auto renderer = std::make_shared<QSvgRenderer>(iconPath(name, form));
    QIcon symbol(new SymbolEngine(std::move(renderer), color));
    // Only colourless icons are masks, and only masks are recoloured by tintedIcon.
    symbol.setIsMask(!color.isValid());
    return symbol;
}

QIcon icon(const QString &name, const QColor &color, IconForm form)
{
    return icon(name, form, color);
}

QPixmap symbolPixmap(const QString &name, const QColor &color, int size, qreal ratio, IconForm form)
{
    // One cache for the whole process, holding up to 256 pixmaps at the default cost of 1 each.
    static QCache<QString, QPixmap> drawn(256);
    // The colour enters as its rgba number, so the same symbol in two colours gives two entries.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(name)
                            .arg(form == IconForm::filled ? 1 : 0)
                            .arg(color.rgba())
                            .arg(size)
                            .arg(ratio);
    if (const QPixmap *pixmap = drawn.object(key))
        return *pixmap;
    auto *pixmap = new QPixmap(icon(name, form, color).pixmap(QSize(size, size), ratio));
    // The copy is taken before insert, because the cache owns the pointer and may delete it when
    // it evicts.
    const QPixmap result = *pixmap;
    drawn.insert(key, pixmap);
    return result;
}

bool hasIcon(const QString &name, IconForm form)
{
    // Existence of the resource file alone decides whether a form is shipped.
    return QFile::exists(iconPath(name, form));
}

QIcon tintedIcon(const QIcon &icon, std::function<QColor()> colorOf)
{
    // Null icons and icons with a fixed colour are returned unchanged.
    if (icon.isNull() || !icon.isMask())
        return icon;
    return QIcon(new TintEngine(icon, std::move(colorOf)));
}

} // namespace kelvara::ui

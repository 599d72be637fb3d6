#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace kelvara::ui {

// The measures of a part picture of `size`: corners of 12 from 100 on, else 8; the colour strip
// size ÷ 16 high within 3 … 5 (0 without one); the picture's place, 2 in from the left, top and
// right, and from the bottom 2, or the strip's height + 1.
struct PartImageGeometry
{
    double radius = 0;
    double stripHeight = 0;
    QRectF picture;

    static PartImageGeometry of(double size, bool withStrip);
};

// Paints a part's picture box of `box.width()` at `box`: the white box with rounded corners, the
// picture centred in it (`picture`, already scaled to fit PartImageGeometry's picture rectangle),
// or the puzzle piece when it is null, the strip and the outline. Reads the current theme.
void paintPartImage(QPainter &painter, const QRectF &box, const QPixmap &picture, std::optional<QColor> stripColor);

// A part's picture in a size × size white box with a thin outline and rounded corners, with an
// optional strip of the part's colour along the bottom. It comes from the shared ImageLoader; until
// it is there, and when it cannot be had, a puzzle piece stands in its place. A picture already
// in memory shows at once.
class PartImage : public QWidget
{
    Q_OBJECT
public:
    PartImage(const QString &url, double size, std::optional<QColor> stripColor = std::nullopt,
              QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setStripColor(std::optional<QColor> color);

    // Whether the picture is shown (else the puzzle piece).
    bool hasPicture() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return {qRound(m_size), qRound(m_size)}; }

Q_SIGNALS:
    // The picture arrived and is shown.
    void pictureShown();
    // The picture could not be had; the puzzle piece stays.
    void pictureFailed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void request();

    QString m_url;
    double m_size;
    std::optional<QColor> m_strip;
    QImage m_image;
    // The picture scaled for the screen, and for which size.
    QPixmap m_scaled;
    QSize m_scaledFor;
};

} // namespace kelvara::ui

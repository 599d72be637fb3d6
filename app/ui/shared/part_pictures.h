#pragma once

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSizeF>
#include <QString>

// Part pictures for a view that paints many of them itself (the rows of a long list): each
// picture is asked of the shared ImageLoader once, scaled once per size and kept while the view
// lives; the view is told to repaint when one arrives.
//
//   const QPixmap picture = m_pictures->picture(url, geometry.picture.size(), ratio);
//   paintPartImage(painter, box, picture, strip);      // the puzzle piece while it is null
namespace kelvara::ui {

class PartPictures : public QObject
{
    Q_OBJECT
public:
    explicit PartPictures(QObject *parent = nullptr);

    // The picture at `url` scaled to fit `size` (logical pixels) at `ratio`; null while it loads
    // and when it cannot be had (a failed address is not asked again by this view).
    QPixmap picture(const QString &url, const QSizeF &size, qreal ratio);

Q_SIGNALS:
    // A picture asked for has arrived: paint again.
    void arrived();

private:
    QCache<QString, QPixmap> m_scaled;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace kelvara::ui

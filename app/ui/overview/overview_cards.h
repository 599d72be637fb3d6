#pragma once

#include <optional>

#include <QList>
#include <QPixmap>
#include <QWidget>

#include "data/archive/archive_reads.h"
#include "data/catalog/catalog_database.h"
#include "ui/shared/brick_drawings.h"
#include "ui/theme/theme_widgets.h"

class QLabel;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

class ElidedLabel;

namespace overview {

// One statistic: its symbol, its value and its label, each on one line.
class StatTile : public Card
{
    Q_OBJECT
public:
    explicit StatTile(const QString &icon, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setLabel(const QString &label);
    ElidedLabel *valueLabel() const { return m_value; }
    ElidedLabel *label() const { return m_label; }

private:
    ElidedLabel *m_value;
    ElidedLabel *m_label;
};

// The five statistics in as many columns as the width allows (statColumns), flowing and
// wrapping 12 apart.
class StatGrid : public QWidget
{
    Q_OBJECT
public:
    explicit StatGrid(QWidget *parent = nullptr);

    void setStats(const archive::ArchiveStats &stats);
    const QList<StatTile *> &tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;
    void arrange();

    QList<StatTile *> m_tiles;
    archive::ArchiveStats m_stats;
};

// As many colour dots as the colour's share of the first colour's pieces fills of the width.
class DotBar : public QWidget
{
    Q_OBJECT
public:
    explicit DotBar(QWidget *parent = nullptr);

    void setShare(qint64 pieces, qint64 maxPieces, const std::optional<catalog::CatalogColor> &color);
    // The dots drawn at the present width.
    int dotCount() const;

    QSize sizeHint() const override { return {120, 12}; }
    QSize minimumSizeHint() const override { return {0, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_pieces = 0;
    qint64 m_maxPieces = 1;
    std::optional<catalog::CatalogColor> m_color;
    // One knob drawn once, for every dot: a knob's paths cost as much as a whole frame.
    QPixmap m_knob;
    KnobDrawing m_knobDrawn;
};

// A card with a title and rows, or "Nothing to show yet." when it has none.
class ListCard : public Card
{
    Q_OBJECT
public:
    explicit ListCard(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Replaces the rows (deleting the old ones); none shows the empty text once `answered`
    // (the rows come from an answer): before one the card says nothing, not that there is none.
    void setRows(const QList<QWidget *> &rows, bool answered = true);
    int rowCount() const { return int(m_rows.size()); }
    const QList<QWidget *> &rows() const { return m_rows; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *emptyLabel() const { return m_empty; }

private:
    QLabel *m_title;
    QLabel *m_empty;
    QVBoxLayout *m_rowLayout;
    QList<QWidget *> m_rows;
};

// "Top colors": the colours with the most pieces, each with a bar of dots.
class TopColorsCard : public ListCard
{
    Q_OBJECT
public:
    explicit TopColorsCard(Providers &providers, QWidget *parent = nullptr);

private:
    void rebuild();

    Providers &m_providers;
};

// "Fullest drawers": the places with the most pieces in their own lots.
class TopLocationsCard : public ListCard
{
    Q_OBJECT
public:
    explicit TopLocationsCard(Providers &providers, QWidget *parent = nullptr);

private:
    void rebuild();

    Providers &m_providers;
};

} // namespace overview
} // namespace kelvara::ui

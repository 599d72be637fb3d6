#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"
#include "read_models.h"
#include "ui/locations/tile_geometry.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/text_styles.h"

class QLabel;

namespace kelvara::ui {
class PartImage;
}
namespace kelvara::ui::occupancy {
class OccupancyBar;
}

// The pieces the place rows are made of: a title with the search text marked, the code chip,
// the fill line and the thumbnails of the largest lots. Each is set again when its row is reused
// for another place.
namespace kelvara::ui::locations {

// One line of plain text with the places where the query occurs marked (bold, in the tertiary
// container colours), cut with an ellipsis when the width is short. As a chip it sits in a
// rounded outline with a little padding.
class HighlightedText : public QWidget
{
    Q_OBJECT
public:
    HighlightedText(TextRole role, ColorRole color, QWidget *parent = nullptr);

    // The query trimmed and in lower case; empty shows the text plain.
    void setText(const QString &text, const QString &query = QString());
    QString text() const { return m_text; }
    QList<TextRange> ranges() const { return m_ranges; }
    void setChip(bool chip);
    // Whether the whole text fits (else it ends with an ellipsis).
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont plainFont() const;
    QFont markedFont() const;
    double naturalWidth() const;

    TextRole m_role;
    ColorRole m_color;
    QString m_text;
    QList<TextRange> m_ranges;
    bool m_chip = false;
};

// A place's title: its name, its code in a chip when it has one that differs from the name, and
// a grid symbol when it has a grid.
class TitleLine : public QWidget
{
    Q_OBJECT
public:
    explicit TitleLine(TextRole role, QWidget *parent = nullptr);

    void setPlace(const archive::Location &place, const QString &query);
    HighlightedText *name() const { return m_name; }
    HighlightedText *code() const { return m_code; }
    QLabel *gridSymbol() const { return m_grid; }

private:
    HighlightedText *m_name;
    HighlightedText *m_code;
    QLabel *m_grid;
};

// The fill bar (at most 240 wide, with its details as tooltip) and the percentage in the fill
// colour.
class FillLine : public QWidget
{
    Q_OBJECT
public:
    explicit FillLine(QWidget *parent = nullptr);

    void setOccupancy(const archive::Occupancy &occupancy);
    occupancy::OccupancyBar *bar() const { return m_bar; }
    QLabel *percent() const { return m_percent; }

private:
    void refreshPercent();

    occupancy::OccupancyBar *m_bar;
    QLabel *m_percent;
};

// The pictures of the largest lots, 28 each and 2 apart, each with its quantity, part and
// colour as tooltip.
class Thumbs : public QWidget
{
    Q_OBJECT
public:
    static constexpr int size = 28;
    static constexpr int gap = 2;

    explicit Thumbs(QWidget *parent = nullptr);

    void setRows(const QList<InventoryRow> &rows);
    QList<PartImage *> images() const { return m_images; }

    // "12 × Brick 2 x 4\nRed".
    static QString toolTipOf(const QString &languageCode, const InventoryRow &row);

private:
    QList<PartImage *> m_images;
};

} // namespace kelvara::ui::locations

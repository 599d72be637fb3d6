#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"
#include "read_models.h"
#include "ui/locations/location_actions.h"
#include "ui/locations/location_sort.h"
#include "ui/locations/series_summary.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/press_timing.h"
#include "ui/theme/text_styles.h"

class QLabel;

namespace kelvara::l10n {
class AppLocalizations;
}
namespace kelvara::ui {
class ElidedLabel;
class LocationKindBadge;
}

// The bodies of the place list's rows: a place as a card or as a table row, a folded series, and
// the table's header. They keep no state of their own: the list sets them from its rows, and
// reuses them for other rows as it scrolls.
namespace kelvara::ui::locations {

class FillLine;
class HighlightedText;
class LocationMenuButton;
class Thumbs;
class TitleLine;

// What a place row shows.
struct PlaceTileData
{
    archive::Location place;
    // Trimmed and in lower case; empty while not searching.
    QString query;
    // Lots and pieces in it and below it.
    archive::LocationTotal total;
    std::optional<archive::Occupancy> occupancy;
    // The largest lots, already cut to the number the list's width allows.
    QList<InventoryRow> thumbnails;
    // Shown in the side panel.
    bool selected = false;
};

// The row menu offers the calibration when the place holds pieces of known size in a known
// volume.
bool rowCanCalibrate(const std::optional<archive::Occupancy> &occupancy);

// Shared by both forms: the kind badge, the title, the thumbnails, the fill line, the menu
// button and the selection background; a tap runs `open`, a menu entry its action.
class PlaceTile : public ListTile
{
    Q_OBJECT
public:
    void setData(const PlaceTileData &data, const l10n::AppLocalizations &l);
    const archive::Location &place() const { return m_place; }
    bool isSelected() const { return m_selected; }

    TitleLine *title() const { return m_title; }
    Thumbs *thumbs() const { return m_thumbs; }
    FillLine *fillLine() const { return m_fill; }
    LocationMenuButton *menuButton() const { return m_menu; }

Q_SIGNALS:
    void actionRequested(kelvara::ui::locations::LocationAction action);

protected:
    PlaceTile(double badgeSize, TextRole titleRole, QWidget *parent);

    virtual void setForm(const PlaceTileData &data, const l10n::AppLocalizations &l) = 0;
    void setSelected(bool selected);
    void paintEvent(QPaintEvent *event) override;

    LocationKindBadge *m_badge;
    TitleLine *m_title;
    Thumbs *m_thumbs;
    FillLine *m_fill;
    LocationMenuButton *m_menu;
    archive::Location m_place;
    bool m_selected = false;
    // How far the selection background is drawn (animated in the table).
    double m_selection = 0;
};

// The card: the badge of 36; the title over the kind, the pieces and lots, and the fill line when
// the fill is known; the thumbnails and the menu button at the end.
class PlaceCard : public PlaceTile
{
    Q_OBJECT
public:
    explicit PlaceCard(QWidget *parent = nullptr);

    ElidedLabel *summary() const { return m_summary; }

protected:
    void setForm(const PlaceTileData &data, const l10n::AppLocalizations &l) override;

private:
    ElidedLabel *m_summary;
};

// The table row: fixed columns for the badge of 32, the title, the thumbnails, the kind, the
// pieces and lots (with figures of even width), the fill line or "—", and the menu button.
class PlaceTableRow : public PlaceTile
{
    Q_OBJECT
public:
    explicit PlaceTableRow(QWidget *parent = nullptr);

    QLabel *kind() const { return m_kind; }
    // The list's width, which the kind column's width follows (the header's does the same).
    void setTableWidth(int width);
    QLabel *pieces() const { return m_pieces; }
    QLabel *lots() const { return m_lots; }
    QLabel *noFill() const { return m_noFill; }

protected:
    void setForm(const PlaceTileData &data, const l10n::AppLocalizations &l) override;

private:
    void showKind();

    const l10n::AppLocalizations *m_texts = nullptr;
    int m_tableWidth = 0;
    QString m_kindLabel;
    QWidget *m_kindColumn;
    QLabel *m_kind;
    QLabel *m_pieces;
    QLabel *m_lots;
    QLabel *m_noFill;
    QVariantAnimation m_fade;
};

// The cells of a series' members, 14 square and 3 apart, wrapping onto further lines. A tap
// opens a member; the release of a secondary click or the start of a long press asks for its
// menu. Resting on a cell for 300 ms shows its tooltip.
class SeriesCells : public QWidget
{
    Q_OBJECT
public:
    static constexpr int toolTipDelayMs = 300;
    static constexpr int longPressMs = int(kelvara::ui::longPressDuration.count());

    explicit SeriesCells(QWidget *parent = nullptr);

    void setMembers(const QList<SeriesMember> &members, const l10n::AppLocalizations &l);
    const QList<SeriesMember> &members() const { return m_members; }
    // The cell of a member in this widget.
    QRectF cellRect(qsizetype index) const;
    std::optional<qsizetype> cellAt(const QPointF &position) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void openRequested(const kelvara::archive::Location &member);
    void menuRequested(const kelvara::archive::Location &member, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int perLine(int width) const;

    QList<SeriesMember> m_members;
    QStringList m_toolTips;
    std::optional<qsizetype> m_hovered;
    QPoint m_hoverGlobal;
    int m_toolTipTimer = 0;
    std::optional<qsizetype> m_pressed;
    QPoint m_pressGlobal;
    int m_longPressTimer = 0;
    bool m_longPressed = false;
};

// A folded run of alike places: the first member's badge with the number of members, "first …
// last", the summary and the members' cells. A tap on the row opens or closes the series.
class SeriesTile : public ListTile
{
    Q_OBJECT
public:
    explicit SeriesTile(QWidget *parent = nullptr);

    void setMembers(const QList<SeriesMember> &members, const l10n::AppLocalizations &l);
    HighlightedText *titleText() const { return m_titleText; }
    ElidedLabel *summary() const { return m_summary; }
    SeriesCells *cells() const { return m_cells; }

private:
    class CountBadge;

    CountBadge *m_badge;
    HighlightedText *m_titleText;
    ElidedLabel *m_summary;
    SeriesCells *m_cells;
};

// The header above the table's rows: one cell per sort key lined up with the rows' columns; the
// current key's label in bold primary with an arrow for its direction. A tap asks to sort by the
// cell's key.
class TableHeader : public QWidget
{
    Q_OBJECT
public:
    explicit TableHeader(QWidget *parent = nullptr);

    void setOrder(const SortOrder &order);
    // Room on the right matching the list's scroll bar, so that the columns stay over the rows'.
    void setEndInset(int inset);
    QRect cellRect(SortKey key) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void sortRequested(kelvara::ui::locations::SortKey key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<SortKey> keyAt(const QPoint &position) const;

    const l10n::AppLocalizations *m_texts = nullptr;
    SortOrder m_order;
    QString m_labels[sortKeyCount];
    // The widest kind label the rows show.
    int m_longestKind = 0;
    int m_endInset = 0;
    std::optional<SortKey> m_hovered;
};

} // namespace kelvara::ui::locations

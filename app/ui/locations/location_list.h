#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"
#include "read_models.h"
#include "ui/locations/location_actions.h"
#include "ui/locations/location_rows.h"
#include "ui/locations/location_sort.h"
#include "ui/locations/page_layout.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::locations {

class TreeRow;

// One row of the list with the estimates it shows (worked out once per build, since they decide
// the row's height).
struct ListRow
{
    LocationRow row;
    // A place row's estimate.
    std::optional<archive::Occupancy> occupancy;
    // A series row's members' estimates, in member order.
    QList<std::optional<archive::Occupancy>> memberOccupancies;
};

// Everything the list shows.
struct ListContent
{
    QList<ListRow> rows;
    // Lots and pieces of each place together with everything below it.
    LocationTotals totals;
    // The largest lots of each place (at most four).
    QHash<QString, QList<InventoryRow>> topParts;
    // Trimmed and in lower case; empty while not searching.
    QString query;
    // The place whose row is drawn selected (the side panel shows it).
    std::optional<QString> selectedId;
};

// The place list: a scrolling column of tree rows built only for the rows in view, row widgets
// handed from row to row as the list scrolls, so that thousands of places cost no more than a
// screenful. Every row's height follows from its kind (and the width), so the list knows its
// length without building rows. What the user does comes out as signals; the list changes
// nothing itself.
class LocationList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Free space after the last row.
    static constexpr int bottomSpace = 96;

    explicit LocationList(QWidget *parent = nullptr);
    ~LocationList() override;

    void setContent(ListContent content);
    const ListContent &content() const { return m_content; }
    void setListLayout(const ListLayout &layout);
    const ListLayout &listLayout() const { return m_layout; }

    // Where a row lies in the viewport now (it may be outside it).
    QRect rowRect(qsizetype index) const;
    int contentHeight() const;
    // The widget showing a row now, or null while the row is out of view.
    TreeRow *rowWidget(qsizetype index) const;
    // Rows built, in view or kept for reuse.
    int builtRows() const;
    void scrollToRow(qsizetype index);
    // The row under a point of the viewport, if any.
    std::optional<qsizetype> rowAt(const QPoint &position) const;
    // Called once for each place row widget made (rows are reused for other places).
    void setPlaceRowMade(std::function<void(TreeRow &row)> made) { m_placeRowMade = std::move(made); }

Q_SIGNALS:
    // A place row's chevron (its id) or a series row (its key).
    void toggleRequested(const QString &entry);
    void actionRequested(kelvara::ui::locations::LocationAction action, const kelvara::archive::Location &place);
    void menuRequested(const kelvara::archive::Location &place, const QPoint &globalPosition);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Kind { card, table, series };
    static constexpr int kindCount = 3;
    struct Bound
    {
        Kind kind;
        TreeRow *row;
        quint64 revision;
    };

    Kind kindOf(const ListRow &row) const;
    int heightOf(const ListRow &row) const;
    void measure();
    void updateScrollBar();
    void placeRows();
    TreeRow *acquire(Kind kind);
    TreeRow *create(Kind kind);
    void configure(TreeRow *row, Kind kind, qsizetype index);
    std::optional<qsizetype> boundIndexOf(const TreeRow *row) const;

    ListContent m_content;
    ListLayout m_layout;
    const l10n::AppLocalizations *m_texts = nullptr;
    // Top of each row in the list, and the end of the last one.
    QList<int> m_offsets;
    int m_measuredWidth = -1;
    quint64 m_revision = 0;
    QHash<qsizetype, Bound> m_bound;
    std::array<QList<TreeRow *>, kindCount> m_pool;
    std::function<void(TreeRow &row)> m_placeRowMade;
};

} // namespace kelvara::ui::locations

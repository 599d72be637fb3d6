/*
 * Shows a virtualized list of place rows. setContent supplies the rows, measure turns their
 * heights into running offsets, and placeRows binds only the rows in view to TreeRow widgets,
 * taken from a pool per kind and returned to it when they leave the view. Each bound entry
 * remembers the revision it was configured at, and bumping m_revision (new content, layout or
 * language) makes placeRows reconfigure every row still in view. Card, table and series widgets
 * never stand in for one another. Signals from a widget are mapped back to its current index or
 * place when they fire.
 */
#include "ui/locations/location_list.h"

#include <algorithm>

#include <QResizeEvent>
#include <QScrollBar>

#include "l10n/app_localizations.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/tile_geometry.h"
#include "ui/locations/tree_row.h"
#include "ui/shared/language.h"

namespace kelvara::ui::locations {

LocationList::LocationList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);
    // With one offset of 0 before any content, contentHeight is just bottomSpace and rowAt finds
    // no row.
    m_offsets = {0};
    // Until the first call m_texts is null and placeRows binds nothing. The revision bump makes
    // every row in view take the new language's texts.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        ++m_revision;
        placeRows();
    });
}

LocationList::~LocationList() = default;

void LocationList::setContent(ListContent content)
{
    m_content = std::move(content);
    // measure must come before placeRows, because placing reads the offsets.
    ++m_revision;
    measure();
    placeRows();
}

void LocationList::setListLayout(const ListLayout &layout)
{
    if (layout == m_layout)
        return;
    // Only a switch between table and card changes which widget a place row needs; changes such as
    // indent or thumbnails keep the widgets and only reconfigure them.
    const bool formChanged = layout.table != m_layout.table;
    m_layout = layout;
    if (formChanged) {
        // Rows of the other form go back to their pool.
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            // Series rows keep their widgets, because their kind does not depend on the table
            // form.
            if (it->kind != Kind::series) {
                it->row->hide();
                m_pool[int(it->kind)].append(it->row);
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
    }
    ++m_revision;
    measure();
    placeRows();
}

LocationList::Kind LocationList::kindOf(const ListRow &row) const
{
    if (row.row.isSeries())
        return Kind::series;
    return m_layout.table ? Kind::table : Kind::card;
}

int LocationList::heightOf(const ListRow &row) const
{
    switch (kindOf(row)) {
    case Kind::table:
        return tableRowHeight;
    case Kind::card:
        // A card with an occupancy estimate is taller, to fit its fill line.
        return row.occupancy ? cardRowWithFillHeight : cardRowHeight;
    case Kind::series: {
        // A series row's height depends on the width left after its guides, so a change of width
        // needs a new measure.
        const double content = viewport()->width() - contentLeft(row.row.guides.size(), m_layout.indent);
        return seriesRowHeight(row.row.members.size(), content);
    }
    }
    return cardRowHeight;
}

void LocationList::measure()
{
    m_measuredWidth = viewport()->width();
    // The offsets hold one more entry than there are rows: entry i is row i's top and the last
    // entry is the total. Heights 48 and 60 give {0, 48, 108}.
    m_offsets.resize(m_content.rows.size() + 1);
    int y = 0;
    for (qsizetype i = 0; i < m_content.rows.size(); ++i) {
        m_offsets[i] = y;
        y += heightOf(m_content.rows[i]);
    }
    m_offsets[m_content.rows.size()] = y;
    updateScrollBar();
}

int LocationList::contentHeight() const
{
    return m_offsets.constLast() + bottomSpace;
}

void LocationList::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    // Blocking the bar's signals keeps a range change that clamps the value from scrolling the
    // viewport halfway through a measure.
    const QSignalBlocker blocker(bar);
    bar->setPageStep(viewport()->height());
    // The maximum stays at 0 when the content is shorter than the view.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

QRect LocationList::rowRect(qsizetype index) const
{
    if (index < 0 || index >= m_content.rows.size())
        return {};
    // The rectangle is in viewport coordinates, so a row scrolled past has a negative top.
    const int top = m_offsets[index] - verticalScrollBar()->value();
    return {0, top, viewport()->width(), m_offsets[index + 1] - m_offsets[index]};
}

TreeRow *LocationList::rowWidget(qsizetype index) const
{
    const auto it = m_bound.constFind(index);
    return it == m_bound.cend() ? nullptr : it->row;
}

int LocationList::builtRows() const
{
    // Counts bound and pooled widgets together.
    int count = int(m_bound.size());
    for (const QList<TreeRow *> &pool : m_pool)
        count += int(pool.size());
    return count;
}

void LocationList::scrollToRow(qsizetype index)
{
    if (index < 0 || index >= m_content.rows.size())
        return;
    const QRect row = rowRect(index);
    QScrollBar *bar = verticalScrollBar();
    // Scrolls as little as possible: a row above the view is aligned to the top and a row below it
    // to the bottom. With a view of 400 and a row spanning 900 to 948, the value becomes 548.
    if (row.top() < 0)
        bar->setValue(m_offsets[index]);
    else if (row.bottom() >= viewport()->height())
        bar->setValue(m_offsets[index + 1] - viewport()->height());
}

std::optional<qsizetype> LocationList::rowAt(const QPoint &position) const
{
    const int y = position.y() + verticalScrollBar()->value();
    // A point in the space below the last row lies past the last offset and gives no row.
    if (position.x() < 0 || position.x() >= viewport()->width() || y < 0 || y >= m_offsets.constLast())
        return std::nullopt;
    // upper_bound finds the first offset greater than y, and the row is the one before it. With
    // {0, 48, 108} and y = 50, that offset is at index 2, so the row is 1.
    const auto it = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), y);
    return qsizetype(it - m_offsets.cbegin()) - 1;
}

void LocationList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only width changes row heights, so a resize of height alone just updates the scroll bar.
    if (viewport()->width() != m_measuredWidth)
        measure();
    else
        updateScrollBar();
    for (const Bound &bound : std::as_const(m_bound))
        bound.row->resize(viewport()->width(), bound.row->height());
    placeRows();
}

void LocationList::scrollContentsBy(int dx, int dy)
{
    // Moves the rows in view with their pixels; only the uncovered strip is painted anew.
    viewport()->scroll(dx, dy);
    placeRows();
}

void LocationList::placeRows()
{
    // Without texts no row can be configured, so nothing is bound yet.
    if (!m_texts)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const qsizetype count = m_content.rows.size();
    // The first row whose end lies below the top of the view.
    const auto firstIt = std::upper_bound(m_offsets.cbegin(), m_offsets.cend() - 1, top);
    const qsizetype first = std::max<qsizetype>(0, (firstIt - m_offsets.cbegin()) - 1);
    qsizetype last = first;
    // last ends one past the last row that starts above the view's bottom.
    while (last < count && m_offsets[last] < bottom)
        ++last;

    // Rows that left the view go back to their pools first, so that new ones can take them.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        const qsizetype index = it.key();
        // This also releases a widget whose index now holds a row of another kind, or whose index
        // lies beyond the new content.
        if (index < first || index >= last || index >= count || kindOf(m_content.rows[index]) != it->kind) {
            it->row->hide();
            m_pool[int(it->kind)].append(it->row);
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    const int width = viewport()->width();
    for (qsizetype i = first; i < last; ++i) {
        const Kind kind = kindOf(m_content.rows[i]);
        auto it = m_bound.find(i);
        if (it == m_bound.end())
            it = m_bound.insert(i, {kind, acquire(kind), 0});
        TreeRow *row = it->row;
        const QRect geometry(0, m_offsets[i] - top, width, m_offsets[i + 1] - m_offsets[i]);
        // viewport()->scroll already moves child widgets with the pixels, so rows that stayed in
        // view usually have the right geometry and are not set again.
        if (row->geometry() != geometry)
            row->setGeometry(geometry);
        // The table's columns follow the viewport width, so the width is passed on every pass.
        if (kind == Kind::table)
            static_cast<PlaceTableRow *>(row->content())->setTableWidth(width);
        // Content is rebuilt only when the revision changed, so plain scrolling leaves rows that
        // stayed in view untouched.
        if (it->revision != m_revision) {
            configure(row, kind, i);
            it->revision = m_revision;
        }
        if (row->isHidden())
            row->show();
    }
}

TreeRow *LocationList::acquire(Kind kind)
{
    QList<TreeRow *> &pool = m_pool[int(kind)];
    // Takes the most recently released widget of that kind.
    return pool.isEmpty() ? create(kind) : pool.takeLast();
}

std::optional<qsizetype> LocationList::boundIndexOf(const TreeRow *row) const
{
    // The scan covers only the bound rows, which are the rows in view.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        if (it->row == row)
            return it.key();
    }
    return std::nullopt;
}

TreeRow *LocationList::create(Kind kind)
{
    QWidget *content = nullptr;
    switch (kind) {
    case Kind::card:
        content = new PlaceCard;
        break;
    case Kind::table:
        content = new PlaceTableRow;
        break;
    case Kind::series:
        content = new SeriesTile;
        break;
    }
    auto *row = new TreeRow(content, viewport());
    // The index is looked up when the signal fires, because the widget moves between indexes as
    // the list scrolls. A pooled widget has no index and emits nothing, a series row reports its
    // key and a place row its id.
    connect(row, &TreeRow::toggleRequested, this, [this, row] {
        if (const std::optional<qsizetype> index = boundIndexOf(row)) {
            const LocationRow &listed = m_content.rows[*index].row;
            Q_EMIT toggleRequested(listed.isSeries() ? listed.key : listed.location.id);
        }
    });
    if (auto *tile = qobject_cast<PlaceTile *>(content)) {
        connect(tile, &PlaceTile::actionRequested, this,
                [this, tile](LocationAction action) { Q_EMIT actionRequested(action, tile->place()); });
        connect(row, &TreeRow::swiped, this, [this, tile](SwipeDirection direction) {
            Q_EMIT actionRequested(swipeAction(direction), tile->place());
        });
        connect(row, &TreeRow::menuRequested, this,
                [this, tile](const QPoint &global) { Q_EMIT menuRequested(tile->place(), global); });
        // The hook runs once per place widget, when it is made, and not each time the widget is
        // bound again.
        if (m_placeRowMade)
            m_placeRowMade(*row);
    } else if (auto *series = qobject_cast<SeriesTile *>(content)) {
        // Activating a series tile toggles the row, just as the row's own toggle does.
        connect(series, &ListTile::activated, row, &TreeRow::toggleRequested);
        connect(series->cells(), &SeriesCells::openRequested, this,
                [this](const archive::Location &member) { Q_EMIT actionRequested(LocationAction::open, member); });
        connect(series->cells(), &SeriesCells::menuRequested, this, &LocationList::menuRequested);
    }
    return row;
}

void LocationList::configure(TreeRow *row, Kind kind, qsizetype index)
{
    const ListRow &listed = m_content.rows[index];
    const LocationRow &tree = listed.row;
    // A series row always shows an expander and a place row only when it has children, and the
    // collapsed state is the opposite of expanded.
    row->setFrame(tree.guides, kind == Kind::series || tree.hasChildren, !tree.expanded, m_layout.indent);
    // Only place rows in the narrow layout can be swiped.
    row->setSwipeable(m_layout.narrow && kind != Kind::series);
    if (kind == Kind::series) {
        QList<SeriesMember> members;
        members.reserve(tree.members.size());
        for (qsizetype m = 0; m < tree.members.size(); ++m) {
            const archive::Location &place = tree.members[m];
            members.append({place, totalOf(m_content.totals, place.id),
                            m < listed.memberOccupancies.size() ? listed.memberOccupancies[m] : std::nullopt});
        }
        static_cast<SeriesTile *>(row->content())->setMembers(members, *m_texts);
        return;
    }
    PlaceTileData data;
    data.place = tree.location;
    data.query = m_content.query;
    data.total = totalOf(m_content.totals, tree.location.id);
    data.occupancy = listed.occupancy;
    // Shows at most m_layout.thumbnails parts, and a place without an entry gets an empty list.
    data.thumbnails = m_content.topParts.value(tree.location.id).mid(0, m_layout.thumbnails);
    data.selected = m_content.selectedId == tree.location.id;
    static_cast<PlaceTile *>(row->content())->setData(data, *m_texts);
}

} // namespace kelvara::ui::locations

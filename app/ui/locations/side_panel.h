#pragma once

#include <QWidget>

#include "data/archive/archive_records.h"

class QToolButton;

namespace kelvara::ui {
class LocationKindBadge;
class LocationPath;
} // namespace kelvara::ui

namespace kelvara::ui::locations {

// The side panel of the places page: the selected place's kind and path, a button to its grid
// when it has one or lies in one, one to add pieces and one to close. Its body is the place's
// inventory, which stands in as a notice until the inventory page exists.
class LocationSidePanel : public QWidget
{
    Q_OBJECT
public:
    explicit LocationSidePanel(QWidget *parent = nullptr);

    void setPlace(const archive::Location &place, const QString &path, bool showGrid);
    const archive::Location &place() const { return m_place; }

    QToolButton *gridButton() const { return m_grid; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *closeButton() const { return m_close; }
    LocationPath *path() const { return m_path; }

Q_SIGNALS:
    void gridRequested(const kelvara::archive::Location &place);
    void addRequested(const kelvara::archive::Location &place);
    void closeRequested();

private:
    archive::Location m_place;
    LocationKindBadge *m_badge;
    LocationPath *m_path;
    QToolButton *m_grid;
    QToolButton *m_add;
    QToolButton *m_close;
};

} // namespace kelvara::ui::locations

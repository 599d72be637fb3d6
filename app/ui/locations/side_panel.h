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
// when it has one or lies in one, one to add pieces and one to close; below them the place's
// inventory, which the places page hands over (routes::createInventoryPanel).
class LocationSidePanel : public QWidget
{
    Q_OBJECT
public:
    explicit LocationSidePanel(QWidget *parent = nullptr);

    void setPlace(const archive::Location &place, const QString &path, bool showGrid);
    const archive::Location &place() const { return m_place; }
    // The view below the header, taken over (the one before is deleted; null: none), and the
    // place it was made for.
    void setBody(QWidget *body, const QString &placeId);
    QWidget *body() const { return m_body; }
    QString bodyPlaceId() const { return m_bodyPlaceId; }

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
    QWidget *m_body = nullptr;
    QString m_bodyPlaceId;
};

} // namespace kelvara::ui::locations

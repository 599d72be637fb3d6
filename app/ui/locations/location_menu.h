#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QToolButton>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "ui/locations/location_actions.h"

class QAction;
class QMenu;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::locations {

// The head of a place's context menu (and of the grid page's cell menu): the kind's symbol in a
// rounded square of 36, then the place's name over its kind.
class LocationMenuHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 56;

    explicit LocationMenuHeader(const archive::Location &place, QWidget *parent = nullptr);

    const archive::Location &place() const { return m_place; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    archive::Location m_place;
    QString m_kindLabel;
};

// A popup menu of the entries of menuItemsFor, each carrying its action; with a header, the
// place's LocationMenuHeader as a first entry that cannot be chosen, and a divider.
QMenu *createLocationMenu(QWidget *parent, const l10n::AppLocalizations &l, const archive::Location &place,
                          bool canCalibrate, bool withHeader);
// The action an entry of such a menu carries; none for the header and dividers.
std::optional<LocationAction> actionOf(const QAction *entry);

using ActionHandler = std::function<void(LocationAction action)>;
// Opens such a menu at `globalPosition` without waiting; a chosen entry calls `onChosen` while
// `context` still exists; dismissing it does nothing. The menu deletes itself once closed.
QMenu *popupLocationMenu(QWidget *context, const archive::Location &place, bool canCalibrate, bool withHeader,
                         const QPoint &globalPosition, ActionHandler onChosen);

// The menu button at the end of a place row: the standard menu symbol; the menu (without
// header) opens over the button, and the chosen action is signalled.
class LocationMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit LocationMenuButton(QWidget *parent = nullptr);

    // The calibration entry shows when `canCalibrate`.
    void setPlace(const archive::Location &place, bool canCalibrate);
    // The open menu, if any (tests).
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void chosen(kelvara::ui::locations::LocationAction action);

private:
    void open();

    archive::Location m_place;
    bool m_canCalibrate = false;
    QMenu *m_menu = nullptr;
};

} // namespace kelvara::ui::locations

#pragma once

#include <QFuture>
#include <QString>
#include <QVariant>

#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"

class QVBoxLayout;

namespace kelvara::ui {

// An entry of a menu shown as a sheet at the bottom of the window: `icon` at 20 (error colour
// when `danger`, else primary), 14 of gap, `label` (error colour when `danger`, else
// onSurface) and `help` as a second line when given; dense without help. activated() on a
// click, Enter or Space.
class SheetMenuItem : public ListTile
{
    Q_OBJECT
public:
    SheetMenuItem(const QString &icon, const QString &label, const QString &help = QString(), bool danger = false,
                  QWidget *parent = nullptr);

    bool isDanger() const { return m_danger; }
    QColor iconColor() const;
    QColor labelColor() const;

private:
    bool m_danger;
};

// A menu as a bottom sheet with a drag handle: a header, entries and dividers, top to bottom;
// scrolls when the window is short. Each entry closes the sheet with its answer; a barrier
// click, Escape or dragging it down answers none.
//
//   auto *sheet = new BottomSheet;
//   sheet->addWidget(new LocationMenuHeader(place));
//   sheet->addDivider();
//   sheet->addItem("open_with", l.gridMove(), QStringLiteral("move"));
//   sheet->addItem("delete", l.delete_(), QStringLiteral("delete"), QString(), true);
//   showDialog(this, sheet).then(this, [this](const QVariant &answer) { ... });
class BottomSheet : public Dialog
{
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *parent = nullptr);

    // Any view; the sheet takes it over.
    void addWidget(QWidget *widget);
    SheetMenuItem *addItem(const QString &icon, const QString &label, const QVariant &answer,
                           const QString &help = QString(), bool danger = false);
    void addDivider();

    QList<SheetMenuItem *> items() const;

private:
    QVBoxLayout *m_entries;
};

} // namespace kelvara::ui

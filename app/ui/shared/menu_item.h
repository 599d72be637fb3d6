#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;

namespace kelvara::ui {

// The content of a menu entry: from the start edge the icon at 20 (error colour when
// `danger`, else primary), 14 of gap, the label (error when `danger`, else primary when
// `selected`, else onSurface; weight 600 when `selected`) and, when `selected`, 14 of gap and
// a check mark of 18 in primary. Drawn at 38 % opacity while disabled, with the menu's
// hover layer while it is the menu's active entry. Colours follow the theme.
class MenuRow : public QWidget
{
    Q_OBJECT
public:
    MenuRow(const QString &iconName, const QString &label, bool danger, bool selected, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    QString label() const { return m_label; }
    bool danger() const { return m_danger; }
    bool selected() const { return m_selected; }

    // The colours and font as drawn now (for tests and for screens that mimic a row).
    QColor iconColor() const;
    QColor labelColor() const;
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isActive() const;

    QString m_iconName;
    QString m_label;
    bool m_danger;
    bool m_selected;
};

// Adds to `menu` (made by createMenu) an entry 44 high showing a MenuRow, carrying `value`
// as its data (QMenu::exec returns the entry; read action->data()). A disabled entry still
// shows, at 38 % opacity, and cannot be chosen.
QAction *menuItem(QMenu *menu, const QVariant &value, const QString &iconName, const QString &label,
                  bool danger = false, bool enabled = true, bool selected = false);

// A divider between entries, 16 high.
QAction *menuDivider(QMenu *menu);

} // namespace kelvara::ui

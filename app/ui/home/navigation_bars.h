#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The two ways the home page shows its destinations: the side rail of wide windows and the bottom
// bar of narrow ones. Both draw each destination as its icon in a pill-shaped indicator (filled
// and tinted when selected) with its label below, in the theme's rail or bottom-bar colours.
namespace kelvara::ui {

struct NavigationStyle;

// One destination: a button that draws itself.
class NavigationItem : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { rail, bottomBar };

    NavigationItem(Kind kind, const QString &icon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The rail's items drop their labels when the rail is too low; the label becomes the
    // tooltip of the outlined (not selected) icon.
    void setShowsLabel(bool shows);
    bool showsLabel() const { return m_showsLabel; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateToolTip();
    NavigationStyle style() const;

    Kind m_kind;
    QString m_icon;
    QString m_label;
    bool m_selected = false;
    bool m_showsLabel = true;
    bool m_hovered = false;
};

// The destinations as a row of items or a column; tells which one the user chose.
class NavigationDestinations : public QWidget
{
    Q_OBJECT
public:
    QList<NavigationItem *> items() const { return m_items; }
    virtual void setLabels(const QStringList &labels);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }

Q_SIGNALS:
    void chosen(int index);

protected:
    NavigationDestinations(NavigationItem::Kind kind, const QStringList &icons, QWidget *parent);

    QList<NavigationItem *> m_items;
    int m_current = 0;
};

// The full height of the page's body; scrolls when the body is lower than its items.
// Labels show only when it is at least kRailLabelsFrom high.
class NavigationRail : public NavigationDestinations
{
    Q_OBJECT
public:
    explicit NavigationRail(const QStringList &icons, QWidget *parent = nullptr);

    bool showsLabels() const;
    // 80 wide in every language: a long label is set smaller or cut.
    void setLabels(const QStringList &labels) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitWidth();

    QScrollArea *m_scroll;
};

// 80 high along the bottom of the window, the items sharing its width.
class NavigationBottomBar : public NavigationDestinations
{
    Q_OBJECT
public:
    static constexpr int barHeight = 80;

    explicit NavigationBottomBar(const QStringList &icons, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvara::ui

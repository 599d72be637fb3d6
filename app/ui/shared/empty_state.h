#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace kelvara::ui {

// What a page shows when it has nothing to show: centred, scrolling when the room is short,
// 32 of padding, a column at most 420 wide with the brick pile (168 × 112) carrying `icon` in a
// round badge, the title, the message (optional) and an action (optional), all plain text.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    // `action` (a button, or null) is taken over.
    EmptyState(const QString &icon, const QString &title, const QString &message = QString(),
               QWidget *action = nullptr, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *action() const { return m_action; }

private:
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_action;
};

// Holds `child` at the top centre of its room, at most `maxWidth` wide (none: the full width);
// the child gets the full height.
class PageBody : public QWidget
{
    Q_OBJECT
public:
    PageBody(QWidget *child, std::optional<int> maxWidth, QWidget *parent = nullptr);

    void setMaxWidth(std::optional<int> maxWidth);
    std::optional<int> maxWidth() const { return m_maxWidth; }
    QWidget *child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_child;
    std::optional<int> m_maxWidth;
};

// Fills `page` with one vertically scrolling `column`, at most `maxWidth` wide and centred (a
// PageBody around the scroll area); the column is as wide as the room it gets.
QScrollArea *setScrollingBody(QWidget *page, QWidget *column, int maxWidth);

// `child` in the middle of a box of its own, at least 24 from its edges.
QWidget *centredBox(QWidget *child, QWidget *parent = nullptr);
// A running progress bar, 160 wide, in the middle of its box: a page's body while it loads.
QWidget *loadingBox(QWidget *parent = nullptr);

} // namespace kelvara::ui

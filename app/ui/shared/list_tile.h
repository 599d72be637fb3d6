#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "ui/theme/color_scheme.h"

class QHBoxLayout;
class QVBoxLayout;

namespace kelvara::ui {

// A row of a list: `leading` (a symbol, a badge), a title with an optional second line, and
// `trailing` (a chevron, a button); 56 high with one line and 72 with two (48 and 64 dense),
// 16 from the start and 24 from the end. Texts are plain text in bodyLarge / onSurface and
// bodyMedium / onSurfaceVariant. An activatable tile shows the hover layer, takes the focus by
// Tab and emits activated() on a click, Enter or Space.
class ListTile : public QWidget
{
    Q_OBJECT
public:
    explicit ListTile(QWidget *parent = nullptr);

    // Each replaces (and deletes) what was there; null removes it.
    void setLeading(QWidget *leading);
    void setTrailing(QWidget *trailing);
    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }
    // Takes the trailing widget out without deleting it (it has no parent then).
    QWidget *takeTrailing();

    void setTitle(const QString &title);
    // Empty: one line.
    void setSubtitle(const QString &subtitle);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // A view of its own instead of the title or subtitle label (the label is deleted).
    void setTitleWidget(QWidget *title);
    void setSubtitleWidget(QWidget *subtitle);

    void setDense(bool dense);
    bool isDense() const { return m_dense; }
    // Between the leading column and the texts; 16 unless set.
    void setHorizontalTitleGap(int gap);
    // The leading column is at least this wide; 24 unless set.
    void setMinLeadingWidth(int width);

    // The hover and focus layer's corners, for a tile that fills a rounded card; 0 unless set.
    void setCornerRadius(double radius);

    void setActivatable(bool activatable);
    bool isActivatable() const { return m_activatable; }

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateMetrics();
    int leastHeight() const;

    QHBoxLayout *m_row;
    QWidget *m_leadingBox;
    QHBoxLayout *m_leadingLayout;
    QVBoxLayout *m_texts;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_titleWidget = nullptr;
    QWidget *m_subtitleWidget = nullptr;
    bool m_dense = false;
    int m_minLeadingWidth = 24;
    double m_cornerRadius = 0;
    bool m_activatable = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

// A list tile whose action sits at its end from 560 logical pixels of width on, and below the
// texts on narrower widths (inset 56 from the left, 16 from the right, 12 from the bottom).
class ActionListTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideFrom = 560;

    // Takes over the four views; `subtitle` may be null.
    ActionListTile(QWidget *leading, QWidget *title, QWidget *subtitle, QWidget *action, QWidget *parent = nullptr);

    ListTile *tile() const { return m_tile; }
    QWidget *action() const { return m_action; }
    // Whether the action sits below the texts now.
    bool actionBelow() const { return m_below; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool below);

    ListTile *m_tile;
    QWidget *m_action;
    QWidget *m_actionRow;
    bool m_below = false;
};

} // namespace kelvara::ui

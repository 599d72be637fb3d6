#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

namespace kelvara::ui {

// Segments side by side in one outlined pill, exactly one of them selected; a click or the
// arrow keys choose another.
class SegmentedSwitch : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedSwitch(QWidget *parent = nullptr);

    // Labelled segments; `icons` (one per label, or none) put a symbol before each label, which
    // the check mark replaces on the selected one.
    void setSegments(const QStringList &labels, const QStringList &icons = {});
    // Segments that show only a symbol, without check mark, each explained by its tooltip.
    void setIconSegments(const QStringList &icons, const QStringList &toolTips);
    void setSelected(int index);
    int selected() const { return m_selected; }
    // A disabled segment is drawn faded and cannot be chosen; every segment is enabled at first.
    void setSegmentEnabled(int index, bool enabled);
    bool isSegmentEnabled(int index) const { return !m_disabled.contains(index); }
    // The middle of a segment, for tests that click it.
    QPoint segmentCenter(int index) const;

    QSize sizeHint() const override;
    // Where room is short (a narrow dialog), the labelled segments give up part of their padding.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose another segment.
    void chosen(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int segmentCount() const;
    QSize sizeFor(int padding) const;
    QRectF segmentRect(int index) const;
    void choose(int index);

    QStringList m_labels;
    QStringList m_labelIcons;
    QStringList m_icons;
    QStringList m_toolTips;
    QSet<int> m_disabled;
    int m_selected = 0;
};

} // namespace kelvara::ui

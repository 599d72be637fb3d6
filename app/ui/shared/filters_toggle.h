#pragma once

#include <QToolButton>

namespace kelvara::ui {

// The filters button of compact pages: a funnel, filled while the filters are open; in the
// primary colour while at least one filter is on, with their number in a small badge on it.
// clicked() when pressed.
class FiltersToggle : public QToolButton
{
    Q_OBJECT
public:
    explicit FiltersToggle(QWidget *parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    void setCount(int count);
    int count() const { return m_count; }

    bool badgeShown() const { return m_count > 0; }
    // The badge's text: the count, "999+" above that.
    QString badgeText() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    bool m_open = false;
    int m_count = 0;
};

} // namespace kelvara::ui

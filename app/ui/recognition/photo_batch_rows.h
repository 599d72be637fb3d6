#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QWidget>

#include "recognition/photo_batch_item.h"
#include "ui/recognition/photo_batch_rules.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kelvara::ui {
class ClampedLabel;
class ColorDot;
class ElidedLabel;
class ListTile;
class PartImage;
} // namespace kelvara::ui

// The rows of the photo batch's queue: the panel's list, whose rows a swipe removes, and the
// review's, with a check box and the photo. Each shows a PhotoBatchRowLook and is drawn again only
// when that changes.
namespace kelvara::ui::recognition {

class PhotoThumbnail;

// The colour dot and the colour and place text of a row.
class PhotoBatchRowLineView : public QWidget
{
    Q_OBJECT
public:
    // On one line cut with an ellipsis, or on up to `maxLines` lines.
    explicit PhotoBatchRowLineView(int maxLines, QWidget *parent = nullptr);

    // In the error colour when `errorTint`.
    void setLine(const PhotoBatchRowLine &line, bool errorTint);
    QString text() const;

private:
    void tint();

    ColorDot *m_dot;
    ElidedLabel *m_oneLine = nullptr;
    ClampedLabel *m_lines = nullptr;
    // The text is in the error colour.
    bool m_error = false;
};

// A row of the panel's queue: the part's picture, its name, the colour and place line and the
// quantity. Dragged from its end towards the start, the row follows the pointer over the error
// container colour with a delete icon and goes once dragged past a third of its width (`removed`);
// a shorter drag springs back. A plain tap reaches the row (`activated`).
class PhotoBatchQueueRow : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoBatchQueueRow(QWidget *parent = nullptr);

    void setLook(const PhotoBatchRowLook &look);
    ListTile *tile() const { return m_tile; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    void activated();
    void removed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOffset(int offset);

    ListTile *m_tile;
    PartImage *m_picture;
    ElidedLabel *m_name;
    PhotoBatchRowLineView *m_line;
    QLabel *m_count;
    std::optional<PhotoBatchRowLook> m_look;
    qreal m_startX = 0;
    bool m_swiping = false;
    int m_offset = 0;
};

// A row of the review: its check box, the photo and the part's picture, the name in up to two
// lines, the colour and place line in up to two lines and the quantity; at half opacity while
// unchecked.
class PhotoBatchReviewRow : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoBatchReviewRow(QWidget *parent = nullptr);

    void setLook(const PhotoBatchRowLook &look);
    QCheckBox *checkBox() const { return m_check; }
    ListTile *tile() const { return m_tile; }
    PhotoThumbnail *photo() const { return m_photo; }
    // Shown over the row while it is unchecked.
    QWidget *veil() const { return m_veil; }

Q_SIGNALS:
    void activated();
    void checkToggled(bool checked);

private:
    QCheckBox *m_check;
    ListTile *m_tile;
    PhotoThumbnail *m_photo;
    PartImage *m_picture;
    ClampedLabel *m_name;
    PhotoBatchRowLineView *m_line;
    QLabel *m_count;
    QWidget *m_veil;
    std::optional<PhotoBatchRowLook> m_look;
};

// One row per queue entry in a scrolling column on a panel's ground, in queue order (newest
// first): a row is made once for its entry and goes with it; the others stay as they are.
class PhotoBatchRowColumn
{
public:
    using MakeRow = std::function<QWidget *(const PhotoBatchItemPtr &item)>;

    // The scroll area is a child of `parent`, for the caller to lay out.
    explicit PhotoBatchRowColumn(QWidget *parent);
    QScrollArea *scrollArea() const { return m_scroll; }

    // Follows `queue`: makes the rows of new entries, drops those of entries gone and puts the
    // rows in queue order.
    void follow(const QList<PhotoBatchItemPtr> &queue, const MakeRow &make);
    // The row of an entry; null when it has none.
    QWidget *rowOf(const PhotoBatchItem *item) const { return m_rows.value(item); }
    // In queue order.
    const QList<QWidget *> &rows() const { return m_order; }

private:
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QHash<const PhotoBatchItem *, QWidget *> m_rows;
    QList<QWidget *> m_order;
};

} // namespace kelvara::ui::recognition

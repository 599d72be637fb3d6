#pragma once

#include <optional>

#include <QFrame>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>

// Dialogs and bottom sheets, drawn inside the window over a dimming barrier. One helper for all
// of them: a screen makes a Dialog (an AlertDialog, a BottomSheet or its own subclass) and shows
// it with showDialog; the answer comes back later, as the future's value.
//
//   showDialog(this, dialog).then(this, [this](const QVariant &answer) {
//       if (!answer.isValid()) return;          // dismissed: barrier, Escape, cancel
//       ...
//   });
//
// The future is cancelled, and no continuation runs, when the caller (the widget passed) has
// gone before the answer: an action whose screen is gone stops quietly. A dialog that writes
// itself (an editor) closes with done() once its write is through.
//
// While a dialog is open the keyboard focus stays inside it: Tab and Shift+Tab cycle through
// its controls, and focus put on the window below is taken back. A click on the barrier or
// Escape dismisses it (answer: none), unless it is not dismissible. Enter (or Return) presses
// its filled button, the confirming one, when that is shown and enabled; but Enter on another
// button presses that one, a multi-line field takes Enter as a line break, and a field given
// keepEnterInField keeps it for its own action. Dialogs stack: the newest is on top and gets
// the focus; when it closes, the focus returns to where it was.
namespace kelvara::ui {

class DialogLayer;

class Dialog : public QFrame
{
    Q_OBJECT
public:
    enum class Placement {
        // In the middle of the window, 280 … 560 wide, at least 40 / 24 from its edges.
        centered,
        // Docked to the bottom edge, at most 640 wide and the window's height less 72 high, with
        // a drag handle; dragged down far enough it is dismissed (see setDraggable).
        bottomSheet,
        // The whole window.
        fullWindow,
    };

    explicit Dialog(QWidget *parent = nullptr);

    // A barrier click and Escape dismiss it; true unless set otherwise (a running catalogue
    // update cannot be closed by the user).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }

    void setPlacement(Placement placement);
    Placement placement() const { return m_placement; }

    // A bottom sheet shows its drag handle and is dismissed by dragging it down; true unless set
    // otherwise (a sheet whose own content is dragged).
    void setDraggable(bool draggable);
    bool isDraggable() const { return m_draggable; }

    // Closes the dialog with `answer` (a valid value: true, an id, a result text).
    void done(const QVariant &answer = true);
    // Closes the dialog without an answer.
    void dismiss() { finish(QVariant()); }
    // The user closes the dialog (a barrier click, Escape, a close button of its own): it is
    // dismissed, unless the dialog would lose what the user entered and asks first.
    virtual void requestDismiss() { dismiss(); }

    // Where the dialog goes inside `area` (the window's rectangle): by its placement and its
    // size hint; subclasses with other rules (a panel of at most 760 × 0.9 of the window, full
    // window below 700) override it.
    virtual QRect geometryIn(const QRect &area) const;

Q_SIGNALS:
    // The dialog closed: with its answer, or an invalid QVariant when dismissed.
    void closed(const QVariant &answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void finish(const QVariant &answer);
    bool hasHandle() const;

    bool m_dismissible = true;
    bool m_draggable = true;
    bool m_closed = false;
    Placement m_placement = Placement::centered;
    // Dragging a bottom sheet by its handle: where the press was, and how far down it is now.
    std::optional<QPointF> m_dragStart;
    int m_dragOffset = 0;
};

// The dialogs of one window.
class DialogHost : public QObject
{
    Q_OBJECT
public:
    // The host of the window `context` is in, made at first use (any widget of a window works,
    // also in a test without the root view).
    static DialogHost &of(const QWidget *context);

    // Shows `dialog` on top of the open ones and takes it over (it is deleted once closed). The
    // future gives its answer (invalid when dismissed); it is cancelled when `caller` is gone
    // by then or the window goes first.
    QFuture<QVariant> open(Dialog *dialog, const QObject *caller);

    // The open dialogs, the lowest first.
    QList<Dialog *> dialogs() const;
    Dialog *top() const;

    // Hides the open `dialog` with its barrier while a page opened from it is in front (it stays
    // open, its answer still to come), or shows it again. Meanwhile it does not hold the focus;
    // shown again, it gives the focus back to where it was inside it, else to its first control.
    void setAside(Dialog *dialog, bool aside);
    bool isAside(const Dialog *dialog) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogHost(QWidget *window);

    void onFocusChanged(QWidget *old, QWidget *now);
    void closeLayer(DialogLayer *layer);
    DialogLayer *layerOf(const Dialog *dialog) const;
    // The newest dialog that is not set aside; null when none.
    DialogLayer *frontLayer() const;

    QWidget *m_window;
    QList<DialogLayer *> m_layers;
};

// Shorthand for DialogHost::of(context).open(dialog, context).
QFuture<QVariant> showDialog(QWidget *context, Dialog *dialog);

// Enter in `field` (or a control inside it) is the field's own: it runs what the field does on
// Enter (a search's first hit, a typed quantity added) or nothing, and never presses the
// dialog's filled button as well.
void keepEnterInField(QWidget *field);

} // namespace kelvara::ui

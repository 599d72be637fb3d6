#pragma once

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

// The pages of one window: the root page (the home page) and the pages opened on top of it,
// the newest shown. Any widget reaches the navigator of its window, as it reaches the message
// area and the dialog host:
//
//   pushPage(this, new WhereIsPage(m_providers, query));    // shown on top of this page
//   leavePage(this);                                         // back from the page `this` is in
//   Navigator::of(this).top()                                // the page shown now (tests)
//   pushPage(this, page).then(this, [this] { ... });         // after the page has been left
//
// The navigator takes the page over; leaving it destroys it (and every page above it), so a
// page keeps no state once left. Pages below the top one stay as they were, hidden. The back
// button of a pushed page's TopBar (ui/shared/top_bar.h), Escape and Alt+Left leave the top
// page. Messages and dialogs of the window stay above every page.
//
// In the program the root view puts the navigator round the home page. A window that has none
// (a test of one page) gets one at first use that lays the pushed pages over the whole window.
namespace kelvara::ui {

class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator of the window `context` is in: the one `context` lies in, else any of
    // its window, else a new one laid over that window.
    static Navigator &of(const QWidget *context);
    static Navigator *find(const QWidget *context);

    // The page under every pushed one; taken over. None at first.
    void setRoot(QWidget *root);
    QWidget *root() const { return m_root; }

    // Shows `page` on top and takes it over. The future finishes once the page has been left
    // (popped or destroyed).
    QFuture<void> push(QWidget *page);
    // Leaves the top pushed page; nothing when none is pushed.
    void pop();
    // Leaves `page` and every page above it; nothing when `page` is not a pushed page here.
    void popPage(QWidget *page);
    // Leaves every pushed page.
    void popToRoot();

    // The pushed pages, the oldest first (the root is not one of them).
    QList<QWidget *> pushedPages() const;
    // The page shown now: the newest pushed page, else the root.
    QWidget *top() const;
    bool canPop() const { return !m_entries.isEmpty(); }

    // The page of this navigator that `widget` lies in (the root or a pushed one); null when
    // none.
    QWidget *pageOf(const QWidget *widget) const;
    // Whether `widget` lies in a pushed page (whose top bar then offers the way back).
    bool isInPushedPage(const QWidget *widget) const;

Q_SIGNALS:
    // A page was pushed or left.
    void pagesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry;

    void removeEntry(int index);
    void showTop();
    void coverWindow();
    bool isOverlay() const { return m_root == nullptr; }

    QStackedLayout *m_stack;
    QPointer<QWidget> m_root;
    QList<Entry *> m_entries;
};

// Shorthand for Navigator::of(context).push(page).
QFuture<void> pushPage(const QWidget *context, QWidget *page);
// Leaves the pushed page that `context` lies in (and every page above it).
void leavePage(const QWidget *context);

} // namespace kelvara::ui

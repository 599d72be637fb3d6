#include "ui/shared/navigator.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPromise>
#include <QStackedLayout>

#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui {

struct Navigator::Entry
{
    QPointer<QWidget> page;
    // Where the focus was before the page was pushed; it goes back there when the page is left.
    QPointer<QWidget> previousFocus;
    QPromise<void> left;
    QMetaObject::Connection onDestroyed;
};

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("kelvaraNavigator"));
    setAutoFillBackground(true);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    for (Entry *entry : std::as_const(m_entries)) {
        disconnect(entry->onDestroyed);
        entry->left.finish();
        delete entry;
    }
    m_entries.clear();
}

Navigator *Navigator::find(const QWidget *context)
{
    if (!context)
        return nullptr;
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    return context->window()->findChild<Navigator *>();
}

Navigator &Navigator::of(const QWidget *context)
{
    Q_ASSERT(context);
    if (Navigator *navigator = find(context))
        return *navigator;
    // A window without a root view: the pages go over all of it, shown only while there are some.
    QWidget *window = context->window();
    auto *navigator = new Navigator(window);
    navigator->hide();
    window->installEventFilter(navigator);
    return *navigator;
}

void Navigator::setRoot(QWidget *root)
{
    if (m_root) {
        m_stack->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = root;
    if (root) {
        m_stack->insertWidget(0, root);
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
    }
    showTop();
}

QFuture<void> Navigator::push(QWidget *page)
{
    Q_ASSERT(page);
    // The page below hides, and a focused widget in it would hand the focus on along the tab
    // chain as if Tab had been pressed: onto the new page's back button, which a blank typed next
    // (a scanner's after its code) would press. The focus leaves first; the page takes it below.
    QWidget *focused = QApplication::focusWidget();
    if (QWidget *below = top(); focused && below && (below == focused || below->isAncestorOf(focused)))
        focused->clearFocus();
    auto *entry = new Entry;
    entry->page = page;
    entry->previousFocus = focused;
    entry->left.start();
    QFuture<void> left = entry->left.future();
    m_entries.append(entry);
    // A page that is destroyed by someone else is left as well.
    entry->onDestroyed = connect(page, &QObject::destroyed, this, [this, entry] {
        const int index = int(m_entries.indexOf(entry));
        if (index >= 0)
            removeEntry(index);
    });
    m_stack->addWidget(page);
    showTop();
    // Into the page, so that its keys (Escape among them) reach it and then this navigator.
    QWidget *asked = page->focusWidget();
    (asked ? asked : page)->setFocus(Qt::OtherFocusReason);
    Q_EMIT pagesChanged();
    return left;
}

void Navigator::pop()
{
    if (!m_entries.isEmpty())
        popPage(m_entries.last()->page);
}

void Navigator::popPage(QWidget *page)
{
    int index = -1;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->page == page)
            index = i;
    if (index < 0)
        return;
    const QPointer<QWidget> focusBack = m_entries[index]->previousFocus;
    // The entries that go, newest first, taken by identity: whoever waits for one of them may
    // push a page at once (a page opened with what the left one gave), and that one stays.
    QList<QWidget *> leaving;
    for (int i = int(m_entries.size()) - 1; i >= index; --i)
        leaving.append(m_entries[i]->page);
    // A focused widget that hides hands the focus on along the tab chain as if Tab had been
    // pressed, and the row it lands on below would show the keyboard focus, which looks like a
    // hover that stays. The focus leaves first; it goes back to where it was below.
    if (QWidget *focused = QApplication::focusWidget();
        focused && std::any_of(leaving.cbegin(), leaving.cend(), [focused](QWidget *gone) {
            return gone && (gone == focused || gone->isAncestorOf(focused));
        }))
        focused->clearFocus();
    for (QWidget *gone : leaving) {
        const auto entry = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                        [gone](const Entry *e) { return e->page == gone; });
        if (entry == m_entries.cend())
            continue;
        removeEntry(int(entry - m_entries.cbegin()));
        if (gone) {
            gone->hide();
            // Later: the page may be inside the handler of its own back button.
            gone->deleteLater();
        }
    }
    if (m_entries.size() == index && focusBack && focusBack->isVisible() && focusBack->isEnabled())
        focusBack->setFocus(Qt::OtherFocusReason);
}

void Navigator::popToRoot()
{
    if (!m_entries.isEmpty())
        popPage(m_entries.first()->page);
}

void Navigator::removeEntry(int index)
{
    Entry *entry = m_entries.takeAt(index);
    disconnect(entry->onDestroyed);
    if (entry->page)
        m_stack->removeWidget(entry->page);
    entry->left.finish();
    delete entry;
    showTop();
    Q_EMIT pagesChanged();
}

QList<QWidget *> Navigator::pushedPages() const
{
    QList<QWidget *> pages;
    for (const Entry *entry : m_entries)
        pages.append(entry->page);
    return pages;
}

QWidget *Navigator::top() const
{
    return m_entries.isEmpty() ? m_root.data() : m_entries.last()->page.data();
}

QWidget *Navigator::pageOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->parentWidget() == this)
            return const_cast<QWidget *>(w);
    return nullptr;
}

bool Navigator::isInPushedPage(const QWidget *widget) const
{
    const QWidget *page = pageOf(widget);
    return page && page != m_root;
}

void Navigator::showTop()
{
    if (QWidget *page = top())
        m_stack->setCurrentWidget(page);
    if (!isOverlay())
        return;
    setVisible(!m_entries.isEmpty());
    if (m_entries.isEmpty())
        return;
    coverWindow();
    raise();
    // Open dialogs and the message stay above the pages.
    QWidget *window = parentWidget();
    if (auto *dialogs = window->findChild<DialogHost *>(QString(), Qt::FindDirectChildrenOnly))
        for (Dialog *dialog : dialogs->dialogs())
            dialog->parentWidget()->raise();
    if (MessageArea *messages = MessageArea::find(window))
        messages->raise();
}

void Navigator::coverWindow()
{
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (isOverlay() && watched == parentWidget() && event->type() == QEvent::Resize)
        coverWindow();
    return false;
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool back = (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || event->key() == Qt::Key_Back;
    if (back && canPop()) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QFuture<void> pushPage(const QWidget *context, QWidget *page)
{
    return Navigator::of(context).push(page);
}

void leavePage(const QWidget *context)
{
    if (Navigator *navigator = Navigator::find(context))
        if (QWidget *page = navigator->pageOf(context); page && page != navigator->root())
            navigator->popPage(page);
}

} // namespace kelvara::ui

#pragma once

#include <QStackedWidget>
#include <QString>

class QLabel;

namespace kelvara::ui {

class EmptyState;

// A page's body: a stack of the page's own views and, in their stead, the running progress bar
// while the page loads (loadingBox), a failure's text in the middle (centredBox) or an empty
// state. Opens loading; the page adds its views after these three.
class PageStates : public QStackedWidget
{
    Q_OBJECT
public:
    // The empty state shows `emptyIcon`; its texts are the page's to set.
    explicit PageStates(const QString &emptyIcon, QWidget *parent = nullptr);

    QWidget *loadingView() const { return m_loading; }
    QLabel *failureLabel() const { return m_failure; }
    EmptyState *emptyState() const { return m_empty; }

    void showLoading();
    void showFailure(const QString &text);
    void showEmpty();
    bool isLoading() const;
    // The failure's text while it shows, else none.
    QString shownFailure() const;

private:
    QWidget *m_loading;
    QLabel *m_failure;
    EmptyState *m_empty;
};

} // namespace kelvara::ui

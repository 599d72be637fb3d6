#pragma once

#include <functional>

#include <QStackedWidget>
#include <QString>

class QLabel;
class QPushButton;

namespace kelvara {
class ProviderBase;
}

namespace kelvara::ui {

class EmptyState;
class QueryFailure;

// A page's body: a stack of the page's own views and, in their stead, the running progress bar
// while the page loads (loadingBox), a failure's text in the middle, on the lines it needs, with
// a button to try again when the page gives one, or an empty state. Opens loading; the page adds
// its views after these three.
class PageStates : public QStackedWidget
{
    Q_OBJECT
public:
    // The empty state shows `emptyIcon`; its texts are the page's to set.
    explicit PageStates(const QString &emptyIcon, QWidget *parent = nullptr);

    QWidget *loadingView() const { return m_loading; }
    QLabel *failureLabel() const { return m_failure; }
    // Shown under the failure only when showFailure was given `retry`.
    QPushButton *retryButton() const { return m_retry; }
    EmptyState *emptyState() const { return m_empty; }

    // After a query's failure the failure stays in view, its button turning, until the page has
    // something else to show: a read tried again does not blink between the two.
    void showLoading();
    // With `retry`, a button labelled `retryText` under the text runs it.
    void showFailure(const QString &text, const QString &retryText = QString(), std::function<void()> retry = {});
    // A query of the page failed, `failed` being the provider that holds the failure: says so in
    // the user's language (that another program held the archive, when it did) and writes the
    // provider's message (which may be the database's own English) to the debug log, once for as
    // long as the failure shows.
    void showQueryFailure(ProviderBase &failed, const QString &retryText = QString(),
                          std::function<void()> retry = {});
    void showEmpty();
    bool isLoading() const;
    // The failure's text while it shows, else none.
    QString shownFailure() const;

private:
    QWidget *failureView() const;
    void offerRetry(const QString &retryText, std::function<void()> retry);

    QWidget *m_loading;
    QLabel *m_failure;
    QPushButton *m_retry;
    std::function<void()> m_onRetry;
    EmptyState *m_empty;
    QueryFailure *m_queryFailure;
};

} // namespace kelvara::ui

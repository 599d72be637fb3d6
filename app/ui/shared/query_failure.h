#pragma once

#include <exception>
#include <optional>

#include <QObject>
#include <QString>

class QLabel;
class QStackedWidget;

namespace kelvara::ui {

// Tells in a page's failure label that one of its queries failed, in the user's language: that
// another program held the archive when that was the cause, else that the data could not be
// read. The query's own message (a provider's, which may be the database's English) is a
// diagnostic for the debug log, written once for as long as the page fails with it, also when it
// loads again in between (its providers settle one after the other). The label's text follows
// the language until the page shows anything else or forget() is called.
class QueryFailure : public QObject
{
    Q_OBJECT
public:
    // `label` is in `view`, a page of `stack` beside the page `loading`; lives as long as the label.
    QueryFailure(QStackedWidget *stack, QWidget *loading, QWidget *view, QLabel *label);
    // `label` stands on its own: its owner shows and hides it, and forgets the failure.
    explicit QueryFailure(QLabel *label);

    // Shows `view` (when there is one) with the failure of `diagnostic`, `failure` as it came.
    void show(const QString &diagnostic, const std::exception_ptr &failure);
    // The label holds another text from now on.
    void forget();
    // Whether a failure shows, or the page loads after one.
    bool isKept() const { return m_diagnostic.has_value(); }

private:
    void showText();

    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_view = nullptr;
    QLabel *m_label;
    // The diagnostic while its failure shows or the page loads after it, else none.
    std::optional<QString> m_diagnostic;
    std::exception_ptr m_failure;
};

} // namespace kelvara::ui

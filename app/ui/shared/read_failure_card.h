#pragma once

#include <functional>

#include <QList>
#include <QMargins>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvara {
class ProviderBase;
}

namespace kelvara::ui {

class QueryFailure;

// A card that says that data of its page could not be read, in the user's language (that another
// program held the archive, when it did), with Retry running `retry`: shown while one of `cells`
// has failed, and kept, its button turning, while they are read again after it, so that a read
// tried again does not blink; hidden otherwise. For a page that shows what it could read beside
// what it could not (a dashboard, a list whose fill failed); the failure's own message goes to the
// debug log once for as long as the card shows it. `margins` stay around the card while it shows
// and go with it, for a column without margins of its own.
class ReadFailureCard : public QWidget
{
    Q_OBJECT
public:
    ReadFailureCard(QList<ProviderBase *> cells, std::function<void()> retry, QMargins margins = {},
                    QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }
    QPushButton *retryButton() const { return m_retry; }

private:
    void follow();

    QList<ProviderBase *> m_cells;
    QLabel *m_text;
    QPushButton *m_retry;
    QueryFailure *m_failure;
};

} // namespace kelvara::ui

#pragma once

#include <functional>

#include <QString>
#include <QWidget>

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

class EmptyState;
class TopBar;

// Stands in for a page that is not built yet: its symbol and title over "Nothing to show yet.".
// A destination of the home page shows it in the home page's body; a page opened on top of
// another gets a top bar with the title and the way back.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    using Title = std::function<QString(const l10n::AppLocalizations &)>;
    enum class Bar { none, topBar };

    PlaceholderPage(const QString &icon, Title title, Bar bar, QWidget *parent = nullptr);

    EmptyState *emptyState() const { return m_empty; }
    TopBar *topBar() const { return m_bar; }

private:
    TopBar *m_bar = nullptr;
    EmptyState *m_empty;
};

} // namespace kelvara::ui

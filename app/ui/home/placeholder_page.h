#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kelvara {
class Providers;
}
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

// Stands in for the overview: the total of pieces, as soon as the archive gives it, and the
// button that opens the settings.
class OverviewStandIn : public QWidget
{
    Q_OBJECT
public:
    OverviewStandIn(Providers &providers, std::function<void()> openSettings, QWidget *parent = nullptr);

    QLabel *totalLabel() const { return m_total; }
    QToolButton *settingsButton() const { return m_settings; }

Q_SIGNALS:
    // The totals are shown (the start-up measure waits for it).
    void contentReady();

private:
    void refresh();

    Providers &m_providers;
    QLabel *m_caption;
    QLabel *m_total;
    QToolButton *m_settings;
    bool m_ready = false;
};

} // namespace kelvara::ui

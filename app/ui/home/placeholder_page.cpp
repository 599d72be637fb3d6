#include "ui/home/placeholder_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// The overview's width limit and padding.
constexpr int kOverviewMaxWidth = 1100;
constexpr int kPadding = 16;

// Changes WindowText in this label's own palette, so only this label is recoloured.
void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString &icon, Title title, Bar bar, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // m_bar stays null without Bar::topBar, and the language handler checks it.
    if (bar == Bar::topBar) {
        m_bar = new TopBar(this);
        column->addWidget(m_bar);
    }
    m_empty = new EmptyState(icon, QString(), QString(), nullptr, this);
    column->addWidget(m_empty, 1);
    // The same title function feeds both the bar and the empty state, and is called again for each
    // language.
    onLanguageChanged(this, [this, title = std::move(title)](const l10n::AppLocalizations &l) {
        if (m_bar)
            m_bar->setTitle(title(l));
        m_empty->setTitle(title(l));
        m_empty->setMessage(l.nothingYet());
    });
}

OverviewStandIn::OverviewStandIn(Providers &providers, std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    setAutoFillBackground(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    // The shadow is chosen once here; the theme handler below updates only the label colours.
    const bool shadowed = Theme::current().style.hardShadow.has_value();
    auto *panel = new Panel(shadowed);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 18, 20, 20);
    panelColumn->setSpacing(4);
    m_caption = new QLabel(panel);
    m_caption->setTextFormat(Qt::PlainText);
    setTextStyle(m_caption, TextRole::titleSmall);
    m_total = new QLabel(panel);
    m_total->setTextFormat(Qt::PlainText);
    setTextStyle(m_total, TextRole::displaySmall);
    panelColumn->addWidget(m_caption);
    panelColumn->addWidget(m_total);
    onThemeChanged(panel, [this](const Theme &theme) {
        // The caption is the accent's text colour at 85 % opacity, dimmer than the total below it.
        setLabelColor(m_caption, withOpacity(theme.style.onAccent, 0.85));
        setLabelColor(m_total, theme.style.onAccent);
    });

    // The stretch pushes the settings button to the right edge.
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_settings = new QToolButton(content);
    m_settings->setIcon(icon(QStringLiteral("settings")));
    m_settings->setIconSize({24, 24});
    row->addWidget(m_settings);
    column->addWidget(panel);
    column->addLayout(row);
    column->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageBody(content, kOverviewMaxWidth, this));

    connect(m_settings, &QToolButton::clicked, this, [openSettings = std::move(openSettings)] { openSettings(); });
    // Each change of the stats calls refresh, which updates the total and may signal readiness.
    providers.statsProvider().watch(this, [this] { refresh(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_caption->setText(l.statPieces());
        m_settings->setToolTip(l.settings());
        refresh();
    });
}

void OverviewStandIn::refresh()
{
    const archive::ArchiveStats *stats = m_providers.statsProvider().value();
    // Until the archive gives stats, the total stays empty.
    m_total->setText(stats ? formatNumber(this, stats->pieces) : QString());
    // m_ready makes contentReady fire once; later refreshes only change the text.
    if (stats && !m_ready) {
        m_ready = true;
        Q_EMIT contentReady();
    }
}

} // namespace kelvara::ui

/*
 * Watches a list of providers and shows itself while any of them has an error. It hands that error
 * to a QueryFailure for its label and routes Retry to the given callback. Each provider change
 * reruns follow(), which chooses one of three states. On a failure the card shows with its button
 * idle. While reloading after a kept failure it still shows, with its button busy. Otherwise it
 * hides and forgets the failure.
 */
#include "ui/shared/read_failure_card.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "provider.h"
#include "ui/icons.h"
#include "ui/shared/language.h"
#include "ui/shared/progress_ring.h"
#include "ui/shared/query_failure.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

constexpr int kRingSize = 18;

} // namespace

ReadFailureCard::ReadFailureCard(QList<ProviderBase *> cells, std::function<void()> retry, QMargins margins,
                                 QWidget *parent)
    : QWidget(parent)
    , m_cells(std::move(cells))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margins);
    auto *card = new Card(this);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(createSymbol(QStringLiteral("warning"), ColorRole::error, 24), 0, Qt::AlignVCenter);
    // In the error colour, as a page's failure in its body.
    m_text = createLabel(TextRole::bodyMedium, ColorRole::error, card);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_retry = new QPushButton(card);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_failure = new QueryFailure(m_text);
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { m_retry->setText(l.retryRead()); });
    for (ProviderBase *cell : m_cells)
        cell->watch(this, [this] { follow(); });
    // Starts hidden, then takes the providers' present state at once.
    hide();
    follow();
}

void ReadFailureCard::follow()
{
    // When several providers fail, the first in list order is the one reported.
    const auto failed = std::find_if(m_cells.cbegin(), m_cells.cend(), [](ProviderBase *cell) { return cell->hasError(); });
    if (failed != m_cells.cend()) {
        m_failure->show((*failed)->error(), (*failed)->failure());
        setButtonBusy(m_retry, false, kRingSize);
        show();
        return;
    }
    const bool reading = std::any_of(m_cells.cbegin(), m_cells.cend(), [](ProviderBase *cell) { return cell->isLoading(); });
    // isKept tells a reload after a failure apart from an ordinary load. Only a reload after a
    // failure keeps the card up with a busy button.
    if (reading && m_failure->isKept()) {
        setButtonBusy(m_retry, true, kRingSize);
        return;
    }
    m_failure->forget();
    setButtonBusy(m_retry, false, kRingSize);
    hide();
}

} // namespace kelvara::ui

/*
 * Runs a catalogue update behind a progress dialog that the user cannot close, and turns how it
 * ended into one message. updateCatalog opens a CatalogUpdateDialog through the window's
 * DialogHost. From its first show the dialog starts the update, relays each reported step to its
 * label, and closes with a CatalogUpdateOutcome that holds either nothing or the caught exception.
 * catalogUpdateMessage rethrows that exception to pick the text by its type, and the window's
 * message area shows the result.
 */
#include "ui/actions/catalog_update.h"

#include <exception>

#include <QBoxLayout>
#include <QPointer>
#include <QProgressBar>

#include "app_services.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_download.h"
#include "data/catalog/catalog_dump_reader.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "net/network_failure.h"
#include "providers.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui {

using catalog::CatalogImportStep;

QString catalogStepText(const l10n::AppLocalizations &l, CatalogImportStep step, const QString &file)
{
    // Only the downloading step names its file.
    switch (step) {
    case CatalogImportStep::downloading:
        return l.catalogStepDownloading(file);
    case CatalogImportStep::saving:
        return l.catalogStepSaving();
    case CatalogImportStep::indexing:
        return l.catalogStepIndexing();
    }
    // Reached only for a value outside the three enumerators, since each case returns.
    return QString();
}

QString catalogUpdateMessage(const l10n::AppLocalizations &l, const CatalogUpdateOutcome &outcome)
{
    if (!outcome.failure)
        return l.catalogUpdated();
    // Rethrowing lets the catch clauses pick the text by type. The first clause that matches
    // decides, so the specific kinds come before std::exception and the catch-all.
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const catalog::DownloadError &error) {
        // The text names both the file and the host, taken from the URL that failed.
        return l.catalogUpdateFailed(l.catalogErrorDownload(error.url().fileName(), net::hostText(error.url())));
    } catch (const catalog::DumpError &) {
        return l.catalogUpdateFailed(l.catalogErrorDamaged());
    } catch (const std::exception &error) {
        return l.catalogUpdateFailed(failureText(l, error));
    } catch (...) {
        return l.catalogUpdateFailed(l.failureUnexpected());
    }
}

CatalogUpdateDialog::CatalogUpdateDialog(AppServices &services, QWidget *parent)
    : AlertDialog(parent)
    , m_services(services)
{
    // The dialog ends only through done() in run(), so every close carries an outcome.
    setDismissible(false);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QProgressBar;
    // A range of 0 to 0 makes the bar indeterminate, since the steps report no amounts.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    layout->addWidget(m_bar);
    layout->addSpacing(16);
    m_step = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    layout->addWidget(m_step);
    setContent(content);
    setContentWidth(360);
    // Rebuilds the title and the step text from m_stepValue and m_detail when the language
    // changes. This is why showStep stores them.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.catalogUpdating());
        m_step->setText(catalogStepText(l, m_stepValue, m_detail));
    });
}

void CatalogUpdateDialog::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    // m_started keeps a later show from starting a second update.
    if (!m_started) {
        m_started = true;
        // Once the dialog has been drawn: the first download may report at once.
        QMetaObject::invokeMethod(this, &CatalogUpdateDialog::run, Qt::QueuedConnection);
    }
}

void CatalogUpdateDialog::showStep(CatalogImportStep step, const QString &file)
{
    m_stepValue = step;
    m_detail = file;
    m_step->setText(catalogStepText(l10n::AppLocalizations::of(this), step, file));
    Q_EMIT stepShown(m_step->text());
}

void CatalogUpdateDialog::run()
{
    // The step callback may fire after the dialog is destroyed. Checking this pointer first stops
    // it from touching a deleted widget.
    QPointer<CatalogUpdateDialog> self(this);
    QFuture<void> running;
    // An update that throws while starting ends the dialog at once, with that exception as its
    // outcome.
    try {
        running = m_services.catalog().update([self](CatalogImportStep step, const QString &file) {
            if (self)
                self->showStep(step, file);
        });
    } catch (const std::exception &error) {
        logFailure("Aggiornamento del catalogo non riuscito:", error);
        done(QVariant::fromValue(CatalogUpdateOutcome{std::current_exception()}));
        return;
    }
    // The dialog may have gone with its window; the update runs to its end regardless.
    onFailure(running.then(this, [this] { done(QVariant::fromValue(CatalogUpdateOutcome{})); }), this,
              [this](const std::exception &error) {
                  logFailure("Aggiornamento del catalogo non riuscito:", error);
                  done(QVariant::fromValue(CatalogUpdateOutcome{std::current_exception()}));
              });
}

QFuture<void> updateCatalog(QWidget *context, Providers &providers)
{
    // Taken before anything is awaited: the screen that asked may be gone by the end, the
    // window's message area (and its texts) stay.
    QPointer<MessageArea> messages = &MessageArea::of(context);
    auto *dialog = new CatalogUpdateDialog(providers.services());
    return DialogHost::of(context)
        .open(dialog, messages.data())
        .then(messages.data(), [messages](const QVariant &answer) {
            // If the window has gone, or the answer is not a CatalogUpdateOutcome, no message is
            // shown.
            if (!messages || !answer.canConvert<CatalogUpdateOutcome>())
                return;
            // The words come from the message area, which the QPointer proves still alive, not
            // from `context`.
            const l10n::AppLocalizations &l = l10n::AppLocalizations::of(messages.data());
            messages->showMessage(catalogUpdateMessage(l, answer.value<CatalogUpdateOutcome>()));
        });
}

} // namespace kelvara::ui

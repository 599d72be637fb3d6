#pragma once

#include <exception>
#include <optional>

#include <QFuture>
#include <QMetaType>
#include <QString>

#include "data/catalog/catalog_importer.h"
#include "ui/shared/alert_dialog.h"

class QProgressBar;

namespace kelvara {
class AppServices;
class Providers;
} // namespace kelvara

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// How a catalogue update ended, as its dialog hands it back: an explicit answer, so that a
// dialog closed any other way never reads as a success.
struct CatalogUpdateOutcome
{
    // Null when the update succeeded.
    std::exception_ptr failure;
};

// The text under the progress bar for the step the update reports.
QString catalogStepText(const l10n::AppLocalizations &l, catalog::CatalogImportStep step, const QString &file);
// The message after the update: "Catalog updated." or the failure with its text.
QString catalogUpdateMessage(const l10n::AppLocalizations &l, const CatalogUpdateOutcome &outcome);

// The progress of a running update: the title, an indeterminate bar and the step. The user
// cannot close it; it starts the update once shown and closes itself with the outcome.
class CatalogUpdateDialog : public AlertDialog
{
    Q_OBJECT
public:
    explicit CatalogUpdateDialog(AppServices &services, QWidget *parent = nullptr);

    QLabel *stepLabel() const { return m_step; }

Q_SIGNALS:
    // The update reported a step; `text` is what the dialog shows now.
    void stepShown(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run();
    void showStep(catalog::CatalogImportStep step, const QString &file);

    AppServices &m_services;
    QProgressBar *m_bar;
    QLabel *m_step;
    catalog::CatalogImportStep m_stepValue = catalog::CatalogImportStep::downloading;
    QString m_detail;
    bool m_started = false;
};

// Brings the parts catalogue up to date: the progress dialog over the window of `context`,
// then "Catalog updated." or the failure for 4 s. On success the providers already follow the
// new catalogue when the message shows; on failure the old one stays in use. Completes once
// the message is shown; cancelled when the window goes first.
QFuture<void> updateCatalog(QWidget *context, Providers &providers);

} // namespace kelvara::ui

Q_DECLARE_METATYPE(kelvara::ui::CatalogUpdateOutcome)

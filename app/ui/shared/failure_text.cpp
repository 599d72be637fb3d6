#include "ui/shared/failure_text.h"

#include <QDebug>
#include <QDir>

#include "data/db/connection.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "provider.h"

namespace kelvara::ui {

QString failureText(const l10n::AppLocalizations &l, const std::exception &failure)
{
    // A provider's failure is a query's: the data could not be read.
    if (dynamic_cast<const db::DatabaseError *>(&failure) || dynamic_cast<const ProviderError *>(&failure))
        return l.failureData();
    if (const auto *file = dynamic_cast<const FileError *>(&failure))
        return file->path().isEmpty() ? l.failureFile() : l.failureFileNamed(QDir::toNativeSeparators(file->path()));
    return l.failureUnexpected();
}

QString failureText(const l10n::AppLocalizations &l, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return failureText(l, error);
    } catch (...) {
        return l.failureUnexpected();
    }
}

void logFailure(const char *what, const std::exception &failure)
{
    qWarning().noquote() << what << QString::fromUtf8(failure.what());
}

void logFailure(const char *what, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        logFailure(what, error);
    } catch (...) {
    }
}

} // namespace kelvara::ui

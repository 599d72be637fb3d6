/*
 * Implements the state every provider cell shares. The readers start a cell at its first read and
 * recompute one marked out of date. setLoading and setFailed signal only when the state or message
 * differs; setReady signals every time. retry runs a failed cell again after its sources. The
 * helpers unwrap a failure for its message or for a busy database.
 */
#include "provider.h"

#include <QMetaMethod>

#include "data/db/connection.h"

namespace kelvara {

ProviderError::ProviderError(const QString &message, std::exception_ptr cause)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_cause(std::move(cause))
{
}

bool isKeptOutFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderError &error) {
        // A ProviderError is followed down its chain of causes, so a busy failure wrapped by
        // several cells still counts.
        return isKeptOutFailure(error.cause());
    } catch (...) {
    }
    return db::isBusyFailure(failure);
}

namespace detail {

QString messageOf(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("An unexpected error occurred.");
    try {
        std::rethrow_exception(error);
    } catch (const ProviderError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

} // namespace detail

ProviderBase::ProviderBase(QObject *parent)
    : QObject(parent)
{
}

ProviderBase::Status ProviderBase::status()
{
    ensureFresh();
    return m_status;
}

QString ProviderBase::error()
{
    ensureFresh();
    return m_error;
}

std::exception_ptr ProviderBase::failure()
{
    ensureFresh();
    return m_failure;
}

void ProviderBase::ensureFresh()
{
    if (!m_started) {
        m_started = true;
        connectSources();
        compute();
    } else if (m_outOfDate) {
        m_outOfDate = false;
        compute();
    }
}

bool ProviderBase::isWatched() const
{
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&ProviderBase::changed);
    return isSignalConnected(changedSignal);
}

void ProviderBase::retry()
{
    if (!m_started || m_status != Status::error)
        return;
    retrySources();
    ++m_generation; // a computation running now works on old inputs
    setLoading();
    compute();
}

void ProviderBase::setLoading()
{
    if (m_status == Status::loading)
        return;
    m_status = Status::loading;
    m_error.clear();
    m_failure = nullptr;
    Q_EMIT changed();
}

void ProviderBase::setFailed(const std::exception_ptr &failure)
{
    // The failure is stored even when the message matches, so failure() gives the latest one
    // without telling the watchers again.
    const QString message = detail::messageOf(failure);
    const bool same = m_status == Status::error && m_error == message;
    m_failure = failure;
    if (same)
        return;
    m_status = Status::error;
    m_error = message;
    Q_EMIT changed();
}

// Always signals, because a new value arrived even when the state was already ready.
void ProviderBase::setReady()
{
    m_status = Status::ready;
    m_error.clear();
    m_failure = nullptr;
    Q_EMIT changed();
}

} // namespace kelvara

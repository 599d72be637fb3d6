#include "provider.h"

#include <QMetaMethod>

namespace kelvara {

ProviderError::ProviderError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace detail {

QString messageOf(std::exception_ptr error)
{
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
    Q_EMIT changed();
}

void ProviderBase::setFailed(const QString &message)
{
    if (m_status == Status::error && m_error == message)
        return;
    m_status = Status::error;
    m_error = message;
    Q_EMIT changed();
}

void ProviderBase::setReady()
{
    m_status = Status::ready;
    m_error.clear();
    Q_EMIT changed();
}

} // namespace kelvara

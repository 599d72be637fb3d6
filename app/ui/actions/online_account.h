#pragma once

#include <exception>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "sync/online/online_answers.h"

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// The account of the linked device at the online service, as the settings show it: asked when a
// view first watches it, again when the linked device changes (not on other changes of the sync
// state) and when a sync, a link or the devices page invalidates it. Keeps the last account it
// was given while it asks again and after a failure. UI thread only.
class OnlineAccountProvider : public QObject
{
    Q_OBJECT
public:
    // The one of `providers`, made at first use.
    static OnlineAccountProvider &of(Providers &providers);

    // Calls `onChange` after each change for as long as `receiver` lives, and starts a request
    // when there is none yet for the linked device.
    template<class Fn>
    void watch(const QObject *receiver, Fn &&onChange)
    {
        connect(this, &OnlineAccountProvider::changed, receiver, std::forward<Fn>(onChange));
        ensureFresh();
    }

    // The last account delivered for the linked device; none without one.
    const std::optional<sync::OnlineAccount> &account() const { return m_account; }
    // When that account was delivered, in local time; what it says may be older than a failure.
    const QDateTime &accountAt() const { return m_accountAt; }
    bool isLoading() const { return m_loading; }
    // Whether the last request failed.
    bool hasFailed() const { return bool(m_failure); }
    // That failure in the user's words of `l` (the service's kind, the keychain, else the
    // unexpected kind's); empty without one. Its diagnostic went to the debug log.
    QString failureText(const l10n::AppLocalizations &l) const;

    // Asks again: at once while something watches, else at the next watch.
    void invalidate();

Q_SIGNALS:
    void changed();

private:
    explicit OnlineAccountProvider(Providers &providers);

    void ensureFresh();
    void load();
    bool isWatched() const;

    Providers &m_providers;
    std::optional<QString> m_deviceId;
    std::optional<sync::OnlineAccount> m_account;
    QDateTime m_accountAt;
    bool m_loading = false;
    std::exception_ptr m_failure;
    bool m_stale = true;
    quint64 m_generation = 0;
};

} // namespace kelvara::ui

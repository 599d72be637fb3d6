#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QString>

namespace kelvara::sync {

// The secure storage could not do what was asked: no keyring service, a locked keyring, access
// refused. Says nothing about the secret itself.
class SecureStorageError : public std::runtime_error
{
public:
    // `kind` names the failure ("NoBackendAvailable"); `detail` is the storage's own text.
    SecureStorageError(const QString &kind, const QString &detail);
    QString kind() const { return m_kind; }

private:
    QString m_kind;
};

// The platform's store of secrets, by key. Asynchronous; UI thread only.
class SecureStorage
{
public:
    virtual ~SecureStorage();
    // The secret, or none when the storage truly holds nothing under the key; fails with
    // SecureStorageError when the storage cannot be read.
    virtual QFuture<std::optional<QString>> read(const QString &key) = 0;
    virtual QFuture<void> write(const QString &key, const QString &secret) = 0;
    // Succeeds when nothing was stored under the key.
    virtual QFuture<void> remove(const QString &key) = 0;
};

// The platform's keychain through QtKeychain (the Secret Service on Linux, the Credential
// Manager on Windows), under the service name "Kelvara". Never falls back to a file in the
// clear: without a keychain every call fails.
class KeychainSecureStorage : public SecureStorage
{
public:
    QFuture<std::optional<QString>> read(const QString &key) override;
    QFuture<void> write(const QString &key, const QString &secret) override;
    QFuture<void> remove(const QString &key) override;
};

// The online device tokens, kept in the secure storage and, once read, in memory for the rest
// of the run, so that the requests of a sync cost one storage read per run.
//
// A read that fails is not remembered and never deletes anything: a locked keyring or a
// missing keyring service must not cost the user their link. The failure reaches the caller,
// and the next read asks the storage again. UI thread only.
class SecureTokenStore
{
public:
    explicit SecureTokenStore(std::shared_ptr<SecureStorage> storage);
    ~SecureTokenStore();

    SecureTokenStore(const SecureTokenStore &) = delete;
    SecureTokenStore &operator=(const SecureTokenStore &) = delete;

    // The remembered token, else the storage's (remembered from then on, none included).
    QFuture<std::optional<QString>> read(const QString &key);
    // Writes to the storage, then remembers the token; a failed write changes nothing here.
    QFuture<void> write(const QString &key, const QString &token);
    // Remembers at once that there is no token, then deletes it from the storage, whose
    // failures are ignored: a later read gives none without asking the storage.
    QFuture<void> remove(const QString &key);

    // Shared with the storage calls in flight.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kelvara::sync

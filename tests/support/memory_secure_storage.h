#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>

#include "sync/online/token_store.h"

namespace kelvara::test {

// A secure storage in memory: counts the reads it answers, fails like a locked keyring when
// told to, and can hold reads until the test lets them go.
class MemorySecureStorage : public sync::SecureStorage
{
public:
    QFuture<std::optional<QString>> read(const QString &key) override;
    QFuture<void> write(const QString &key, const QString &secret) override;
    QFuture<void> remove(const QString &key) override;

    // Answers the held reads with what the storage held when each was asked.
    void releaseReads();

    QHash<QString, QString> secrets;
    // Every call of that kind fails with SecureStorageError (the keyring is locked).
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // Reads wait for releaseReads().
    bool holdReads = false;
    // How many reads were asked.
    int reads = 0;

private:
    struct HeldRead
    {
        std::shared_ptr<QPromise<std::optional<QString>>> promise;
        std::optional<QString> value;
    };
    QList<HeldRead> m_held;
};

} // namespace kelvara::test

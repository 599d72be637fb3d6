#pragma once

#include <QByteArray>

#include "sync/sync_backend.h"

namespace kelvara::sync {

// For QCOMPARE's messages.
inline char *toString(const SyncOutcome &outcome)
{
    return qstrdup(qPrintable(textForm(outcome)));
}

} // namespace kelvara::sync

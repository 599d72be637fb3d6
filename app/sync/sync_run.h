#pragma once

#include <chrono>
#include <optional>

namespace kelvara::sync {

// How one run of the sync action ended, as the automatic scheduler reads it to decide when to
// try again; their order carries no meaning.
enum class SyncRunStatus { notConfigured, busy, done, retry, blocked, pending };

struct SyncRun
{
    SyncRunStatus status = SyncRunStatus::notConfigured;
    // The wait the destination asked for before the next try, when it named one.
    std::optional<std::chrono::milliseconds> retryAfter;

    bool operator==(const SyncRun &) const = default;
};

} // namespace kelvara::sync

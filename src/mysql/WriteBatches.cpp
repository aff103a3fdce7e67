/*
 * Sizes the INSERT statements of a copy for the server at hand and resends those that lose a
 * conflict. The limits are worked out once from the cluster's settings; the retry loop then takes
 * only the retry count from them. With a count of 0 the first conflict goes straight to the
 * caller.
 */
#include "mysql/WriteBatches.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "mysql/ClusterInfo.h"
#include "mysql/Connection.h"
#include "mysql/MySqlError.h"

namespace velunder::mysql {

namespace {

// ER_LOCK_DEADLOCK; Galera returns it for a certification failure and a brute-force abort.
constexpr unsigned kDeadlock = 1213;
// Enough for a writer on another node that keeps touching the same rows for a few seconds.
constexpr int kClusterRetries = 10;
constexpr auto kFirstPause = std::chrono::milliseconds(20);

}  // namespace

WriteBatchLimits writeBatchLimits(const ClusterInfo& cluster, std::size_t statementBytes) {
    WriteBatchLimits limits;
    limits.bytes = statementBytes;
    if (!cluster.galera) {
        return limits;
    }
    if (cluster.maxWriteSetBytes > 0) {
        limits.bytes = std::min<std::size_t>(
            limits.bytes, std::max<std::size_t>(1, cluster.maxWriteSetBytes / 4));
    }
    if (cluster.maxWriteSetRows > 0) {
        // At least 1, because 0 would mean no limit: a cluster maximum of 1 halves to 0.
        limits.rows = std::max<std::size_t>(1, cluster.maxWriteSetRows / 2);
    }
    limits.conflictRetries = kClusterRetries;
    return limits;
}

bool isWriteConflict(const MySqlError& error) {
    return error.errorNumber() == kDeadlock;
}

void executeRetryingConflicts(Connection& connection, const std::string& statement, int retries,
                              const std::function<void()>& onRetry) {
    auto pause = kFirstPause;
    for (int attempt = 0;; ++attempt) {
        try {
            connection.execute(statement);
            return;
        } catch (const MySqlError& e) {
            // The first send is attempt 0, so 10 retries allow 11 sends, with pauses of 20, 40, 80
            // ms and so on up to 10240 ms.
            if (!isWriteConflict(e) || attempt >= retries) {
                throw;
            }
        }
        if (onRetry) {
            onRetry();
        }
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

}  // namespace velunder::mysql

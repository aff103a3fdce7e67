#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace velunder::mysql {

class Connection;
class MySqlError;
struct ClusterInfo;

// How the rows of a copy are cut into statements, each committed on its own (auto-commit).
struct WriteBatchLimits {
    std::size_t bytes = 0;    // the largest statement
    std::size_t rows = 0;     // the most rows in one statement; 0 for no limit
    int conflictRetries = 0;  // times a statement the cluster refused for a conflict is resent
};

// The limits on a server whose statements may be `statementBytes` long. On a cluster each
// statement's write set stays well below the cluster's limits (a quarter of its bytes, half of
// its rows), and a conflict with another node's write is retried; a single server keeps the
// statement size and fails on the first error, as before.
WriteBatchLimits writeBatchLimits(const ClusterInfo& cluster, std::size_t statementBytes);

// A conflict with a concurrent transaction: a deadlock, which is also how a Galera node reports
// a transaction that failed certification or was aborted for a write of another node. The
// statement was rolled back in full and may be sent again.
bool isWriteConflict(const MySqlError& error);

// Sends `statement`; after a conflict, waits a little longer each time and sends it again, at
// most `retries` times, calling `onRetry` before each. Any other error, or a conflict past the
// last retry, goes to the caller.
void executeRetryingConflicts(Connection& connection, const std::string& statement, int retries,
                              const std::function<void()>& onRetry = {});

}  // namespace velunder::mysql

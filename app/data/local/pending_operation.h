#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QSqlQuery;

namespace orvenna {

// One row of the offline queue: an operation that could not reach the backend and
// is replayed later. A queued order uses its idempotency key as the id.
struct PendingOperation {
    QString id;
    QString restaurantId;
    QString operationType;
    // The operation's arguments as JSON text.
    QString payload;
    // Failed replay attempts so far; network failures are not counted.
    int attempts = 0;
    // "pending" (replayed) or "failed" (given up).
    QString status;
    std::optional<QString> lastError;
    QDateTime createdAt;

    // The current row of a query that selected pendingOperationColumns.
    static PendingOperation fromQuery(const QSqlQuery &query);

    friend bool operator==(const PendingOperation &, const PendingOperation &) = default;
};

// The select list fromQuery expects, in its order.
extern const char *const pendingOperationColumns;

inline constexpr int maxFailedAttempts = 5;

} // namespace orvenna

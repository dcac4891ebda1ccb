#include "data/local/pending_operation.h"

#include <QSqlQuery>
#include <QVariant>

namespace orvenna {

const char *const pendingOperationColumns
    = "id, restaurant_id, operation_type, payload, attempts, status, last_error, created_at";

PendingOperation PendingOperation::fromQuery(const QSqlQuery &query)
{
    const QVariant lastError = query.value(6);
    return PendingOperation{
        .id = query.value(0).toString(),
        .restaurantId = query.value(1).toString(),
        .operationType = query.value(2).toString(),
        .payload = query.value(3).toString(),
        .attempts = query.value(4).toInt(),
        .status = query.value(5).toString(),
        .lastError = lastError.isNull() ? std::nullopt : std::optional<QString>(lastError.toString()),
        // Stored as UTC seconds, shown in local time.
        .createdAt = QDateTime::fromSecsSinceEpoch(query.value(7).toLongLong()),
    };
}

} // namespace orvenna

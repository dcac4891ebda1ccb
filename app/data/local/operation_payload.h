#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace orvenna {

inline constexpr QLatin1StringView createOrderOperation{"create_order"};

// The arguments of a queued order, as stored in the row's payload. The restaurant
// is the row's own column, not part of the payload.
QJsonObject createOrderPayload(const QString &tableId, int covers, const QString &notes,
    const QList<QJsonObject> &items, const QString &idempotencyKey);

// Compact JSON text of a payload. The keys of a queued order come first in the
// order they are documented in (table, covers, notes, items, key); any others
// follow alphabetically.
QString operationPayloadText(const QJsonObject &payload);

} // namespace orvenna

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace orvenna {

// One row of "kitchen_departures": the kitchen's announcement that an order
// ("ORDER_OUTGOING") or one dish of it ("ITEM_OUTGOING") waits at the pass.
struct KitchenDeparture {
    QString id;
    QString orderId;
    QString tableId;
    std::optional<int> tableNumber;
    std::optional<QString> orderItemId;
    std::optional<QString> itemNameSnapshot;
    QString departureType = QStringLiteral("ORDER_OUTGOING");
    QDateTime createdAt; // local time
    std::optional<QDateTime> acknowledgedAt;
    std::optional<QDateTime> deliveredAt;
    std::optional<QString> problemNote;

    // How long it has been waiting at `now`.
    std::chrono::milliseconds elapsedAt(const QDateTime &now) const;

    static KitchenDeparture fromMap(const QJsonObject &row);
};

} // namespace orvenna

#pragma once

#include "core/supabase/live_list.h"
#include "data/sync/order_sender.h"
#include "features/orders/domain/kitchen_departure.h"
#include "features/orders/domain/order.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvenna {

class SupabaseClient;

// Every call the application makes about orders and departures. Each failure leaves
// as an AppException; status changes are the server functions' to decide.
class OrdersRepository : public OrderSender {
public:
    explicit OrdersRepository(SupabaseClient &client);

    // The reply object of "create-order" ("order_id", "order_number", …).
    QCoro::Task<QJsonObject> createOrder(QString restaurantId, QString tableId, int covers, QString notes,
        QList<QJsonObject> items, QString idempotencyKey) override;
    QCoro::Task<> cancelOrder(QString orderId, QString reason, QString restaurantId);
    QCoro::Task<> markOutgoing(QString orderId, QString restaurantId, int tableNumber);
    // Back on the board: the order went out by mistake (within 15 minutes, not yet handed over).
    QCoro::Task<> recallOrder(QString orderId, QString restaurantId);
    // «Marcia»: the order's course waiting (the next one when none is named) goes to the kitchen.
    QCoro::Task<> fireCourse(QString orderId, QString restaurantId, std::optional<Course> course = std::nullopt);
    QCoro::Task<> acknowledgeOutgoing(QString departureId, QString restaurantId);
    QCoro::Task<> markDelivered(QString departureId, QString restaurantId);
    QCoro::Task<> reportProblem(QString departureId, QString note, QString restaurantId);
    // The reply object of "process-kitchen-command" ("executed", "message").
    QCoro::Task<QJsonObject> sendKitchenCommand(QString restaurantId, QString transcription);

    QCoro::Task<QList<Order>> fetchActiveOrders(QString restaurantId);
    // Those of the orders `orderIds` that are active, read as fetchActiveOrders reads them.
    QCoro::Task<QList<Order>> fetchActiveOrdersById(QString restaurantId, QStringList orderIds);
    QCoro::Task<QList<Order>> fetchHistory(QString restaurantId);
    QCoro::Task<QList<KitchenDeparture>> fetchDepartures(QString restaurantId);

    // The restaurant's active orders, following every change of its orders, their lines
    // and modifications, and its departures: a change of one order reads that order.
    std::unique_ptr<LiveList<Order>> watchOrders(RealtimeClient &realtime, const QString &restaurantId,
        LiveList<Order>::Publish publish, LiveList<Order>::Fail fail,
        LiveList<Order>::HealthChanged healthChanged = {});
    // The restaurant's open departures, following every change of its departures.
    std::unique_ptr<LiveList<KitchenDeparture>> watchDepartures(RealtimeClient &realtime, const QString &restaurantId,
        LiveList<KitchenDeparture>::Publish publish, LiveList<KitchenDeparture>::Fail fail,
        LiveList<KitchenDeparture>::HealthChanged healthChanged = {});

    // What watchOrders follows and reads: its channel's bindings and its reads.
    static QList<ChangeBinding> activeOrdersBindings(const QString &restaurantId);
    LiveSource<Order> activeOrdersSource(const QString &restaurantId);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna

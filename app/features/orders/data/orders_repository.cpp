#include "features/orders/data/orders_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_exception_boundary.h"
#include "core/json/records_of.h"
#include "core/supabase/supabase_client.h"
#include "features/orders/data/order_changes.h"
#include "features/orders/domain/order_status.h"

#include <QDateTime>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Each line brings its dish's allergens, so the pass always warns with the menu as it is
// now; the departures tell since when an order waits at the pass, for «Richiama».
const QString kOrderSelect = u"*, tables(table_number), order_items(*, order_item_modifications(*), "
                             u"menu_items(menu_item_allergens(allergens(code, name)))), "
                             u"kitchen_departures(created_at, delivered_at)"_s;

RestQuery activeOrdersQuery(const QString &restaurantId)
{
    return RestQuery(u"orders"_s, kOrderSelect)
        .eq(u"restaurant_id"_s, restaurantId)
        .in(u"status"_s, activeOrderStatusWires())
        .order(u"created_at"_s, true);
}

// A call whose reply the application does not read: only the accepted status matters.
QCoro::Task<> callExpecting200(SupabaseClient &client, QString name, QJsonObject body)
{
    const FunctionReply reply = co_await client.invoke(name, body);
    if (reply.status != 200)
        throw AppException::fromData(reply.body, reply.status);
}

} // namespace

OrdersRepository::OrdersRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<QJsonObject> OrdersRepository::createOrder(QString restaurantId, QString tableId, int covers, QString notes,
    QList<QJsonObject> items, QString idempotencyKey){ORVENNA_AS_APP_EXCEPTION({
    QJsonArray itemArray;
    for (const QJsonObject &item : items)
        itemArray.append(item);
    const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"table_id"_s, tableId}, {u"covers"_s, covers},
        {u"notes"_s, notes}, {u"items"_s, itemArray}, {u"idempotency_key"_s, idempotencyKey}};
    const FunctionReply reply = co_await m_client.invoke(u"create-order"_s, body);
    if (reply.status != 200 && reply.status != 201)
        throw AppException::fromData(reply.body, reply.status);
    if (!reply.body.isObject())
        throw AppException(u"ORDER_CREATE_FAILED"_s, u"Risposta server non valida."_s, reply.body);
    co_return reply.body.toObject();
})}

QCoro::Task<> OrdersRepository::cancelOrder(QString orderId, QString reason, QString restaurantId){
    ORVENNA_AS_APP_EXCEPTION({
        QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}};
        if (!reason.trimmed().isEmpty())
            body.insert(u"reason"_s, reason.trimmed());
        co_await callExpecting200(m_client, u"cancel-order"_s, body);
    })}

QCoro::Task<> OrdersRepository::markOutgoing(QString orderId, QString restaurantId, int tableNumber){
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"table_number"_s, tableNumber},
            {u"order_id"_s, orderId}, {u"departure_type"_s, u"ORDER_OUTGOING"_s}};
        co_await callExpecting200(m_client, u"mark-outgoing"_s, body);
    })}

QCoro::Task<> OrdersRepository::recallOrder(QString orderId, QString restaurantId){
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}};
        co_await callExpecting200(m_client, u"recall-order"_s, body);
    })}

QCoro::Task<> OrdersRepository::fireCourse(QString orderId, QString restaurantId, std::optional<Course> course){
    ORVENNA_AS_APP_EXCEPTION({
        QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}};
        if (course)
            body.insert(u"course"_s, courseWire(*course));
        co_await callExpecting200(m_client, u"fire-course"_s, body);
    })}

QCoro::Task<> OrdersRepository::acknowledgeOutgoing(QString departureId, QString restaurantId){
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"departure_id"_s, departureId}};
        co_await callExpecting200(m_client, u"acknowledge-outgoing"_s, body);
    })}

QCoro::Task<> OrdersRepository::markDelivered(QString departureId, QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"departure_id"_s, departureId}};
    co_await callExpecting200(m_client, u"mark-delivered"_s, body);
})}

QCoro::Task<> OrdersRepository::reportProblem(QString departureId, QString note, QString restaurantId)
{
    // The order of the departure may go between the read and the event.
    static const ConstraintMessages refused{
        .foreignKey = u"L'ordine non esiste più: forse è stato annullato o consegnato."_s};
    ORVENNA_AS_APP_EXCEPTION_NAMING(refused, {
        const RestQuery departure = RestQuery(u"kitchen_departures"_s, u"order_id"_s)
                                        .eq(u"id"_s, departureId)
                                        .eq(u"restaurant_id"_s, restaurantId);
        const std::optional<QJsonObject> row = co_await m_client.selectMaybeSingle(departure);
        if (!row)
            throw AppException::fromCode(u"DEPARTURE_NOT_FOUND"_s);
        const QJsonObject change{{u"problem_note"_s, note}};
        co_await m_client.update(departure, change);
        const QJsonObject event{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, row->value(u"order_id"_s)},
            {u"event_type"_s, u"PROBLEM_REPORTED"_s},
            {u"metadata"_s, QJsonObject{{u"departure_id"_s, departureId}, {u"note"_s, note}}}};
        co_await m_client.insert(u"order_events"_s, event);
    })
}

QCoro::Task<QJsonObject> OrdersRepository::sendKitchenCommand(QString restaurantId, QString transcription){
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"transcription"_s, transcription}};
        const FunctionReply reply = co_await m_client.invoke(u"process-kitchen-command"_s, body);
        if (!reply.body.isObject())
            throw AppException(u"KITCHEN_COMMAND_FAILED"_s, u"Risposta server non valida."_s, reply.body);
        if (reply.status != 200)
            throw AppException::fromData(reply.body, reply.status);
        co_return reply.body.toObject();
    })}

QCoro::Task<QList<Order>> OrdersRepository::fetchActiveOrders(QString restaurantId){ORVENNA_AS_APP_EXCEPTION(
    { co_return recordsOf<Order>(co_await m_client.select(activeOrdersQuery(restaurantId))); })}

QCoro::Task<QList<Order>> OrdersRepository::fetchActiveOrdersById(QString restaurantId, QStringList orderIds){
    ORVENNA_AS_APP_EXCEPTION({
        RestQuery query = activeOrdersQuery(restaurantId);
        if (orderIds.size() == 1)
            query.eq(u"id"_s, orderIds.first());
        else
            query.in(u"id"_s, orderIds);
        co_return recordsOf<Order>(co_await m_client.select(query));
    })}

QCoro::Task<QList<Order>> OrdersRepository::fetchHistory(QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery query = RestQuery(u"orders"_s, kOrderSelect)
                                .eq(u"restaurant_id"_s, restaurantId)
                                .order(u"created_at"_s, false)
                                .range(0, 49);
    co_return recordsOf<Order>(co_await m_client.select(query));
})}

QCoro::Task<QList<KitchenDeparture>> OrdersRepository::fetchDepartures(QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    // Departures of the last three hours that nobody has delivered yet.
    const QString since = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODateWithMs);
    const RestQuery query
        = RestQuery(u"kitchen_departures"_s, u"*, tables(table_number), order_items(item_name_snapshot)"_s)
              .eq(u"restaurant_id"_s, restaurantId)
              .gte(u"created_at"_s, since)
              .isNull(u"delivered_at"_s)
              .order(u"created_at"_s, true);
    co_return recordsOf<KitchenDeparture>(co_await m_client.select(query));
})}

std::unique_ptr<LiveList<Order>> OrdersRepository::watchOrders(RealtimeClient &realtime, const QString &restaurantId,
    LiveList<Order>::Publish publish, LiveList<Order>::Fail fail, LiveList<Order>::HealthChanged healthChanged)
{
    return std::make_unique<LiveList<Order>>(realtime, u"orders:"_s + restaurantId, activeOrdersBindings(restaurantId),
        activeOrdersSource(restaurantId), std::move(publish), std::move(fail), std::move(healthChanged));
}

QList<ChangeBinding> OrdersRepository::activeOrdersBindings(const QString &restaurantId)
{
    const QString filter = u"restaurant_id=eq."_s + restaurantId;
    return {{u"*"_s, u"orders"_s, filter}, {u"*"_s, u"order_items"_s, filter},
        {u"*"_s, u"order_item_modifications"_s, filter}, {u"*"_s, u"kitchen_departures"_s, filter}};
}

LiveSource<Order> OrdersRepository::activeOrdersSource(const QString &restaurantId)
{
    const auto changes = std::make_shared<ActiveOrderChanges>();
    RowPath<Order> rows{
        .touched
        = [changes](const TableChange &change, const QList<Order> &held) { return changes->touchedBy(change, held); },
        .fetchRows = [this, restaurantId](QStringList ids) { return fetchActiveOrdersById(restaurantId, ids); },
        .keyOf = [](const Order &order) { return order.id; },
        .before = [](const Order &a, const Order &b) { return a.createdAt < b.createdAt; },
    };
    return {[this, restaurantId] { return fetchActiveOrders(restaurantId); }, std::move(rows)};
}

std::unique_ptr<LiveList<KitchenDeparture>> OrdersRepository::watchDepartures(RealtimeClient &realtime,
    const QString &restaurantId, LiveList<KitchenDeparture>::Publish publish, LiveList<KitchenDeparture>::Fail fail,
    LiveList<KitchenDeparture>::HealthChanged healthChanged)
{
    return std::make_unique<LiveList<KitchenDeparture>>(
        realtime, u"departures:"_s + restaurantId,
        QList<ChangeBinding>{{u"*"_s, u"kitchen_departures"_s, u"restaurant_id=eq."_s + restaurantId}},
        [this, restaurantId] { return fetchDepartures(restaurantId); }, std::move(publish), std::move(fail),
        std::move(healthChanged));
}

} // namespace orvenna

#include "functions/order_rules.h"

#include "functions/function_failure.h"

#include "store/stored_values.h"

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

bool isActiveOrderStatus(const QString &status)
{
    static const QStringList active
        = {u"SUBMITTED"_s, u"ACCEPTED"_s, u"IN_PREPARATION"_s, u"PARTIALLY_READY"_s, u"READY"_s, u"OUT_FOR_DELIVERY"_s};
    return active.contains(status);
}

QJsonObject orderOfRestaurant(FunctionCall &call, const QString &restaurantId, const QString &orderId)
{
    const std::optional<QJsonObject> order = call.rows.byId(u"orders"_s, orderId);
    if (!order || order->value(u"restaurant_id"_s).toString() != restaurantId)
        throw FunctionFailure(404, u"ORDER_NOT_FOUND"_s, u"L'ordine non esiste più."_s);
    return *order;
}

QJsonObject departureOfRestaurant(FunctionCall &call, const QString &restaurantId, const QString &departureId)
{
    const std::optional<QJsonObject> departure = call.rows.byId(u"kitchen_departures"_s, departureId);
    if (!departure || departure->value(u"restaurant_id"_s).toString() != restaurantId)
        throw FunctionFailure(404, u"DEPARTURE_NOT_FOUND"_s, u"L'uscita non esiste più."_s);
    return *departure;
}

void setOrderStatus(FunctionCall &call, const QJsonObject &order, const QString &orderStatus, const QString &itemStatus)
{
    const QString orderId = order.value(u"id"_s).toString();
    call.rows.update(u"orders"_s, orderId, {{u"status"_s, orderStatus}});
    const QString open = u"order_id = ? AND status NOT IN ('DELIVERED', 'CANCELLED')"_s;
    const QList<QJsonObject> items
        = call.rows.select(u"order_items"_s, itemStatus == u"CANCELLED" ? open : open + u" AND fired_at IS NOT NULL"_s,
            {orderId});
    for (const QJsonObject &item : items)
        call.rows.update(u"order_items"_s, item.value(u"id"_s).toString(), {{u"status"_s, itemStatus}});
}

void recordOrderEvent(FunctionCall &call, const QString &restaurantId, const QString &orderId, const QString &type,
    const QJsonObject &metadata)
{
    call.rows.insert(u"order_events"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}, {u"event_type"_s, type},
            {u"metadata"_s, metadata}, {u"created_by"_s, call.caller.userId}});
}

void cancelActiveOrder(FunctionCall &call, const QJsonObject &order, const std::optional<QString> &reason)
{
    const QString status = order.value(u"status"_s).toString();
    if (status == u"DELIVERED")
        throw FunctionFailure(409, u"ORDER_ALREADY_DELIVERED"_s, u"Questo ordine è già stato consegnato."_s);
    if (!isActiveOrderStatus(status))
        throw FunctionFailure(409, u"ORDER_NOT_ACTIVE"_s, u"L'ordine non è più attivo."_s);
    setOrderStatus(call, order, u"CANCELLED"_s, u"CANCELLED"_s);
    QJsonObject metadata;
    if (reason)
        metadata.insert(u"reason"_s, *reason);
    recordOrderEvent(
        call, order.value(u"restaurant_id"_s).toString(), order.value(u"id"_s).toString(), u"CANCELLED"_s, metadata);
}

QJsonObject markOrderOutgoing(FunctionCall &call, const QJsonObject &order)
{
    const QString status = order.value(u"status"_s).toString();
    if (!isActiveOrderStatus(status) || status == u"OUT_FOR_DELIVERY")
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s, u"L'ordine non può passare in uscita."_s);
    const QString restaurantId = order.value(u"restaurant_id"_s).toString();
    const QString orderId = order.value(u"id"_s).toString();
    if (call.rows
            .select(u"order_items"_s,
                u"order_id = ? AND fired_at IS NOT NULL AND status NOT IN ('DELIVERED', 'CANCELLED')"_s, {orderId})
            .isEmpty())
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s,
            u"Non c'è niente da mandare in uscita: le portate aspettano la marcia."_s);
    const QJsonObject departure = call.rows.insert(u"kitchen_departures"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}, {u"table_id"_s, order.value(u"table_id"_s)},
            {u"departure_type"_s, u"ORDER_OUTGOING"_s}});
    setOrderStatus(call, order, u"OUT_FOR_DELIVERY"_s, u"OUTGOING"_s);
    recordOrderEvent(
        call, restaurantId, orderId, u"MARKED_OUTGOING"_s, {{u"departure_id"_s, departure.value(u"id"_s)}});
    return departure;
}

// How long an order that went out can still be called back to the board.
constexpr qint64 kRecallWindowSeconds = 15 * 60;

void recallOutgoingOrder(FunctionCall &call, const QJsonObject &order)
{
    const QString orderId = order.value(u"id"_s).toString();
    const QList<QJsonObject> open = call.rows.select(u"kitchen_departures"_s,
        u"order_id = ? AND delivered_at IS NULL AND created_at >= ?"_s, {orderId, timestampIn(-kRecallWindowSeconds)});
    if (order.value(u"status"_s).toString() != u"OUT_FOR_DELIVERY" || open.isEmpty())
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s,
            u"Si richiamano solo gli ordini in uscita da meno di 15 minuti e non ancora consegnati."_s);
    for (const QJsonObject &departure : open)
        call.rows.remove(u"kitchen_departures"_s, departure.value(u"id"_s).toString());
    setOrderStatus(call, order, u"IN_PREPARATION"_s, u"IN_PREPARATION"_s);
    recordOrderEvent(call, order.value(u"restaurant_id"_s).toString(), orderId, u"RECALLED"_s);
}

QString deliverServedLines(FunctionCall &call, const QJsonObject &order)
{
    const QString orderId = order.value(u"id"_s).toString();
    for (const QJsonObject &item : call.rows.select(u"order_items"_s, u"order_id = ? AND status = 'OUTGOING'"_s, {orderId}))
        call.rows.update(u"order_items"_s, item.value(u"id"_s).toString(), {{u"status"_s, u"DELIVERED"_s}});
    QString status = order.value(u"status"_s).toString();
    if (status == u"OUT_FOR_DELIVERY") {
        status = u"ACCEPTED"_s;
        call.rows.update(u"orders"_s, orderId, {{u"status"_s, status}});
    }
    recordOrderEvent(call, order.value(u"restaurant_id"_s).toString(), orderId, u"COURSE_DELIVERED"_s);
    return status;
}

QList<Course> heldCourses(FunctionCall &call, const QString &orderId)
{
    QList<Course> courses;
    for (const QJsonObject &item : call.rows.select(
             u"order_items"_s, u"order_id = ? AND fired_at IS NULL AND status <> 'CANCELLED'"_s, {orderId})) {
        const Course course = parseCourse(item.value(u"course"_s).toString()).value_or(Course::primi);
        if (!courses.contains(course))
            courses.append(course);
    }
    std::sort(courses.begin(), courses.end());
    return courses;
}

Course fireCourse(FunctionCall &call, const QJsonObject &order, std::optional<Course> course, const QString &who)
{
    const QString orderId = order.value(u"id"_s).toString();
    const QList<Course> held = heldCourses(call, orderId);
    if (!isActiveOrderStatus(order.value(u"status"_s).toString()) || held.isEmpty()
        || (course && !held.contains(*course)))
        throw FunctionFailure(409, u"NOTHING_HELD"_s,
            course ? u"%1 non ha %2 in attesa."_s.arg(who, courseName(*course).toLower())
                   : u"%1 non ha portate in attesa."_s.arg(who));
    const Course fired = course.value_or(held.first());
    const QString now = timestampNow();
    for (const QJsonObject &item : call.rows.select(u"order_items"_s,
             u"order_id = ? AND fired_at IS NULL AND status <> 'CANCELLED' AND course = ?"_s,
             {orderId, courseWire(fired)}))
        call.rows.update(u"order_items"_s, item.value(u"id"_s).toString(), {{u"fired_at"_s, now}});
    // Work on the board again: what was at the pass or served is behind it.
    const QString status = order.value(u"status"_s).toString();
    if (status != u"SUBMITTED" && status != u"IN_PREPARATION")
        call.rows.update(u"orders"_s, orderId, {{u"status"_s, u"IN_PREPARATION"_s}});
    recordOrderEvent(call, order.value(u"restaurant_id"_s).toString(), orderId, u"COURSE_FIRED"_s,
        {{u"course"_s, courseWire(fired)}});
    return fired;
}

} // namespace orvenna::server

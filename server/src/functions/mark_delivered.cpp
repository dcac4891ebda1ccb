#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_rules.h"

#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// A departure handed to the table; the order is delivered with its last open departure.
FunctionReply markDelivered(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin", "dining_room"});
    const QJsonObject departure = departureOfRestaurant(call, member.restaurantId, call.text("departure_id"));
    if (!departure.value(u"delivered_at"_s).isNull())
        throw FunctionFailure(409, u"ALREADY_DELIVERED"_s, u"Questa uscita è già stata consegnata."_s);
    const QString now = timestampNow();
    QJsonObject changes{{u"delivered_at"_s, now}, {u"delivered_by"_s, call.caller.userId}};
    if (departure.value(u"acknowledged_at"_s).isNull())
        changes.insert(u"acknowledged_at"_s, now);
    call.rows.update(u"kitchen_departures"_s, departure.value(u"id"_s).toString(), changes);

    const QString orderId = departure.value(u"order_id"_s).toString();
    const bool stillOpen
        = !call.rows.select(u"kitchen_departures"_s, u"order_id = ? AND delivered_at IS NULL"_s, {orderId}).isEmpty();
    QString orderStatus;
    if (!stillOpen) {
        const QJsonObject order = orderOfRestaurant(call, member.restaurantId, orderId);
        if (isActiveOrderStatus(order.value(u"status"_s).toString())) {
            // Lines still to make or waiting for «marcia» keep the order open: only what
            // went out is served.
            if (call.rows
                    .select(u"order_items"_s,
                        u"order_id = ? AND status NOT IN ('OUTGOING', 'DELIVERED', 'CANCELLED')"_s, {orderId})
                    .isEmpty()) {
                setOrderStatus(call, order, u"DELIVERED"_s, u"DELIVERED"_s);
                recordOrderEvent(call, member.restaurantId, orderId, u"DELIVERED"_s);
                orderStatus = u"DELIVERED"_s;
            } else {
                orderStatus = deliverServedLines(call, order);
            }
        }
    }
    QJsonObject reply{{u"departure_id"_s, departure.value(u"id"_s)}, {u"delivered_at"_s, now}};
    if (!orderStatus.isEmpty())
        reply.insert(u"order_status"_s, orderStatus);
    return {200, reply};
}

} // namespace orvenna::server

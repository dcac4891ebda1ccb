#include "features/statistics/domain/service_statistics.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

TicketTime TicketTime::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "TicketTime");
    return {
        .count = r.requiredInt("count"_L1),
        .medianSeconds = r.integer("median_seconds"_L1, 0),
        .p90Seconds = r.integer("p90_seconds"_L1, 0),
    };
}

ServiceStatistics ServiceStatistics::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "ServiceStatistics");
    const QJsonObject legs = r.object("ticket_times"_L1);
    const auto leg = [&](const char *name) {
        const QJsonValue value = legs.value(QLatin1StringView(name));
        if (!value.isObject())
            r.fail("ticket_times"_L1, u"manca il tratto «%1»"_s.arg(QLatin1StringView(name)));
        return TicketTime::fromMap(value.toObject());
    };
    QList<int> perHour;
    for (const QJsonValue &count : r.array("orders_per_hour"_L1)) {
        if (!count.isDouble())
            r.fail("orders_per_hour"_L1, u"contiene un valore che non è un numero"_s);
        perHour.append(truncatedInt(count.toDouble()));
    }
    if (perHour.size() != hoursInDay)
        r.fail("orders_per_hour"_L1, u"non ha 24 ore"_s);
    return {
        .orders = r.requiredInt("orders"_L1),
        .covers = r.integer("covers"_L1, 0),
        .toOutgoing = leg("to_outgoing"),
        .toDelivered = leg("to_delivered"),
        .toTable = leg("to_table"),
        .ordersPerHour = perHour,
        .topDishes = r.records<DishSales>("top_dishes"_L1,
            [](const QJsonObject &dish) {
                const RecordReader d(dish, "DishSales");
                return DishSales{d.requiredText("name"_L1), d.requiredInt("quantity"_L1)};
            }),
        .slowestDishes = r.records<DishTime>("slowest_dishes"_L1,
            [](const QJsonObject &dish) {
                return DishTime{RecordReader(dish, "DishTime").requiredText("name"_L1), TicketTime::fromMap(dish)};
            }),
    };
}

} // namespace orvenna

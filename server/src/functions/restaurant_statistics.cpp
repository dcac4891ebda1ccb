#include "functions/function_failure.h"
#include "functions/functions.h"

#include "store/stored_values.h"

#include <QJsonArray>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// A day or a week, with room for the hour a change of summer time adds.
constexpr qint64 kLongestPeriodSeconds = 8 * 24 * 3600;
constexpr int kTopDishes = 8;
constexpr int kSlowestDishes = 5;

// One bound of the period: an ISO-8601 instant that names its offset, since the server
// cannot know the caller's time zone.
QDateTime instantOf(const FunctionCall &call, const char *key)
{
    const QDateTime time = QDateTime::fromString(call.text(key), Qt::ISODateWithMs);
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        failValidation(
            u"Il campo \"%1\" deve essere una data e ora ISO-8601 con il fuso."_s.arg(QLatin1StringView(key)));
    return time.toUTC();
}

// The engine's own SQL for the few things the two spell differently.
struct Dialects {
    Dialect dialect;

    // Whole seconds from `from` to `to`, two timestamp expressions of ours.
    QString seconds(const QString &from, const QString &to) const
    {
        return dialect == Dialect::sqlite
            ? u"CAST(ROUND((julianday(%2) - julianday(%1)) * 86400) AS INTEGER)"_s.arg(from, to)
            : u"CAST(ROUND(EXTRACT(EPOCH FROM (%2 - %1))) AS BIGINT)"_s.arg(from, to);
    }
    QString boundTimestamp() const { return dialect == Dialect::sqlite ? u"?"_s : u"CAST(? AS timestamptz)"_s; }
    // Ties between dish names fall the same way on both: by their bytes.
    QString byteOrder(const QString &ref) const { return dialect == Dialect::sqlite ? ref : ref + u" COLLATE \"C\""_s; }
};

// The period's orders that were not cancelled; binds restaurant, from, to.
const QString kPeriodOrders = u"period_orders AS (SELECT id, status, covers, created_at FROM orders "
                              "WHERE restaurant_id = ? AND created_at >= ? AND created_at < ? "
                              "AND status <> 'CANCELLED')"_s;

// Median and 90th percentile by nearest rank (the smallest value with at least that share
// of the values at or below it), in integers so both engines pick the same row. `samples`
// is a CTE of (grp, seconds).
QString percentilesOf(const QString &samples, const QString &orderBy)
{
    return u", ranked AS (SELECT grp, seconds, "
           "ROW_NUMBER() OVER (PARTITION BY grp ORDER BY seconds) AS place, "
           "COUNT(*) OVER (PARTITION BY grp) AS n FROM %1) "
           "SELECT grp, MAX(n), MIN(CASE WHEN place * 100 >= n * 50 THEN seconds END), "
           "MIN(CASE WHEN place * 100 >= n * 90 THEN seconds END) FROM ranked GROUP BY grp %2"_s.arg(samples, orderBy);
}

QJsonObject timesOf(const QVariantList &row)
{
    return {{u"count"_s, row.value(1).toInt()}, {u"median_seconds"_s, row.value(2).toLongLong()},
        {u"p90_seconds"_s, row.value(3).toLongLong()}};
}

// Three legs of a ticket: from the order to the first dish at the pass; from each
// departure at the pass to the table; from the order to the last departure handed over,
// for orders served in full.
QJsonObject ticketTimes(Database &db, const Dialects &sql, const QVariantList &period)
{
    const QString samples
        = u", departures AS (SELECT d.order_id, d.created_at, d.delivered_at, o.created_at AS ordered_at, "
          "o.status, ROW_NUMBER() OVER (PARTITION BY d.order_id ORDER BY d.created_at) AS nth "
          "FROM kitchen_departures d JOIN period_orders o ON o.id = d.order_id), "
          "samples AS (SELECT 'to_outgoing' AS grp, %1 AS seconds FROM departures WHERE nth = 1 "
          "UNION ALL SELECT 'to_delivered', %2 FROM departures WHERE delivered_at IS NOT NULL "
          "UNION ALL SELECT 'to_table', %3 FROM departures WHERE status = 'DELIVERED' GROUP BY order_id)"_s.arg(
              sql.seconds(u"ordered_at"_s, u"created_at"_s), sql.seconds(u"created_at"_s, u"delivered_at"_s),
              sql.seconds(u"MIN(ordered_at)"_s, u"MAX(delivered_at)"_s));
    QJsonObject legs;
    for (const char *leg : {"to_outgoing", "to_delivered", "to_table"})
        legs.insert(QLatin1StringView(leg), timesOf({QString(), 0, 0, 0}));
    for (const QVariantList &row :
        db.exec(u"WITH "_s + kPeriodOrders + samples + percentilesOf(u"samples"_s, QString()), period).rows)
        legs.insert(row.value(0).toString(), timesOf(row));
    return legs;
}

// Orders by the hour of the day they came in, counted from the period's start (the
// caller's midnight), so a week adds its seven evenings hour by hour.
QJsonArray ordersPerHour(Database &db, const Dialects &sql, const QString &from, const QVariantList &period)
{
    QList<int> counts(24, 0);
    const QString query = u"WITH %1 SELECT %2 / 3600 % 24, COUNT(*) FROM period_orders GROUP BY 1"_s.arg(
        kPeriodOrders, sql.seconds(sql.boundTimestamp(), u"created_at"_s));
    for (const QVariantList &row : db.exec(query, period + QVariantList{from}).rows)
        counts[row.value(0).toInt()] = row.value(1).toInt();
    QJsonArray hours;
    for (int count : counts)
        hours.append(count);
    return hours;
}

QJsonArray topDishes(Database &db, const Dialects &sql, const QVariantList &period)
{
    const QString query = u"WITH %1 SELECT i.item_name_snapshot, SUM(i.quantity) FROM order_items i "
                          "JOIN period_orders o ON o.id = i.order_id WHERE i.status <> 'CANCELLED' "
                          "GROUP BY i.item_name_snapshot ORDER BY 2 DESC, %2 LIMIT %3"_s
                              .arg(kPeriodOrders, sql.byteOrder(u"i.item_name_snapshot"_s))
                              .arg(kTopDishes);
    QJsonArray dishes;
    for (const QVariantList &row : db.exec(query, period).rows)
        dishes.append(QJsonObject{{u"name"_s, row.value(0).toString()}, {u"quantity"_s, row.value(1).toInt()}});
    return dishes;
}

// A line's time in the kitchen: from when it was fired to the first departure of its
// order at or after that, which is the one that took it to the pass. Lines not out yet
// have no such departure and no time.
QJsonArray slowestDishes(Database &db, const Dialects &sql, const QVariantList &period)
{
    const QString samples
        = u", line_times AS (SELECT i.item_name_snapshot AS grp, i.fired_at, "
          "MIN(d.created_at) AS out_at FROM order_items i "
          "JOIN period_orders o ON o.id = i.order_id "
          "JOIN kitchen_departures d ON d.order_id = i.order_id AND d.created_at >= i.fired_at "
          "WHERE i.status <> 'CANCELLED' GROUP BY i.id, i.item_name_snapshot, i.fired_at), "
          "samples AS (SELECT grp, %1 AS seconds FROM line_times)"_s.arg(sql.seconds(u"fired_at"_s, u"out_at"_s));
    const QString order = u"ORDER BY 3 DESC, %1 LIMIT %2"_s.arg(sql.byteOrder(u"grp"_s)).arg(kSlowestDishes);
    QJsonArray dishes;
    for (const QVariantList &row :
        db.exec(u"WITH "_s + kPeriodOrders + samples + percentilesOf(u"samples"_s, order), period).rows) {
        QJsonObject dish = timesOf(row);
        dish.insert(u"name"_s, row.value(0).toString());
        dishes.append(dish);
    }
    return dishes;
}

} // namespace

// The evening (or the week) in numbers, for the owner: counted in the database, so the
// orders themselves never leave it.
FunctionReply restaurantStatistics(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({});
    const QDateTime from = instantOf(call, "from");
    const QDateTime to = instantOf(call, "to");
    if (to <= from || from.secsTo(to) > kLongestPeriodSeconds)
        failValidation(u"Il periodo deve finire dopo il suo inizio e durare al massimo una settimana."_s);

    Database &db = call.rows.db();
    const Dialects sql{db.dialect()};
    const QString start = storedTimestamp(from);
    const QVariantList period{member.restaurantId, start, storedTimestamp(to)};
    const SqlResult totals = db.exec(
        u"WITH "_s + kPeriodOrders + u" SELECT COUNT(*), COALESCE(SUM(covers), 0) FROM period_orders"_s, period);
    return {200,
        {{u"from"_s, start}, {u"to"_s, storedTimestamp(to)}, {u"orders"_s, totals.rows.value(0).value(0).toInt()},
            {u"covers"_s, totals.rows.value(0).value(1).toInt()}, {u"ticket_times"_s, ticketTimes(db, sql, period)},
            {u"orders_per_hour"_s, ordersPerHour(db, sql, start, period)},
            {u"top_dishes"_s, topDishes(db, sql, period)}, {u"slowest_dishes"_s, slowestDishes(db, sql, period)}}};
}

} // namespace orvenna::server

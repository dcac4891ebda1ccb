// How long an order takes to reach another machine's live list: from createOrder
// returning on the dining room's client to the kitchen's activeOrdersProvider
// publishing it, next to the same server's plain HTTP round trip. An optional argument
// is the number of orders that stand on the board meanwhile (none by default), as on a
// busy evening.

#include "live_board.h"
#include "percentile.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 200;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    if (!server.isRunning())
        return 1;
    StaffedRestaurant restaurant(server);
    SupabaseClient &dining = restaurant.owner();
    SupabaseClient &kitchen = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s);
    const QString id = restaurant.restaurantId();
    const auto [table, dishRow] = restaurant.addTableAndDish(1);
    const QString dish = dishRow.value(u"id"_s).toString();

    LiveBoard board(kitchen, id);
    if (!board.waitLive())
        return 1;

    OrdersRepository diningOrders(dining);
    OrdersRepository kitchenOrders(kitchen);
    const QList<QJsonObject> items{{{u"menu_item_id"_s, dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    const int standing = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    for (int order = 0; order < standing; ++order)
        QCoro::waitFor(
            diningOrders.createOrder(id, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!waitUntil([&] { return board.orders().size() == standing; }))
        return 1;

    QList<double> latencies;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        const QJsonObject order = QCoro::waitFor(
            diningOrders.createOrder(id, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
        clock.start();
        const QString orderId = order.value(u"order_id"_s).toString();
        if (!waitUntil([&] { return board.shows(orderId); }))
            return 1;
        latencies.append(double(clock.nsecsElapsed()) / 1e6);
        // Cleared again so that every round reads a board of the same size.
        QCoro::waitFor(kitchenOrders.cancelOrder(orderId, {}, id));
        if (!waitUntil([&] { return !board.shows(orderId); }))
            return 1;
    }

    QList<double> roundTrips;
    const RestQuery probe = RestQuery(u"tables"_s, u"id"_s).eq(u"id"_s, table);
    for (int round = 0; round < kRounds; ++round) {
        clock.start();
        QCoro::waitFor(dining.select(probe));
        roundTrips.append(double(clock.nsecsElapsed()) / 1e6);
    }

    const double p50 = percentile(latencies, 0.50), p95 = percentile(latencies, 0.95);
    const double rtt50 = percentile(roundTrips, 0.50), rtt95 = percentile(roundTrips, 0.95);
    std::printf("createOrder -> other machine's live list (%d orders, %d standing): p50 %.2f ms, p95 %.2f ms\n", kRounds,
        standing, p50, p95);
    std::printf("HTTP round trip of a one-row read:                 p50 %.2f ms, p95 %.2f ms\n", rtt50, rtt95);
    std::printf("ratio: %.2fx at p50, %.2fx at p95\n", p50 / rtt50, p95 / rtt95);
    return 0;
}

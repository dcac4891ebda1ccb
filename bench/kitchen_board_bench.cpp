// The kitchen's board as a cook sees it: from the dining room's send of an order to its
// card drawn on another machine's board, with 50 orders already on it, against the same
// server's plain HTTP round trip in the same run. Needs a display (run under xvfb-run
// when there is none).

#include "screen_timing.h"
#include "server_process.h"
#include "signed_in_program.h"
#include "staffed_restaurant.h"

#include "core/supabase/rest_query.h"
#include "features/kitchen/presentation/kitchen_orders_page_controller.h"
#include "features/orders/data/orders_repository.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QUuid>

#include <cstdio>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaiting = 50;
constexpr int kRounds = 30;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    if (!server.isRunning())
        return 1;
    StaffedRestaurant restaurant(server);
    const auto [table, dish] = restaurant.addTableAndDish(1);
    const QString restaurantId = restaurant.restaurantId();
    SupabaseClient &diningRoom = restaurant.join(u"dining_room"_s, u"Sala"_s, u"windows"_s);
    OrdersRepository orders(diningRoom);
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, dish.value(u"id"_s).toString()}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    const auto send = [&] {
        return QCoro::waitFor(orders.createOrder(
            restaurantId, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    };
    for (int order = 0; order < kWaiting; ++order)
        send();

    // The kitchen's machine, on its board.
    SignedInProgram kitchen(server, restaurant.owner());
    QQuickWindow *window = kitchen.window();
    kitchen.program().router().go(u"/kitchen"_s);
    KitchenOrdersPageController *board = nullptr;
    const bool opened = kitchen.atHome() && QTest::qWaitFor([&] {
        QQuickItem *page = named(window->contentItem(), u"kitchenOrdersPage"_s);
        board = page ? page->findChild<KitchenOrdersPageController *>(u"boardController"_s) : nullptr;
        return board && board->toPrepare()->count() == kWaiting && !board->updatedAt().isEmpty();
    }, 20000);
    if (!opened) {
        std::fprintf(stderr, "the kitchen's board did not open with its orders\n");
        return 1;
    }
    board->setReadAloud(false);
    QTest::qWait(1000); // the live feed joins its channel

    QList<double> toCard;
    for (int round = 0; round < kRounds; ++round) {
        const int before = board->toPrepare()->count();
        QElapsedTimer clock;
        clock.start();
        const int number = send().value(u"order_number"_s).toInt();
        if (!QTest::qWaitFor([&] { return board->toPrepare()->count() > before; }, 10000)) {
            std::fprintf(stderr, "order %d never reached the board\n", number);
            return 1;
        }
        frameAfter(window, [] {});
        toCard.append(elapsedMs(clock));
    }

    QList<double> roundTrips;
    const RestQuery probe = RestQuery(u"tables"_s, u"id"_s).eq(u"id"_s, table);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(diningRoom.select(probe));
        roundTrips.append(elapsedMs(clock));
    }

    const double p50 = percentile(toCard, 0.50), p95 = percentile(toCard, 0.95);
    const double rtt50 = percentile(roundTrips, 0.50), rtt95 = percentile(roundTrips, 0.95);
    std::printf("send on the dining room -> card drawn on the kitchen's board (%d+ orders, %d rounds): p50 %.2f ms, "
                "p95 %.2f ms\n",
        kWaiting, kRounds, p50, p95);
    std::printf("HTTP round trip of a one-row read: p50 %.2f ms, p95 %.2f ms\n", rtt50, rtt95);
    std::printf("ratio: %.2fx at p50, %.2fx at p95\n", p50 / rtt50, p95 / rtt95);
    return 0;
}

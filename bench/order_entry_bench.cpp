// The order entry as a waiter feels it, each figure beside its reference in one run:
// - from the confirmation of an order to "Ordine inviato" drawn on screen, against one
//   create-order call of the client library alone;
// - the frames of the order entry while typing in the dish search over a menu of 300
//   dishes, against the frame of the same window repainted with nothing changed.
// Needs a display (run under xvfb-run when there is none).

#include "screen_timing.h"
#include "server_process.h"
#include "signed_in_program.h"
#include "staffed_restaurant.h"

#include "core/router/router.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/order_create_page_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kOrders = 20;
constexpr int kDishes = 300;
const QString kTyped = u"carbonara"_s;

QJsonArray menuOf(const QString &restaurant, const QString &category)
{
    QJsonArray dishes;
    for (int dish = 0; dish < kDishes; ++dish) {
        const QString name = dish % 10 == 0 ? u"Carbonara %1"_s.arg(dish) : u"Piatto del giorno %1"_s.arg(dish);
        dishes.append(QJsonObject{{u"restaurant_id"_s, restaurant}, {u"category_id"_s, category}, {u"name"_s, name},
            {u"description"_s, u"Con ingredienti di stagione"_s}, {u"price"_s, 9.5}});
    }
    return dishes;
}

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
    QCoro::waitFor(
        restaurant.owner().insert(u"menu_items"_s, menuOf(restaurantId, dish.value(u"category_id"_s).toString())));

    // The program signed in as the owner, on the order entry.
    SignedInProgram machine(server, restaurant.owner());
    Program &program = machine.program();
    QQuickWindow *window = machine.window();
    program.router().go(u"/sala?tab=1"_s);
    QQuickItem *list = nullptr;
    QTest::qWaitFor(
        [&] {
            list = named(window->contentItem(), u"pickerDishList"_s);
            return list && list->property("count").toInt() == kDishes + 1;
        },
        20000);
    auto *page = named(window->contentItem(), u"orderCreatePage"_s);
    auto *order = page ? page->findChild<OrderCreatePageController *>(u"orderController"_s) : nullptr;
    if (!list || !order) {
        std::fprintf(stderr, "the order entry did not open\n");
        return 1;
    }

    // Sending: confirmation to the result dialog's first frame, against the call alone.
    const std::shared_ptr<OrderDraftController> draft = program.state().read(orderDraftControllerProvider);
    const MenuItem carbonara = MenuItem::fromMap(dish);
    OrdersRepository orders(restaurant.owner());
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, carbonara.id}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    QList<double> onScreen, callAlone;
    for (int run = 0; run < kOrders; ++run) {
        draft->selectTable(table, 1, 2);
        draft->addItem(carbonara);
        bool sent = false;
        const auto connection = QObject::connect(order, &OrderCreatePageController::sent, [&sent] { sent = true; });
        QElapsedTimer clock;
        clock.start();
        order->sendConfirmed();
        QTest::qWaitFor([&] { return sent; }, 10000);
        frameAfter(window, [] {});
        onScreen.append(elapsedMs(clock));
        QObject::disconnect(connection);
        QTest::keyClick(window, Qt::Key_Return); // closes the result dialog

        clock.restart();
        QCoro::waitFor(
            orders.createOrder(restaurantId, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
        callAlone.append(elapsedMs(clock));
    }

    // Typing in the search over 300 dishes: each key to its frame, against a bare repaint.
    QQuickItem *search = named(page, u"dishSearch"_s)->property("input").value<QQuickItem *>();
    search->forceActiveFocus();
    QList<double> typing, repaint;
    for (int round = 0; round < 5; ++round) {
        for (const QChar key : kTyped)
            typing.append(frameAfter(window, [&] { QTest::keyClick(window, key.toLatin1()); }));
        for (qsizetype key = 0; key < kTyped.size(); ++key)
            typing.append(frameAfter(window, [&] { QTest::keyClick(window, Qt::Key_Backspace); }));
        for (qsizetype frame = 0; frame < 2 * kTyped.size(); ++frame)
            repaint.append(frameAfter(window, [&] { window->update(); }));
    }
    const auto over16 = std::count_if(typing.cbegin(), typing.cend(), [](double ms) { return ms > 16.0; });

    std::printf("order sent to \"Ordine inviato\" on screen: median %.2f ms, p95 %.2f ms; one create-order call: "
                "median %.2f ms (%d orders): %.2fx\n",
        percentile(onScreen, 0.5), percentile(onScreen, 0.95), percentile(callAlone, 0.5), kOrders,
        percentile(onScreen, 0.5) / percentile(callAlone, 0.5));
    std::printf(
        "typing over %d dishes, key to frame: median %.2f ms, p95 %.2f ms, max %.2f ms, %lld of %lld over 16 ms; "
        "bare repaint median %.2f ms: %.2fx\n",
        kDishes + 1, percentile(typing, 0.5), percentile(typing, 0.95), percentile(typing, 1.0),
        static_cast<long long>(over16), static_cast<long long>(typing.size()), percentile(repaint, 0.5),
        percentile(typing, 0.5) / percentile(repaint, 0.5));
    return 0;
}

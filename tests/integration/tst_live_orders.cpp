#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// Two machines of one restaurant: what the dining room orders appears on the
// kitchen's live list, and the list recovers by itself when the server comes back.
class TestLiveOrders : public QObject {
    Q_OBJECT

private slots:
    void orderAppearsOnTheOtherMachineAndSurvivesARestart();
};

void TestLiveOrders::orderAppearsOnTheOtherMachineAndSurvivesARestart()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())});
    QVERIFY(server.isRunning());
    StaffedRestaurant restaurant(server);
    SupabaseClient &dining = restaurant.owner();
    SupabaseClient &kitchen = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s);
    const QString restaurantId = restaurant.restaurantId();
    const auto [table, dishRow] = restaurant.addTableAndDish(3);
    const QString dish = dishRow.value(u"id"_s).toString();

    ProviderContainer kitchenState;
    kitchenState.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&](Ref) { return &kitchen; }));
    QList<FeedHealth> health;
    int publications = 0;
    const Subscription board = kitchenState.watch(activeOrdersProvider, restaurantId, [&] {
        const auto value = kitchenState.read(activeOrdersProvider, restaurantId);
        if (value.value()) {
            health.append(value.value()->health);
            ++publications;
        }
    });
    const auto orders = [&] {
        const auto value = kitchenState.read(activeOrdersProvider, restaurantId).value();
        return value ? value->items : QList<Order>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(health.contains(FeedHealth::live), 10000);

    OrdersRepository diningOrders(dining);
    const auto order = [&] {
        const QList<QJsonObject> items{
            QJsonObject{{u"menu_item_id"_s, dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
        return QCoro::waitFor(diningOrders.createOrder(restaurantId, table, 2, {}, items, newId()));
    };
    order();
    QTRY_COMPARE_WITH_TIMEOUT(orders().size(), 1, 10000);
    QCOMPARE(orders().first().tableNumber, std::optional(3));

    // The server goes away and comes back on the same address: the board says it is
    // not live, reconnects, and reads what changed meanwhile.
    QVERIFY(server.killAndRestart());
    QTRY_VERIFY_WITH_TIMEOUT(health.contains(FeedHealth::interrupted), 10000);
    order();
    QTRY_COMPARE_WITH_TIMEOUT(orders().size(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        kitchenState.read(activeOrdersProvider, restaurantId).value()->health, FeedHealth::live, 10000);
    QVERIFY(publications >= 3);
}

QTEST_GUILESS_MAIN(TestLiveOrders)
#include "tst_live_orders.moc"

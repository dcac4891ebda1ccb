#include "server_process.h"

#include "core/supabase/realtime_client.h"
#include "core/supabase/supabase_client.h"
#include "features/orders/data/orders_repository.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Two machines of one restaurant: what one orders appears on the other's live list,
// and the list recovers by itself when the server comes back.
class TestLiveOrders : public QObject {
    Q_OBJECT

private slots:
    void orderAppearsOnTheOtherMachineAndSurvivesARestart();
};

void TestLiveOrders::orderAppearsOnTheOtherMachineAndSurvivesARestart()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())});
    QVERIFY(server.isRunning());
    const QUrl base(server.baseUrl() + u'/');
    QTemporaryDir stores;
    FileSessionStore storeA(stores.path() + u"/a"_s);
    FileSessionStore storeB(stores.path() + u"/b"_s);
    SupabaseClient dining(base, server.publishableKey(), storeA);
    SupabaseClient kitchen(base, server.publishableKey(), storeB);

    const QString email = u"owner%1@example.it"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString restaurant
        = QCoro::waitFor(dining.invoke(u"register-restaurant"_s,
                             QJsonObject{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario"_s},
                                 {u"email"_s, email}, {u"password"_s, u"Password123!"_s}}))
              .body.toObject()
              .value(u"restaurant_id"_s)
              .toString();
    QCoro::waitFor(dining.signInWithPassword(email, u"Password123!"_s));
    QCoro::waitFor(kitchen.signInWithPassword(email, u"Password123!"_s));
    const QString table
        = QCoro::waitFor(dining.insertSingle(u"tables"_s, {{u"restaurant_id"_s, restaurant}, {u"table_number"_s, 3}}))
              .value(u"id"_s)
              .toString();
    const QString category = QCoro::waitFor(
        dining.insertSingle(u"categories"_s, {{u"restaurant_id"_s, restaurant}, {u"name"_s, u"Primi"_s}}))
                                 .value(u"id"_s)
                                 .toString();
    const QString dish = QCoro::waitFor(
        dining.insertSingle(u"menu_items"_s,
            {{u"restaurant_id"_s, restaurant}, {u"category_id"_s, category}, {u"name"_s, u"Carbonara"_s}}))
                             .value(u"id"_s)
                             .toString();

    OrdersRepository diningOrders(dining);
    OrdersRepository kitchenOrders(kitchen);
    RealtimeClient realtime(kitchen);
    QList<Order> board;
    int publications = 0;
    QList<FeedHealth> health;
    const auto watched = kitchenOrders.watchOrders(
        realtime, restaurant, [&](const QList<Order> &orders) { board = orders, ++publications; },
        [](const AppException &error) { qWarning("%s", error.what()); }, [&](FeedHealth h) { health.append(h); });
    QTRY_COMPARE_WITH_TIMEOUT(watched->health(), FeedHealth::live, 10000);

    const auto order = [&] {
        const QJsonArray items{
            QJsonObject{{u"menu_item_id"_s, dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
        return QCoro::waitFor(diningOrders.createOrder(
            restaurant, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    };
    order();
    QTRY_COMPARE_WITH_TIMEOUT(board.size(), 1, 10000);
    QCOMPARE(board.first().tableNumber, std::optional(3));

    // The server goes away and comes back on the same address: the board notices,
    // reconnects, and reads what changed meanwhile.
    QVERIFY(server.killAndRestart());
    QTRY_VERIFY_WITH_TIMEOUT(health.contains(FeedHealth::interrupted), 10000);
    order();
    QTRY_COMPARE_WITH_TIMEOUT(board.size(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(watched->health(), FeedHealth::live, 10000);
    QVERIFY(publications >= 3);
}

QTEST_GUILESS_MAIN(TestLiveOrders)
#include "tst_live_orders.moc"

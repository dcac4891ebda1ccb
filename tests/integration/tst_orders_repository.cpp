#include "server_process.h"
#include "task_failure.h"

#include "core/errors/app_exception.h"
#include "core/supabase/supabase_client.h"
#include "features/orders/data/orders_repository.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestOrdersRepository : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceFromOrderToDelivery();
    void refusals();

private:
    std::unique_ptr<ServerProcess> m_server;
    QTemporaryDir m_storeDir;
    std::unique_ptr<FileSessionStore> m_store;
    std::unique_ptr<SupabaseClient> m_client;
    QString m_restaurant;
    QString m_table;
    QString m_dish;
};

void TestOrdersRepository::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_store = std::make_unique<FileSessionStore>(m_storeDir.path());
    m_client = std::make_unique<SupabaseClient>(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), *m_store);
    const QString email = uniqueEmail();
    const FunctionReply registered = QCoro::waitFor(m_client->invoke(u"register-restaurant"_s,
        QJsonObject{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario"_s}, {u"email"_s, email},
            {u"password"_s, u"Password123!"_s}}));
    m_restaurant = registered.body.toObject().value(u"restaurant_id"_s).toString();
    QCoro::waitFor(m_client->signInWithPassword(email, u"Password123!"_s));
    m_table = QCoro::waitFor(m_client->insertSingle(u"tables"_s,
                                 {{u"restaurant_id"_s, m_restaurant}, {u"table_number"_s, 5}, {u"capacity"_s, 4}}))
                  .value(u"id"_s)
                  .toString();
    const QString category = QCoro::waitFor(
        m_client->insertSingle(u"categories"_s, {{u"restaurant_id"_s, m_restaurant}, {u"name"_s, u"Primi"_s}}))
                                 .value(u"id"_s)
                                 .toString();
    m_dish = QCoro::waitFor(m_client->insertSingle(u"menu_items"_s,
                                {{u"restaurant_id"_s, m_restaurant}, {u"category_id"_s, category},
                                    {u"name"_s, u"Carbonara"_s}, {u"price"_s, 12.0}}))
                 .value(u"id"_s)
                 .toString();
}

void TestOrdersRepository::serviceFromOrderToDelivery()
{
    OrdersRepository orders(*m_client);
    const QList<QJsonObject> items{
        QJsonObject{{u"menu_item_id"_s, m_dish}, {u"quantity"_s, 2}, {u"modifications"_s, QJsonArray()}}};
    const QJsonObject created = QCoro::waitFor(orders.createOrder(m_restaurant, m_table, 2, QString(), items, newId()));
    QVERIFY(created.value(u"order_number"_s).isDouble());

    const QList<Order> active = QCoro::waitFor(orders.fetchActiveOrders(m_restaurant));
    QCOMPARE(active.size(), 1);
    QCOMPARE(active.first().tableNumber, std::optional(5));
    QCOMPARE(active.first().itemCount(), 2);
    QCOMPARE(active.first().status, OrderStatus::submitted);

    const QJsonObject spoken = QCoro::waitFor(orders.sendKitchenCommand(m_restaurant, u"tavolo 5 in uscita"_s));
    QCOMPARE(spoken.value(u"executed"_s).toBool(), true);

    const QList<KitchenDeparture> departures = QCoro::waitFor(orders.fetchDepartures(m_restaurant));
    QCOMPARE(departures.size(), 1);
    QCOMPARE(departures.first().tableNumber, std::optional(5));
    const QString departure = departures.first().id;
    QCoro::waitFor(orders.acknowledgeOutgoing(departure, m_restaurant));
    QCoro::waitFor(orders.reportProblem(departure, u"  piatto freddo "_s, m_restaurant));
    QCOMPARE(
        QCoro::waitFor(orders.fetchDepartures(m_restaurant)).first().problemNote, std::optional(u"  piatto freddo "_s));
    QCoro::waitFor(orders.markDelivered(departure, m_restaurant));
    QVERIFY(QCoro::waitFor(orders.fetchDepartures(m_restaurant)).isEmpty());

    const QList<Order> history = QCoro::waitFor(orders.fetchHistory(m_restaurant));
    QCOMPARE(history.first().status, OrderStatus::delivered);
    QCOMPARE(failureCode(failureOf(orders.cancelOrder(history.first().id, u"   "_s, m_restaurant))),
        u"ORDER_ALREADY_DELIVERED"_s);
}

void TestOrdersRepository::refusals()
{
    OrdersRepository orders(*m_client);
    const QString unknown = newId();
    const QList<QJsonObject> items{
        QJsonObject{{u"menu_item_id"_s, m_dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    QCOMPARE(
        failureCode(failureOf(orders.createOrder(m_restaurant, unknown, 2, {}, items, unknown))), u"TABLE_NOT_FOUND"_s);
    QCOMPARE(failureCode(failureOf(orders.reportProblem(unknown, u"x"_s, m_restaurant))), u"DEPARTURE_NOT_FOUND"_s);
    QCOMPARE(failureCode(failureOf(orders.markOutgoing(unknown, m_restaurant, 5))), u"ORDER_NOT_FOUND"_s);
    QCOMPARE(
        failureCode(failureOf(orders.fetchActiveOrders(unknown))), QString()); // another restaurant: simply nothing
}

QTEST_GUILESS_MAIN(TestOrdersRepository)
#include "tst_orders_repository.moc"

#include "core/json/record_format_error.h"
#include "features/orders/domain/kitchen_departure.h"
#include "features/orders/domain/order.h"

#include "json_fixture.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestOrderRecords : public QObject {
    Q_OBJECT

private slots:
    void orderStatus_data();
    void orderStatus();
    void itemStatus_data();
    void itemStatus();
    void activeStatuses();
    void orderWithItems();
    void orderWithoutTable();
    void orderRejects_data();
    void orderRejects();
    void departureDefaults();
    void departureEmbedded();
    void elapsed();
};

void TestOrderRecords::orderStatus_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<OrderStatus>("status");
    QTest::addColumn<QString>("label");

    QTest::newRow("DRAFT") << u"DRAFT"_s << OrderStatus::draft << u"Bozza"_s;
    QTest::newRow("SUBMITTED") << u"SUBMITTED"_s << OrderStatus::submitted << u"Nuovo"_s;
    QTest::newRow("IN_PREPARATION") << u"IN_PREPARATION"_s << OrderStatus::inPreparation << u"In preparazione"_s;
    QTest::newRow("OUT_FOR_DELIVERY") << u"OUT_FOR_DELIVERY"_s << OrderStatus::outForDelivery << u"In uscita"_s;
    QTest::newRow("DELIVERED") << u"DELIVERED"_s << OrderStatus::delivered << u"Consegnato"_s;
    QTest::newRow("lower case") << u"delivered"_s << OrderStatus::cancelled << u"Annullato"_s;
    QTest::newRow("unknown") << u"LOST"_s << OrderStatus::cancelled << u"Annullato"_s;
    QTest::newRow("missing") << QString() << OrderStatus::cancelled << u"Annullato"_s;
}

void TestOrderRecords::orderStatus()
{
    QFETCH(QString, wire);
    QFETCH(OrderStatus, status);
    QFETCH(QString, label);
    QCOMPARE(parseOrderStatus(wire), status);
    QCOMPARE(orderStatusLabel(status), label);
}

void TestOrderRecords::itemStatus_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<OrderItemStatus>("status");

    QTest::newRow("OUTGOING") << u"OUTGOING"_s << OrderItemStatus::outgoing;
    QTest::newRow("CANCELLED") << u"CANCELLED"_s << OrderItemStatus::cancelled;
    QTest::newRow("PENDING is no wire text") << u"PENDING"_s << OrderItemStatus::pending;
    QTest::newRow("lower case") << u"ready"_s << OrderItemStatus::pending;
}

void TestOrderRecords::itemStatus()
{
    QFETCH(QString, wire);
    QFETCH(OrderItemStatus, status);
    QCOMPARE(parseOrderItemStatus(wire), status);
}

void TestOrderRecords::activeStatuses()
{
    QCOMPARE(activeOrderStatusWires(),
        (QStringList{u"SUBMITTED"_s, u"ACCEPTED"_s, u"IN_PREPARATION"_s, u"PARTIALLY_READY"_s, u"READY"_s,
            u"OUT_FOR_DELIVERY"_s}));
}

void TestOrderRecords::orderWithItems()
{
    const Order order = Order::fromMap(jsonObject(R"({
        "id":"o","restaurant_id":"r","table_id":"t","order_number":41.0,"status":"READY","covers":3,
        "created_at":"2025-01-31T17:05:00.123456+00:00","tables":{"table_number":5},
        "order_items":[
            {"id":"i1","order_id":"o","menu_item_id":"m1","item_name_snapshot":"Carbonara","quantity":2,
             "status":"IN_PREPARATION","order_item_modifications":[{"type":"REMOVE","value":"pepe"}]},
            {"id":"i2","order_id":"o","quantity":3,"unit_price_snapshot":4.5}]})"));
    QCOMPARE(order.orderNumber, 41);
    QCOMPARE(order.status, OrderStatus::ready);
    QCOMPARE(order.tableNumber, std::optional(5));
    QCOMPARE(order.createdAt.toUTC(), QDateTime(QDate(2025, 1, 31), QTime(17, 5, 0, 123), Qt::UTC));
    QCOMPARE(order.itemCount(), 5);
    QCOMPARE(order.items[0].status, OrderItemStatus::inPreparation);
    QCOMPARE(order.items[0].modifications.size(), 1);
    QCOMPARE(order.items[0].modifications[0].label(), u"Senza pepe"_s);
    QCOMPARE(order.items[1].status, OrderItemStatus::pending);
    QVERIFY(!order.items[1].menuItemId);
    QCOMPARE(order.items[1].unitPriceSnapshot, std::optional(4.5));
}

void TestOrderRecords::orderWithoutTable()
{
    const Order order = Order::fromMap(jsonObject(
        R"({"id":"o","restaurant_id":"r","table_id":"t","created_at":"2025-01-31T17:05:00Z","tables":null})"));
    QVERIFY(!order.tableNumber);
    QCOMPARE(order.status, OrderStatus::cancelled);
    QCOMPARE(order.itemCount(), 0);
}

void TestOrderRecords::orderRejects_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no created_at") << QByteArray(R"({"id":"o","restaurant_id":"r","table_id":"t"})");
    QTest::newRow("bad created_at") << QByteArray(
        R"({"id":"o","restaurant_id":"r","table_id":"t","created_at":"ieri"})");
    QTest::newRow("item without order id")
        << QByteArray(R"({"id":"o","restaurant_id":"r","table_id":"t","created_at":"2025-01-31T17:05:00Z",
                          "order_items":[{"id":"i"}]})");
    QTest::newRow("status as number") << QByteArray(
        R"({"id":"o","restaurant_id":"r","table_id":"t","created_at":"2025-01-31T17:05:00Z","status":3})");
}

void TestOrderRecords::orderRejects()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, Order::fromMap(jsonObject(json)));
}

void TestOrderRecords::departureDefaults()
{
    const KitchenDeparture d = KitchenDeparture::fromMap(
        jsonObject(R"({"id":"d","order_id":"o","table_id":"t","created_at":"2025-01-31T17:05:00Z"})"));
    QCOMPARE(d.departureType, u"ORDER_OUTGOING"_s);
    QVERIFY(!d.tableNumber && !d.orderItemId && !d.itemNameSnapshot);
    QVERIFY(!d.acknowledgedAt && !d.deliveredAt && !d.problemNote);
}

void TestOrderRecords::departureEmbedded()
{
    const KitchenDeparture d = KitchenDeparture::fromMap(jsonObject(R"({
        "id":"d","order_id":"o","table_id":"t","order_item_id":"i","departure_type":"ITEM_OUTGOING",
        "created_at":"2025-01-31T17:05:00Z","acknowledged_at":"2025-01-31T17:07:00Z","problem_note":"freddo",
        "tables":{"table_number":9},"order_items":{"item_name_snapshot":"Tiramisù"}})"));
    QCOMPARE(d.tableNumber, std::optional(9));
    QCOMPARE(d.itemNameSnapshot, std::optional(u"Tiramisù"_s));
    QCOMPARE(d.departureType, u"ITEM_OUTGOING"_s);
    QCOMPARE(d.acknowledgedAt->toUTC(), QDateTime(QDate(2025, 1, 31), QTime(17, 7), Qt::UTC));
}

void TestOrderRecords::elapsed()
{
    const KitchenDeparture d = KitchenDeparture::fromMap(
        jsonObject(R"({"id":"d","order_id":"o","table_id":"t","created_at":"2025-01-31T17:05:00Z"})"));
    const QDateTime now = QDateTime(QDate(2025, 1, 31), QTime(17, 12, 30), Qt::UTC);
    QCOMPARE(d.elapsedAt(now), std::chrono::milliseconds(7 * 60'000 + 30'000));
}

QTEST_GUILESS_MAIN(TestOrderRecords)
#include "tst_order_records.moc"

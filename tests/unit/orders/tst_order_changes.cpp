#include "features/orders/data/order_changes.h"

#include "json_fixture.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<orvenna::RowTouch>)

namespace {

// One active order "o1" with the line "i1".
QList<Order> held()
{
    Order order;
    order.id = u"o1"_s;
    OrderItem item;
    item.id = u"i1"_s;
    item.orderId = order.id;
    order.items = {item};
    return {order};
}

TableChange change(const QString &table, const QString &type, const QByteArray &row)
{
    const QJsonObject object = jsonObject(row);
    return type == u"DELETE" ? TableChange{table, type, {}, object} : TableChange{table, type, object, {}};
}

} // namespace

// Which order a change on the orders channel concerns, and whether a read is needed.
class TestOrderChanges : public QObject {
    Q_OBJECT

private slots:
    void touched_data();
    void touched();
    void modificationOfALineJustHeardOf();
    void orderThatLeftIsForgotten_data();
    void orderThatLeftIsForgotten();
};

void TestOrderChanges::touched_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<std::optional<RowTouch>>("touch");

    const auto touch = [](const char *key, RowTouch::Effect effect) {
        return std::optional(RowTouch{QString::fromLatin1(key), effect});
    };
    const std::optional<RowTouch> none;
    QTest::newRow("new order") << u"orders"_s << u"INSERT"_s << QByteArray(R"({"id":"o2","status":"SUBMITTED"})")
                               << touch("o2", RowTouch::read);
    QTest::newRow("order still active") << u"orders"_s << u"UPDATE"_s << QByteArray(R"({"id":"o1","status":"READY"})")
                                        << touch("o1", RowTouch::read);
    QTest::newRow("order cancelled") << u"orders"_s << u"UPDATE"_s << QByteArray(R"({"id":"o1","status":"CANCELLED"})")
                                     << touch("o1", RowTouch::drop);
    QTest::newRow("order delivered") << u"orders"_s << u"UPDATE"_s << QByteArray(R"({"id":"o1","status":"DELIVERED"})")
                                     << touch("o1", RowTouch::drop);
    QTest::newRow("order deleted") << u"orders"_s << u"DELETE"_s << QByteArray(R"({"id":"o1"})")
                                   << touch("o1", RowTouch::drop);
    QTest::newRow("line of any order") << u"order_items"_s << u"UPDATE"_s
                                       << QByteArray(R"({"id":"i9","order_id":"o3","status":"READY"})")
                                       << touch("o3", RowTouch::refresh);
    QTest::newRow("held line deleted") << u"order_items"_s << u"DELETE"_s << QByteArray(R"({"id":"i1"})")
                                       << touch("o1", RowTouch::refresh);
    QTest::newRow("unknown line deleted") << u"order_items"_s << u"DELETE"_s << QByteArray(R"({"id":"i9"})") << none;
    QTest::newRow("modification of a held line")
        << u"order_item_modifications"_s << u"INSERT"_s << QByteArray(R"({"id":"m1","order_item_id":"i1"})")
        << touch("o1", RowTouch::refresh);
    QTest::newRow("modification of an unknown line")
        << u"order_item_modifications"_s << u"INSERT"_s << QByteArray(R"({"id":"m1","order_item_id":"i9"})") << none;
    QTest::newRow("modification deleted")
        << u"order_item_modifications"_s << u"DELETE"_s << QByteArray(R"({"id":"m1"})") << none;
    QTest::newRow("departure") << u"kitchen_departures"_s << u"INSERT"_s << QByteArray(R"({"id":"d1","order_id":"o1"})")
                               << touch("o1", RowTouch::refresh);
    QTest::newRow("departure deleted") << u"kitchen_departures"_s << u"DELETE"_s << QByteArray(R"({"id":"d1"})")
                                       << none;
}

void TestOrderChanges::touched()
{
    QFETCH(QString, table);
    QFETCH(QString, type);
    QFETCH(QByteArray, row);
    QFETCH(std::optional<RowTouch>, touch);
    ActiveOrderChanges changes;
    const std::optional<RowTouch> actual = changes.touchedBy(change(table, type, row), held());
    QCOMPARE(actual.has_value(), touch.has_value());
    if (touch) {
        QCOMPARE(actual->key, touch->key);
        QCOMPARE(actual->effect, touch->effect);
    }
}

void TestOrderChanges::modificationOfALineJustHeardOf()
{
    // A new order's lines and their modifications arrive before the order has been read.
    ActiveOrderChanges changes;
    changes.touchedBy(change(u"order_items"_s, u"INSERT"_s, R"({"id":"i5","order_id":"o5"})"), held());
    const std::optional<RowTouch> touch
        = changes.touchedBy(change(u"order_item_modifications"_s, u"INSERT"_s, R"({"order_item_id":"i5"})"), held());
    QVERIFY(touch);
    QCOMPARE(touch->key, u"o5"_s);
}

void TestOrderChanges::orderThatLeftIsForgotten_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("delivered") << u"UPDATE"_s << QByteArray(R"({"id":"o5","status":"DELIVERED"})");
    QTest::newRow("deleted") << u"DELETE"_s << QByteArray(R"({"id":"o5"})");
}

// Once its order has left, a line is no longer pinned on it: the service does not keep
// an entry for every dish of the evening.
void TestOrderChanges::orderThatLeftIsForgotten()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, row);
    ActiveOrderChanges changes;
    changes.touchedBy(change(u"order_items"_s, u"INSERT"_s, R"({"id":"i5","order_id":"o5"})"), held());
    const std::optional<RowTouch> left = changes.touchedBy(change(u"orders"_s, type, row), held());
    QVERIFY(left);
    QCOMPARE(left->effect, RowTouch::drop);
    const std::optional<RowTouch> touch
        = changes.touchedBy(change(u"order_item_modifications"_s, u"INSERT"_s, R"({"order_item_id":"i5"})"), held());
    QVERIFY(!touch);
}

QTEST_GUILESS_MAIN(TestOrderChanges)
#include "tst_order_changes.moc"

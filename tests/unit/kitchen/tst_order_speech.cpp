#include "features/kitchen/domain/order_speech.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

Order orderOf(const QString &id, int number = 1)
{
    Order order;
    order.id = id;
    order.orderNumber = number;
    return order;
}

QStringList idsOf(const QList<Order> &orders)
{
    QStringList ids;
    for (const Order &order : orders)
        ids.append(order.id);
    return ids;
}

} // namespace

// What the kitchen hears: an order's speech and which orders of a new list are new.
class TestOrderSpeech : public QObject {
    Q_OBJECT

private slots:
    void speechSaysEveryPart();
    void speechOfAnOrderWithoutTable();
    void arrivals_data();
    void arrivals();
};

void TestOrderSpeech::speechSaysEveryPart()
{
    Order order = orderOf(u"a"_s, 12);
    order.tableNumber = 5;
    order.covers = 4;
    order.notes = u"allergia noci"_s;
    OrderItem pasta;
    pasta.quantity = 2;
    pasta.itemNameSnapshot = u"Carbonara"_s;
    pasta.modifications = {{u"REMOVE"_s, u"pepe"_s}, {u"ADD"_s, u"pecorino"_s}};
    pasta.notes = u"ben calda"_s;
    OrderItem water;
    water.itemNameSnapshot = u"Acqua"_s;
    order.items = {pasta, water};
    QCOMPARE(orderSpeech(order),
        u"Ordine numero 12, tavolo 5, 4 coperti. 2 Carbonara. Senza pepe, Con pecorino. Nota: ben calda. "
        u"1 Acqua. Note ordine: allergia noci. "_s);
}

void TestOrderSpeech::speechOfAnOrderWithoutTable()
{
    Order order = orderOf(u"a"_s, 3);
    order.covers = 2;
    QCOMPARE(orderSpeech(order), u"Ordine numero 3, tavolo sconosciuto, 2 coperti. "_s);
}

void TestOrderSpeech::arrivals_data()
{
    QTest::addColumn<QList<QStringList>>("lists");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("the first list is known already") << QList<QStringList>{{u"a"_s, u"b"_s}} << QStringList{};
    QTest::newRow("two new in one list, in its order")
        << QList<QStringList>{{u"a"_s}, {u"c"_s, u"a"_s, u"b"_s}} << QStringList{u"c"_s, u"b"_s};
    QTest::newRow("one that left and came back")
        << QList<QStringList>{{u"a"_s, u"b"_s}, {u"a"_s}, {u"a"_s, u"b"_s}} << QStringList{u"b"_s};
    QTest::newRow("an empty first list") << QList<QStringList>{{}, {u"a"_s}} << QStringList{u"a"_s};
}

void TestOrderSpeech::arrivals()
{
    QFETCH(QList<QStringList>, lists);
    QFETCH(QStringList, announced);
    OrderArrivals arrivals;
    QStringList heard;
    for (const QStringList &ids : lists) {
        QList<Order> orders;
        for (const QString &id : ids)
            orders.append(orderOf(id));
        heard += idsOf(arrivals.arrivedIn(orders));
    }
    QCOMPARE(heard, announced);
}

QTEST_GUILESS_MAIN(TestOrderSpeech)
#include "tst_order_speech.moc"

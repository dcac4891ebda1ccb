#include "features/kitchen/domain/preparation_counts.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

OrderItem dish(const QString &name, int quantity, OrderItemStatus status = OrderItemStatus::inPreparation)
{
    OrderItem item;
    item.itemNameSnapshot = name;
    item.quantity = quantity;
    item.status = status;
    return item;
}

Order order(OrderStatus status, const QList<OrderItem> &items)
{
    Order order;
    order.status = status;
    order.items = items;
    return order;
}

} // namespace

// The board's all-day counts by dish.
class TestPreparationCounts : public QObject {
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

void TestPreparationCounts::counts_data()
{
    QTest::addColumn<QList<Order>>("orders");
    QTest::addColumn<QString>("expected");
    QTest::newRow("summed across orders, most first, then by name")
        << QList<Order>{order(OrderStatus::submitted, {dish(u"Carbonara"_s, 2), dish(u"Amatriciana"_s, 2)}),
               order(OrderStatus::inPreparation, {dish(u"carbonara"_s, 2, OrderItemStatus::pending)})}
        << u"4 carbonara · 2 amatriciana"_s;
    QTest::newRow("ready, cancelled and outgoing dishes are done")
        << QList<Order>{order(OrderStatus::partiallyReady,
                            {dish(u"Gricia"_s, 1, OrderItemStatus::ready), dish(u"Tiramisù"_s, 1),
                                dish(u"Acqua"_s, 3, OrderItemStatus::cancelled)}),
               order(OrderStatus::outForDelivery, {dish(u"Carbonara"_s, 5, OrderItemStatus::accepted)})}
        << u"1 tiramisù"_s;
    OrderItem held = dish(u"Tagliata"_s, 2, OrderItemStatus::pending);
    held.held = true;
    QTest::newRow("a course waiting for marcia is not made yet")
        << QList<Order>{order(OrderStatus::submitted, {dish(u"Carbonara"_s, 1), held})} << u"1 carbonara"_s;
    QTest::newRow("nothing waiting") << QList<Order>{} << QString();
}

void TestPreparationCounts::counts()
{
    QFETCH(QList<Order>, orders);
    QFETCH(QString, expected);
    QCOMPARE(preparationCounts(orders), expected);
}

QTEST_GUILESS_MAIN(TestPreparationCounts)
#include "tst_preparation_counts.moc"

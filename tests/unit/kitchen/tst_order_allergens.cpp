#include "features/kitchen/domain/order_allergens.h"
#include "features/kitchen/domain/order_speech.h"

#include <QJsonArray>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// An order line as the board reads it, its dish's allergen links embedded.
OrderItem line(const QString &name, const QStringList &codes)
{
    QJsonArray links;
    for (const QString &code : codes)
        links.append(QJsonObject{{u"allergens"_s, QJsonObject{{u"code"_s, code}, {u"name"_s, code.toUpper()}}}});
    return OrderItem::fromMap({{u"id"_s, name}, {u"order_id"_s, u"o"_s}, {u"item_name_snapshot"_s, name},
        {u"menu_items"_s, codes.isEmpty() ? QJsonValue() : QJsonObject{{u"menu_item_allergens"_s, links}}}});
}

QStringList spokenNames(const QList<Allergen> &allergens)
{
    QStringList names;
    for (const Allergen &allergen : allergens)
        names.append(allergen.spokenName());
    return names;
}

} // namespace

// Which allergens an order carries to the pass, and how the kitchen hears them.
class TestOrderAllergens : public QObject {
    Q_OBJECT

private slots:
    void allergensOfAnOrder_data();
    void allergensOfAnOrder();
    void speechWarnsAfterTheDishes();
};

void TestOrderAllergens::allergensOfAnOrder_data()
{
    QTest::addColumn<QList<OrderItem>>("items");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("each once, in the order the dishes bring them")
        << QList<OrderItem>{line(u"Carbonara"_s, {u"glutine"_s, u"latte"_s}),
               line(u"Torta"_s, {u"frutta_a_guscio"_s, u"glutine"_s})}
        << QStringList{u"glutine"_s, u"latte"_s, u"frutta a guscio"_s};
    QTest::newRow("a dish without allergens, a dish gone from the menu")
        << QList<OrderItem>{line(u"Acqua"_s, {})} << QStringList{};
    OrderItem withoutCheese = line(u"Carbonara"_s, {u"glutine"_s, u"latte"_s});
    withoutCheese.modifications = {{u"REMOVE"_s, u"pecorino"_s}};
    QTest::newRow("a «senza» change hides none") << QList<OrderItem>{withoutCheese}
                                                 << QStringList{u"glutine"_s, u"latte"_s};
}

void TestOrderAllergens::allergensOfAnOrder()
{
    QFETCH(QList<OrderItem>, items);
    QFETCH(QStringList, expected);
    Order order;
    order.items = items;
    QCOMPARE(spokenNames(orderAllergens(order)), expected);
}

void TestOrderAllergens::speechWarnsAfterTheDishes()
{
    Order order;
    order.orderNumber = 7;
    order.tableNumber = 2;
    order.covers = 2;
    order.notes = u"in fretta"_s;
    order.items = {line(u"Carbonara"_s, {u"glutine"_s, u"latte"_s})};
    QCOMPARE(orderSpeech(order, orderAllergens(order)),
        u"Ordine numero 7, tavolo 2, 2 coperti. 1 Carbonara. Attenzione, allergeni: glutine, latte. "
        u"Note ordine: in fretta. "_s);
}

QTEST_GUILESS_MAIN(TestOrderAllergens)
#include "tst_order_allergens.moc"

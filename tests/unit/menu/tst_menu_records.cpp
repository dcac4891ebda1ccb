#include "core/json/record_format_error.h"
#include "features/menu/domain/menu_catalog.h"

#include "json_fixture.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

MenuItem dish(const QString &id, const QString &name, const QString &description = {},
    const QStringList &ingredients = {}, const QString &category = u"c1"_s)
{
    MenuItem item{.id = id, .restaurantId = u"r"_s, .categoryId = category, .name = name, .description = description};
    for (const QString &ingredient : ingredients)
        item.ingredients.append(IngredientRef{.name = ingredient});
    return item;
}

QStringList ids(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &item : items)
        out.append(item.id);
    return out;
}

} // namespace

class TestMenuRecords : public QObject {
    Q_OBJECT

private slots:
    void itemDefaults();
    void itemWithEmbeddedLists();
    void itemRejects_data();
    void itemRejects();
    void categorySortOrder_data();
    void categorySortOrder();
    void search_data();
    void search();
    void categoryOf();
};

void TestMenuRecords::itemDefaults()
{
    const MenuItem item = MenuItem::fromMap(jsonObject(R"({"id":"i","restaurant_id":"r","category_id":"c"})"));
    QCOMPARE(item.price, 0.0);
    QVERIFY(item.available);
    QVERIFY(item.active);
    QCOMPARE(item.name, QString());
    QVERIFY(!item.imageUrl);
    QVERIFY(!item.preparationTime);
    QVERIFY(item.ingredients.isEmpty() && item.allergens.isEmpty() && item.variants.isEmpty());
}

void TestMenuRecords::itemWithEmbeddedLists()
{
    const MenuItem item = MenuItem::fromMap(jsonObject(R"({
        "id":"i","restaurant_id":"r","category_id":"c","name":"Carbonara","price":12,
        "available":false,"preparation_time":12.9,
        "menu_item_ingredients":[
            {"quantity_description":"80 g","is_optional":false,
             "ingredients":{"id":"g1","name":"Guanciale","allergen_code":null}},
            {"ingredients":null}],
        "menu_item_allergens":[{"allergens":{"id":"a1","code":"uova","name":"Uova"}},{"allergens":null}],
        "menu_item_variants":[{"id":"v1","name":"Formato","price_modifier":1.5,"min_selection":0,
            "variant_options":[{"id":"o1","name":"Grande","active":true}]}]})"));
    QCOMPARE(item.price, 12.0);
    QVERIFY(!item.available);
    QCOMPARE(item.preparationTime, std::optional(12));

    QCOMPARE(item.ingredients.size(), 2);
    QCOMPARE(item.ingredients[0].name, u"Guanciale"_s);
    QCOMPARE(item.ingredients[0].quantityDescription, std::optional(u"80 g"_s));
    QCOMPARE(item.ingredients[0].isOptional, std::optional(false));
    QVERIFY(!item.ingredients[0].allergenCode);
    QVERIFY(!item.ingredients[1].id);
    QCOMPARE(item.ingredients[1].name, QString());

    QCOMPARE(item.allergens.size(), 2);
    QCOMPARE(item.allergens[0].code, u"uova"_s);
    QCOMPARE(item.allergens[1].code, QString()); // a null embedded allergen is an empty one, not a failure

    QCOMPARE(item.variants.size(), 1);
    QCOMPARE(item.variants[0].priceModifier, std::optional(1.5));
    QCOMPARE(item.variants[0].options.size(), 1);
    QCOMPARE(item.variants[0].options[0].name, std::optional(u"Grande"_s));
}

void TestMenuRecords::itemRejects_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no category") << QByteArray(R"({"id":"i","restaurant_id":"r"})");
    QTest::newRow("numeric id") << QByteArray(R"({"id":1,"restaurant_id":"r","category_id":"c"})");
    QTest::newRow("price as text") << QByteArray(R"({"id":"i","restaurant_id":"r","category_id":"c","price":"12"})");
    QTest::newRow("variant without id") << QByteArray(
        R"({"id":"i","restaurant_id":"r","category_id":"c","menu_item_variants":[{"name":"x"}]})");
    QTest::newRow("list element not an object")
        << QByteArray(R"({"id":"i","restaurant_id":"r","category_id":"c","menu_item_allergens":[3]})");
}

void TestMenuRecords::itemRejects()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, MenuItem::fromMap(jsonObject(json)));
}

void TestMenuRecords::categorySortOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("sortOrder");

    QTest::newRow("fraction") << QByteArray(R"({"id":"c","sort_order":2.7})") << 2;
    QTest::newRow("missing") << QByteArray(R"({"id":"c"})") << 0;
}

void TestMenuRecords::categorySortOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(int, sortOrder);
    const MenuCategory category = MenuCategory::fromMap(jsonObject(json));
    QCOMPARE(category.sortOrder, sortOrder);
    QVERIFY(category.active);
}

void TestMenuRecords::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("blank gives all in order") << u"   "_s << QStringList{u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("name, case-insensitive") << u" MARGH "_s << QStringList{u"1"_s};
    QTest::newRow("description") << u"fior di latte"_s << QStringList{u"1"_s};
    QTest::newRow("ingredient only, typed in capitals") << u"GUANCIALE"_s << QStringList{u"2"_s};
    QTest::newRow("several, catalog order") << u"a"_s << QStringList{u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("nothing") << u"sushi"_s << QStringList{};
}

void TestMenuRecords::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const MenuCatalog catalog{.items = {dish(u"1"_s, u"Margherita"_s, u"Pomodoro e fior di latte"_s),
                                  dish(u"2"_s, u"Carbonara"_s, {}, {u"guanciale"_s, u"uova"_s}),
                                  dish(u"3"_s, u"Tiramisù"_s, u"Savoiardi e caffè"_s)}};
    QCOMPARE(ids(catalog.search(query)), found);
}

void TestMenuRecords::categoryOf()
{
    const MenuCatalog catalog{.categories
        = {MenuCategory{.id = u"c1"_s, .name = u"Pizze"_s}, MenuCategory{.id = u"c1"_s, .name = u"Doppione"_s}}};
    QCOMPARE(catalog.categoryOf(dish(u"1"_s, u"Margherita"_s))->name, u"Pizze"_s);
    QVERIFY(!catalog.categoryOf(dish(u"2"_s, u"Orfano"_s, {}, {}, u"deleted"_s)));
}

QTEST_GUILESS_MAIN(TestMenuRecords)
#include "tst_menu_records.moc"

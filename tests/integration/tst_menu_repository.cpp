#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "features/menu/data/menu_repository.h"

#include <QTest>

#include <algorithm>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QStringList namesOf(const QList<MenuCategory> &categories)
{
    QStringList names;
    for (const MenuCategory &category : categories)
        names.append(category.name);
    return names;
}

} // namespace

class TestMenuRepository : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsComeHighestFirst();
    void categoriesAreKeptTrimmed();
    void savingLinksExactlyTheKnownAllergens_data();
    void savingLinksExactlyTheKnownAllergens();
    void archivedDishComesBackWhenSaved();
    void refusals();

private:
    MenuItem dish(const QString &id);
    QStringList allergenCodes(const QString &dishId);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<MenuRepository> m_menu;
    QString m_category;
};

void TestMenuRepository::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_menu = std::make_unique<MenuRepository>(m_restaurant->owner());
    m_category = QCoro::waitFor(m_menu->createCategory(m_restaurant->restaurantId(), u"Primi"_s, 1)).id;
}

MenuItem TestMenuRepository::dish(const QString &id)
{
    const MenuCatalog catalog = QCoro::waitFor(m_menu->fetchCatalog(m_restaurant->restaurantId()));
    const auto found = std::find_if(
        catalog.items.cbegin(), catalog.items.cend(), [&](const MenuItem &item) { return item.id == id; });
    return found == catalog.items.cend() ? MenuItem() : *found;
}

QStringList TestMenuRepository::allergenCodes(const QString &dishId)
{
    QStringList codes;
    for (const Allergen &allergen : dish(dishId).allergens)
        codes.append(allergen.code);
    codes.sort();
    return codes;
}

void TestMenuRepository::readsComeHighestFirst()
{
    const QString restaurant = m_restaurant->restaurantId();
    QCoro::waitFor(m_menu->createCategory(restaurant, u"Dolci"_s, 3));
    QCoro::waitFor(m_menu->createCategory(restaurant, u"Secondi"_s, 2));
    for (const QString &name : {u"Amatriciana"_s, u"Carbonara"_s, u"Bruschetta"_s})
        QCoro::waitFor(m_menu->saveItem(restaurant, std::nullopt, {.categoryId = m_category, .name = name}));

    const MenuCatalog catalog = QCoro::waitFor(m_menu->fetchCatalog(restaurant));
    QCOMPARE(namesOf(catalog.categories), (QStringList{u"Dolci"_s, u"Secondi"_s, u"Primi"_s}));
    QStringList dishes;
    for (const MenuItem &item : catalog.items)
        dishes.append(item.name);
    QCOMPARE(dishes, (QStringList{u"Carbonara"_s, u"Bruschetta"_s, u"Amatriciana"_s}));

    QStringList allergens;
    for (const Allergen &allergen : QCoro::waitFor(m_menu->fetchAllergens()))
        allergens.append(allergen.name);
    QVERIFY(!allergens.isEmpty());
    QStringList descending = allergens;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QCOMPARE(allergens, descending);
}

void TestMenuRepository::categoriesAreKeptTrimmed()
{
    const QString restaurant = m_restaurant->restaurantId();
    const MenuCategory created = QCoro::waitFor(m_menu->createCategory(restaurant, u"  Antipasti \n"_s, 7));
    QCOMPARE(created.name, u"Antipasti"_s);
    QCOMPARE(created.sortOrder, 7);

    QCoro::waitFor(m_menu->updateCategory(created.id, u" Contorni "_s, 9));
    QCOMPARE(QCoro::waitFor(m_menu->fetchCatalog(restaurant)).categories.first().name, u"Contorni"_s);

    QCoro::waitFor(m_menu->deleteCategory(created.id));
    QVERIFY(!namesOf(QCoro::waitFor(m_menu->fetchCatalog(restaurant)).categories).contains(u"Contorni"_s));
}

void TestMenuRepository::savingLinksExactlyTheKnownAllergens_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("linkedBefore");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("linkedAfter");

    const QStringList none;
    QTest::newRow("new dish without allergens") << false << none << none << none;
    QTest::newRow("new dish, unknown code dropped")
        << false << none << QStringList{u"latte"_s, u"ignoto"_s, u"glutine"_s} << QStringList{u"glutine"_s, u"latte"_s};
    QTest::newRow("edit removing every allergen") << true << QStringList{u"pesce"_s, u"uova"_s} << none << none;
    QTest::newRow("edit replacing allergens")
        << true << QStringList{u"pesce"_s, u"uova"_s} << QStringList{u"pesce"_s, u"soia"_s}
        << QStringList{u"pesce"_s, u"soia"_s};
    QTest::newRow("edit with unknown codes only") << true << QStringList{u"uova"_s} << QStringList{u"ignoto"_s} << none;
}

void TestMenuRepository::savingLinksExactlyTheKnownAllergens()
{
    QFETCH(bool, editing);
    QFETCH(QStringList, linkedBefore);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, linkedAfter);
    const QString restaurant = m_restaurant->restaurantId();

    std::optional<QString> existing;
    if (editing) {
        existing = QCoro::waitFor(m_menu->saveItem(restaurant, std::nullopt,
                                      {.categoryId = m_category, .name = u"Frittura"_s, .allergenCodes = linkedBefore}))
                       .id;
        QCOMPARE(allergenCodes(*existing), linkedBefore);
    }
    const MenuItem item = QCoro::waitFor(m_menu->saveItem(restaurant, existing,
        {.categoryId = m_category, .name = u"Frittura mista"_s, .price = 14.5, .allergenCodes = saved}));
    if (existing)
        QCOMPARE(item.id, *existing);
    QCOMPARE(item.price, 14.5);
    QVERIFY(item.allergens.isEmpty()); // the row alone comes back
    QCOMPARE(allergenCodes(item.id), linkedAfter);
}

void TestMenuRepository::archivedDishComesBackWhenSaved()
{
    const QString restaurant = m_restaurant->restaurantId();
    const MenuItem created = QCoro::waitFor(m_menu->saveItem(restaurant, std::nullopt,
        {.categoryId = m_category,
            .name = u" Lasagna "_s,
            .description = u" al forno "_s,
            .price = 11.0,
            .preparationTime = 20}));
    QCOMPARE(created.name, u"Lasagna"_s);
    QCOMPARE(created.description, u"al forno"_s);
    QCOMPARE(created.preparationTime, std::optional(20));

    QCoro::waitFor(m_menu->setAvailability(created.id, false));
    QCOMPARE(dish(created.id).available, false);
    QCoro::waitFor(m_menu->setAvailability(created.id, true));
    QCoro::waitFor(m_menu->archiveItem(created.id));
    const MenuItem archived = dish(created.id);
    QCOMPARE(archived.active, false);
    QCOMPARE(archived.available, false);

    const MenuItem saved = QCoro::waitFor(m_menu->saveItem(
        restaurant, created.id, {.categoryId = m_category, .name = u"Lasagna"_s, .price = 11.0, .available = true}));
    QCOMPARE(saved.active, true);
    QCOMPARE(saved.available, true);
    QCOMPARE(saved.preparationTime, std::nullopt); // none clears the stored time
}

void TestMenuRepository::refusals()
{
    const QString restaurant = m_restaurant->restaurantId();
    const QString unknown = newId();
    QCOMPARE(failureCode(
                 failureOf(m_menu->saveItem(restaurant, unknown, {.categoryId = m_category, .name = u"Fantasma"_s}))),
        u"NOT_FOUND"_s);

    // Refusals of the database's keys, in the user's words on both engines.
    const auto messageOf = [](QCoro::Task<std::optional<AppException>> task) {
        const std::optional<AppException> failure = QCoro::waitFor(std::move(task));
        return failure ? failure->code() + u": "_s + failure->message() : QString();
    };
    const QString full = QCoro::waitFor(m_menu->createCategory(restaurant, u"Secondi"_s, 2)).id;
    QCoro::waitFor(m_menu->saveItem(restaurant, std::nullopt, {.categoryId = full, .name = u"Tagliata"_s}));
    QCOMPARE(
        messageOf(failureOf(m_menu->deleteCategory(full))), u"CONFLICT: La categoria contiene ancora dei piatti."_s);
    QCOMPARE(
        messageOf(failureOf(m_menu->saveItem(restaurant, std::nullopt, {.categoryId = newId(), .name = u"Orfano"_s}))),
        u"CONFLICT: La categoria o un allergene del piatto non esiste più: ricarica il menu e riprova."_s);

    // The dining room may read the menu but not change it.
    MenuRepository dining(m_restaurant->join(u"dining_room"_s, u"PC sala"_s, u"windows"_s));
    QVERIFY(!QCoro::waitFor(dining.fetchCatalog(restaurant)).items.isEmpty());
    QCOMPARE(failureCode(failureOf(dining.createCategory(restaurant, u"Pizze"_s, 0))), u"FORBIDDEN"_s);
    QCOMPARE(failureCode(
                 failureOf(dining.saveItem(restaurant, std::nullopt, {.categoryId = m_category, .name = u"Pizza"_s}))),
        u"FORBIDDEN"_s);
}

QTEST_GUILESS_MAIN(TestMenuRepository)
#include "tst_menu_repository.moc"

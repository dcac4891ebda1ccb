#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "features/tables/data/tables_repository.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestTablesRepository : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inNumberOrder();
    void updateWritesOnlyWhatIsGiven();
    void diningRoomCannotCreate();
    void takenNumberIsSaidInItalian();

private:
    RestaurantTable table(const QString &id);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<TablesRepository> m_tables;
};

void TestTablesRepository::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_tables = std::make_unique<TablesRepository>(m_restaurant->owner());
}

RestaurantTable TestTablesRepository::table(const QString &id)
{
    for (const RestaurantTable &table : QCoro::waitFor(m_tables->fetchTables(m_restaurant->restaurantId()))) {
        if (table.id == id)
            return table;
    }
    return {};
}

void TestTablesRepository::inNumberOrder()
{
    const QString restaurant = m_restaurant->restaurantId();
    for (const int number : {2, 1, 3}) {
        const RestaurantTable created = QCoro::waitFor(m_tables->createTable(restaurant, number, number * 2));
        QCOMPARE(created.restaurantId, restaurant);
        QCOMPARE(created.tableNumber, number);
        QCOMPARE(created.capacity, number * 2);
        QCOMPARE(created.active, true);
    }
    QList<int> numbers;
    for (const RestaurantTable &table : QCoro::waitFor(m_tables->fetchTables(restaurant)))
        numbers.append(table.tableNumber);
    QCOMPARE(numbers, (QList<int>{1, 2, 3}));
}

void TestTablesRepository::updateWritesOnlyWhatIsGiven()
{
    const RestaurantTable created = QCoro::waitFor(m_tables->createTable(m_restaurant->restaurantId(), 10, 6));

    QCoro::waitFor(m_tables->updateTable(created.id, std::nullopt, std::nullopt, false));
    RestaurantTable stored = table(created.id);
    QCOMPARE(stored.active, false);
    QCOMPARE(stored.tableNumber, 10);
    QCOMPARE(stored.capacity, 6);

    QCoro::waitFor(m_tables->updateTable(created.id, 11, 8, std::nullopt));
    stored = table(created.id);
    QCOMPARE(stored.tableNumber, 11);
    QCOMPARE(stored.capacity, 8);
    QCOMPARE(stored.active, false);
}

void TestTablesRepository::diningRoomCannotCreate()
{
    TablesRepository dining(m_restaurant->join(u"dining_room"_s, u"PC sala"_s, u"windows"_s));
    QVERIFY(!QCoro::waitFor(dining.fetchTables(m_restaurant->restaurantId())).isEmpty());
    const std::optional<AppException> failure
        = QCoro::waitFor(failureOf(dining.createTable(m_restaurant->restaurantId(), 20, 4)));
    QVERIFY(failure);
    QCOMPARE(failure->code(), u"FORBIDDEN"_s);
}

// Both engines refuse a second table 12 alike, and the user reads which number is taken.
void TestTablesRepository::takenNumberIsSaidInItalian()
{
    const QString restaurant = m_restaurant->restaurantId();
    QCoro::waitFor(m_tables->createTable(restaurant, 12, 4));
    const RestaurantTable thirteen = QCoro::waitFor(m_tables->createTable(restaurant, 13, 4));

    for (auto failure : {QCoro::waitFor(failureOf(m_tables->createTable(restaurant, 12, 2))),
             QCoro::waitFor(failureOf(m_tables->updateTable(thirteen.id, 12, std::nullopt, std::nullopt)))}) {
        QVERIFY(failure);
        QCOMPARE(failure->code(), u"CONFLICT"_s);
        QCOMPARE(failure->message(), u"Esiste già un tavolo con il numero 12."_s);
    }
    QCOMPARE(table(thirteen.id).tableNumber, 13);
}

QTEST_GUILESS_MAIN(TestTablesRepository)
#include "tst_tables_repository.moc"

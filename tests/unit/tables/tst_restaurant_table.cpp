/*
 * Checks how RestaurantTable::fromMap builds a table from a JSON object: which values are
 * required, which fall back to defaults, and which types are refused. Each data row carries JSON
 * text plus either the expected fields or the expectation of a RecordFormatError.
 */
#include "core/json/record_format_error.h"
#include "features/tables/domain/restaurant_table.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestRestaurantTable : public QObject {
    Q_OBJECT

private slots:
    void fromMap_data();
    void fromMap();
};

void TestRestaurantTable::fromMap_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("active");

    QTest::newRow("defaults") << QByteArray(R"({"id":"t","restaurant_id":"r","table_number":7})") << true << 7 << 4
                              << true;
    // Fractions are cut off, not rounded: 12.9 gives 12, where rounding would give 13.
    QTest::newRow("all fields, truncated")
        << QByteArray(R"({"id":"t","restaurant_id":"r","table_number":12.9,"capacity":6.5,"active":false})") << true
        << 12 << 6 << false;
    // In rows marked invalid the last three values are fillers, since fromMap() returns before
    // fetching them.
    QTest::newRow("no number") << QByteArray(R"({"id":"t","restaurant_id":"r"})") << false << 0 << 0 << false;
    QTest::newRow("number as text") << QByteArray(R"({"id":"t","restaurant_id":"r","table_number":"7"})") << false << 0
                                    << 0 << false;
    QTest::newRow("active as number") << QByteArray(R"({"id":"t","restaurant_id":"r","table_number":1,"active":1})")
                                      << false << 0 << 0 << false;
}

void TestRestaurantTable::fromMap()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    // Text that doesn't parse yields an empty object without failing, so a row's JSON must be well
    // formed to test the field it is named after.
    const QJsonObject row = QJsonDocument::fromJson(json).object();
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, RestaurantTable::fromMap(row));
        return;
    }
    QFETCH(int, number);
    QFETCH(int, capacity);
    QFETCH(bool, active);
    const RestaurantTable table = RestaurantTable::fromMap(row);
    QCOMPARE(table.id, u"t"_s);
    QCOMPARE(table.restaurantId, u"r"_s);
    QCOMPARE(table.tableNumber, number);
    QCOMPARE(table.capacity, capacity);
    QCOMPARE(table.active, active);
}

QTEST_GUILESS_MAIN(TestRestaurantTable)
#include "tst_restaurant_table.moc"

#include "core/json/record_format_error.h"
#include "features/restaurant/domain/restaurant_session.h"

#include "json_fixture.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestRestaurantRecords : public QObject {
    Q_OBJECT

private slots:
    void restaurantDefaults();
    void thresholds_data();
    void thresholds();
    void roles_data();
    void roles();
    void permissions_data();
    void permissions();
    void memberFromMap();
    void memberRequiredFields_data();
    void memberRequiredFields();
    void memberPermissionsNotAList();
    void sessionNeedsRestaurant();
};

void TestRestaurantRecords::restaurantDefaults()
{
    const Restaurant r = Restaurant::fromMap(jsonObject(R"({"id":"r1","name":null})"));
    QCOMPARE(r.id, u"r1"_s);
    QCOMPARE(r.name, QString());
    QCOMPARE(r.joinCode, QString());
    QCOMPARE(r.timezone, u"Europe/Rome"_s);
    QVERIFY(r.settings.isEmpty());
}

void TestRestaurantRecords::thresholds_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("danger");

    QTest::newRow("no settings") << QByteArray("null") << 3 << 6;
    QTest::newRow("no thresholds") << QByteArray(R"({"theme":"x"})") << 3 << 6;
    QTest::newRow("one level missing") << QByteArray(R"({"outgoing_thresholds":{"danger_minutes":9}})") << 3 << 9;
    QTest::newRow("fractions truncated") << QByteArray(
        R"({"outgoing_thresholds":{"warning_minutes":4.7,"danger_minutes":8.2}})")
                                         << 4 << 8;
    // Stored by hand: a bad value is the default, never a failed read.
    QTest::newRow("threshold not a number")
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":"abc","danger_minutes":9}})") << 3 << 9;
    QTest::newRow("threshold a numeric text")
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":"5","danger_minutes":true}})") << 3 << 6;
    QTest::newRow("thresholds not an object") << QByteArray(R"({"outgoing_thresholds":"abc"})") << 3 << 6;
    QTest::newRow("settings not an object") << QByteArray(R"("abc")") << 3 << 6;
}

void TestRestaurantRecords::thresholds()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, warning);
    QFETCH(int, danger);
    const Restaurant r = Restaurant::fromMap(jsonObject(R"({"id":"r1","settings":)" + settings + "}"));
    QCOMPARE(r.warningMinutes(), warning);
    QCOMPARE(r.dangerMinutes(), danger);
}

void TestRestaurantRecords::roles_data()
{
    QTest::addColumn<QJsonValue>("wire");
    QTest::addColumn<MemberRole>("role");

    QTest::newRow("owner") << QJsonValue(u"owner"_s) << MemberRole::owner;
    QTest::newRow("admin") << QJsonValue(u"admin"_s) << MemberRole::admin;
    QTest::newRow("kitchen") << QJsonValue(u"kitchen"_s) << MemberRole::kitchen;
    QTest::newRow("dining_room") << QJsonValue(u"dining_room"_s) << MemberRole::diningRoom;
    QTest::newRow("other case") << QJsonValue(u"Owner"_s) << MemberRole::diningRoom;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << MemberRole::diningRoom;
    QTest::newRow("number") << QJsonValue(1) << MemberRole::diningRoom;
}

void TestRestaurantRecords::roles()
{
    QFETCH(QJsonValue, wire);
    QFETCH(MemberRole, role);
    QCOMPARE(parseMemberRole(wire), role);
}

void TestRestaurantRecords::permissions_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("permissions");
    QTest::addColumn<bool>("createOrders");
    QTest::addColumn<bool>("manageMenu");
    QTest::addColumn<bool>("manageSettings");

    QTest::newRow("owner with empty list") << u"owner"_s << QByteArray("[]") << true << true << true;
    QTest::newRow("admin with empty list") << u"admin"_s << QByteArray("[]") << false << false << false;
    QTest::newRow("kitchen") << u"kitchen"_s << QByteArray(R"(["orders.cancel","menu.write"])") << false << true
                             << false;
    QTest::newRow("dining room") << u"dining_room"_s << QByteArray(R"(["orders.create"])") << true << false << false;
}

void TestRestaurantRecords::permissions()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, permissions);
    QFETCH(bool, createOrders);
    QFETCH(bool, manageMenu);
    QFETCH(bool, manageSettings);

    const RestaurantMember m
        = RestaurantMember::fromMap(jsonObject(R"({"id":"m","user_id":"u","restaurant_id":"r","role":")" + role.toUtf8()
            + R"(","permissions":)" + permissions + "}"));
    QCOMPARE(m.canCreateOrders(), createOrders);
    QCOMPARE(m.canManageMenu(), manageMenu);
    QCOMPARE(m.canManageSettings(), manageSettings);
}

void TestRestaurantRecords::memberFromMap()
{
    const RestaurantMember m = RestaurantMember::fromMap(jsonObject(
        R"({"id":"m","user_id":"u","restaurant_id":"r","status":"revoked","permissions":["tables.manage",7],
            "profiles":{"full_name":"Giulia Rossi","email":"giulia@example.it"}})"));
    QCOMPARE(m.role, MemberRole::diningRoom);
    QCOMPARE(m.permissions, (QStringList{u"tables.manage"_s, u"7"_s}));
    QVERIFY(!m.isActive());
    QCOMPARE(m.fullName, std::optional(u"Giulia Rossi"_s));
    QCOMPARE(m.email, std::optional(u"giulia@example.it"_s));

    const RestaurantMember bare
        = RestaurantMember::fromMap(jsonObject(R"({"id":"m","user_id":"u","restaurant_id":"r"})"));
    QVERIFY(bare.isActive());
    QVERIFY(!bare.fullName);
}

void TestRestaurantRecords::memberRequiredFields_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no id") << QByteArray(R"({"user_id":"u","restaurant_id":"r"})");
    QTest::newRow("numeric user id") << QByteArray(R"({"id":"m","user_id":5,"restaurant_id":"r"})");
    QTest::newRow("no restaurant id") << QByteArray(R"({"id":"m","user_id":"u"})");
}

void TestRestaurantRecords::memberRequiredFields()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, RestaurantMember::fromMap(jsonObject(json)));
}

// A mistyped list grants nothing rather than failing the session.
void TestRestaurantRecords::memberPermissionsNotAList()
{
    const RestaurantMember m = RestaurantMember::fromMap(
        jsonObject(R"({"id":"m","user_id":"u","restaurant_id":"r","role":"admin","permissions":"all"})"));
    QVERIFY(m.permissions.isEmpty());
    QVERIFY(!m.canManageSettings());
}

void TestRestaurantRecords::sessionNeedsRestaurant()
{
    const RestaurantSession session = RestaurantSession::fromMap(jsonObject(
        R"({"id":"m","user_id":"u","restaurant_id":"r","role":"owner","restaurants":{"id":"r","name":"Da Mario"}})"));
    QCOMPARE(session.member.role, MemberRole::owner);
    QCOMPARE(session.restaurant.name, u"Da Mario"_s);

    QVERIFY_THROWS_EXCEPTION(
        RecordFormatError, RestaurantSession::fromMap(jsonObject(R"({"id":"m","user_id":"u","restaurant_id":"r"})")));
}

QTEST_GUILESS_MAIN(TestRestaurantRecords)
#include "tst_restaurant_records.moc"

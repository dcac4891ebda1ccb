#include "rest_fixture.h"
#include "server_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList exposedTables{u"restaurants"_s, u"restaurant_members"_s, u"profiles"_s, u"devices"_s, u"categories"_s,
    u"menu_items"_s, u"ingredients"_s, u"menu_item_ingredients"_s, u"allergens"_s, u"menu_item_allergens"_s,
    u"menu_item_variants"_s, u"variant_options"_s, u"tables"_s, u"orders"_s, u"order_items"_s,
    u"order_item_modifications"_s, u"kitchen_departures"_s, u"order_events"_s, u"voice_transcriptions"_s};

} // namespace

// The row policies: tenancy between restaurants, what anonymous callers see, and
// which member may write what.
class TestRestPolicies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void otherRestaurantIsInvisible_data();
    void otherRestaurantIsInvisible();
    void anonymousSeesNothing_data();
    void anonymousSeesNothing();
    void writeRules_data();
    void writeRules();
    void joinCodeIsReadByEveryMember_data();
    void joinCodeIsReadByEveryMember();

private:
    QList<QStringList> snapshotAll()
    {
        QList<QStringList> all;
        for (const QString &table : exposedTables)
            all.append(m_fixture->snapshot(table));
        return all;
    }

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<RestFixture> m_fixture;
    SeededRestaurant m_a;
    SeededRestaurant m_b;
    QString m_dining; // member of A without permissions
    QString m_menuEditor; // member of A with menu.write
    QString m_revoked; // former member of A
    QString m_admin; // admin of A
};

void TestRestPolicies::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    QVERIFY(m_server->isRunning());
    m_fixture = std::make_unique<RestFixture>(*m_server);
    m_a = m_fixture->seedRestaurant(u"Trattoria A"_s, u"a@example.com"_s);
    m_b = m_fixture->seedRestaurant(u"Osteria B"_s, u"b@example.com"_s);
    m_dining = m_fixture->addUser(u"waiter@example.com"_s, u"Waiter"_s);
    m_fixture->addMember(m_a.restaurant, m_dining, u"dining_room"_s);
    m_menuEditor = m_fixture->addUser(u"chef@example.com"_s, u"Chef"_s);
    m_fixture->addMember(m_a.restaurant, m_menuEditor, u"kitchen"_s, {u"menu.write"_s});
    m_revoked = m_fixture->addUser(u"gone@example.com"_s);
    m_fixture->addMember(m_a.restaurant, m_revoked, u"owner"_s, {}, u"revoked"_s);
    m_admin = m_fixture->addUser(u"admin@example.com"_s);
    m_fixture->addMember(m_a.restaurant, m_admin, u"admin"_s);
}

void TestRestPolicies::otherRestaurantIsInvisible_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rowId"); // a row of B
    QTest::addColumn<QByteArray>("patch"); // a change A's owner could make to its own rows
    QTest::addColumn<QByteArray>("insert"); // a new row that would belong to B

    const SeededRestaurant &b = m_b;
    const auto q = [](const QString &id) { return id.toUtf8(); };
    const QByteArray r = q(b.restaurant);
    const auto row = [](const char *name, const QString &id, const QByteArray &patch, const QByteArray &insert) {
        QTest::newRow(name) << QString::fromLatin1(name) << id << patch << insert;
    };
    row("restaurants", b.restaurant, R"({"name":"taken"})", R"({"name":"x","join_code":"zzz"})");
    row("restaurant_members", b.ownerMembership, R"({"role":"kitchen"})",
        R"({"restaurant_id":")" + r + R"(","user_id":")" + q(m_a.owner) + R"(","role":"owner"})");
    row("profiles", b.owner, R"({"full_name":"taken"})", R"({"id":")" + q(m_a.owner) + R"("})");
    row("devices", b.device, R"({"revoked_at":"2024-01-01T00:00:00Z"})",
        R"({"restaurant_id":")" + r + R"(","user_id":")" + q(m_a.owner) + R"("})");
    row("categories", b.category, R"({"name":"taken"})", R"({"restaurant_id":")" + r + R"(","name":"x"})");
    row("menu_items", b.item, R"({"price":1})",
        R"({"restaurant_id":")" + r + R"(","category_id":")" + q(b.category) + R"(","name":"x"})");
    row("ingredients", b.ingredient, R"({"name":"taken"})", R"({"restaurant_id":")" + r + R"(","name":"x"})");
    row("menu_item_ingredients", b.itemIngredient, R"({"quantity_description":"taken"})",
        R"({"menu_item_id":")" + q(b.item) + R"(","ingredient_id":")" + q(b.spareIngredient) + R"("})");
    row("menu_item_allergens", b.itemAllergen, QByteArray(R"({"menu_item_id":")") + q(m_a.item) + R"("})",
        R"({"menu_item_id":")" + q(b.otherItem) + R"(","allergen_id":")"
            + m_fixture->value(u"SELECT id FROM allergens ORDER BY code LIMIT 1"_s).toByteArray() + R"("})");
    row("menu_item_variants", b.variant, R"({"name":"taken"})",
        R"({"menu_item_id":")" + q(b.item) + R"(","name":"x"})");
    row("variant_options", b.option, R"({"name":"taken"})", R"({"variant_id":")" + q(b.variant) + R"(","name":"x"})");
    row("tables", b.table1, R"({"capacity":99})", R"({"restaurant_id":")" + r + R"(","table_number":50})");
    row("orders", b.order, R"({"status":"CLOSED"})",
        R"({"restaurant_id":")" + r + R"(","table_id":")" + q(b.table1) + R"(","order_number":50})");
    row("order_items", b.orderItem, R"({"quantity":9})",
        R"({"restaurant_id":")" + r + R"(","order_id":")" + q(b.order) + R"("})");
    row("order_item_modifications", b.modification, R"({"value":"taken"})",
        R"({"restaurant_id":")" + r + R"(","order_item_id":")" + q(b.orderItem) + R"(","type":"add"})");
    row("kitchen_departures", b.departure, R"({"problem_note":"taken"})",
        R"({"restaurant_id":")" + r + R"(","order_id":")" + q(b.order) + R"(","table_id":")" + q(b.table1) + R"("})");
    row("order_events", b.event, R"({"event_type":"taken"})",
        R"({"restaurant_id":")" + r + R"(","order_id":")" + q(b.order) + R"(","event_type":"x"})");
    row("voice_transcriptions", b.transcription, R"({"transcription":"taken"})",
        R"({"restaurant_id":")" + r + R"(","transcription":"x"})");
}

void TestRestPolicies::otherRestaurantIsInvisible()
{
    QFETCH(QString, table);
    QFETCH(QString, rowId);
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, insert);

    // A's owner holds every permission in A, none in B.
    const QByteArray token = m_fixture->token(m_a.owner);
    const QString path = u"/rest/v1/%1?id=eq.%2"_s.arg(table, rowId);
    const QList<QStringList> before = snapshotAll();

    TestReply reply = sendRequest(*m_server, "GET", path, {}, token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().array().size(), 0);
    reply = sendRequest(*m_server, "GET", u"/rest/v1/%1?select=*"_s.arg(table), {}, token);
    QVERIFY2(!reply.body.contains(rowId.toUtf8()), reply.body.constData());

    const QList<QPair<QByteArray, QByteArray>> representation{{"Prefer", "return=representation"}};
    for (const QByteArray &method : {QByteArray("PATCH"), QByteArray("DELETE")}) {
        reply = sendRequest(*m_server, method, path, method == "PATCH" ? patch : QByteArray(), token, representation);
        QVERIFY2(reply.status == 200 || reply.status == 403, reply.body.constData());
        if (reply.status == 200)
            QCOMPARE(reply.json().array().size(), 0);
    }
    reply = sendRequest(*m_server, "POST", u"/rest/v1/"_s + table, insert, token);
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json().object().value(u"code"_s).toString(), u"42501"_s);

    QCOMPARE(snapshotAll(), before);
}

void TestRestPolicies::anonymousSeesNothing_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &table : exposedTables)
        QTest::newRow(qPrintable(table)) << table;
}

void TestRestPolicies::anonymousSeesNothing()
{
    QFETCH(QString, table);
    const QList<QStringList> before = snapshotAll();
    TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/"_s + table, {});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("[]"));
    // A former member is nobody to the restaurant either.
    reply = sendRequest(*m_server, "GET", u"/rest/v1/"_s + table, {}, m_fixture->token(m_revoked));
    QCOMPARE(reply.status, 200);
    if (table != u"allergens" && table != u"profiles")
        QCOMPARE(reply.body, QByteArray("[]"));

    reply = sendRequest(*m_server, "DELETE", u"/rest/v1/"_s + table, {});
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.json().object().value(u"code"_s).toString(), u"42501"_s);
    QCOMPARE(snapshotAll(), before);
}

void TestRestPolicies::writeRules_data()
{
    QTest::addColumn<QString>("who"); // owner, dining, editor, other (B's owner)
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("check"); // SQL giving one value afterwards
    QTest::addColumn<QString>("expected"); // that value

    const SeededRestaurant &a = m_a;
    const QByteArray r = a.restaurant.toUtf8();
    const auto row = [](const char *name, const QString &who, const char *method, const QString &path,
                         const QByteArray &body, int status, const QString &check, const QString &expected) {
        QTest::newRow(name) << who << QByteArray(method) << path << body << status << check << expected;
    };
    const QString categoryName = u"SELECT name FROM categories WHERE id = '%1'"_s.arg(a.category);

    row("menu.write may rename a category", u"editor"_s, "PATCH", u"/rest/v1/categories?id=eq.%1"_s.arg(a.category),
        R"({"name":"Antipasti"})", 204, categoryName, u"Antipasti"_s);
    row("no menu.write: update touches nothing", u"dining"_s, "PATCH",
        u"/rest/v1/categories?id=eq.%1"_s.arg(a.category), R"({"name":"Hacked"})", 204, categoryName, u"Antipasti"_s);
    row("no menu.write: insert refused", u"dining"_s, "POST", u"/rest/v1/categories"_s,
        R"({"restaurant_id":")" + r + R"(","name":"Hacked"})", 403,
        u"SELECT count(*) FROM categories WHERE name = 'Hacked'"_s, u"0"_s);
    row("no menu.write: menu link insert refused", u"dining"_s, "POST", u"/rest/v1/menu_item_variants"_s,
        R"({"menu_item_id":")" + a.otherItem.toUtf8() + R"(","name":"Hacked"})", 403,
        u"SELECT count(*) FROM menu_item_variants WHERE name = 'Hacked'"_s, u"0"_s);
    row("menu.write may add a variant option", u"editor"_s, "POST", u"/rest/v1/variant_options"_s,
        R"({"variant_id":")" + a.variant.toUtf8() + R"(","name":"Small"})", 201,
        u"SELECT count(*) FROM variant_options WHERE name = 'Small'"_s, u"1"_s);
    row("menu.write does not manage tables", u"editor"_s, "POST", u"/rest/v1/tables"_s,
        R"({"restaurant_id":")" + r + R"(","table_number":30})", 403,
        u"SELECT count(*) FROM tables WHERE table_number = 30"_s, u"0"_s);
    row("a row may not move to another restaurant", u"both"_s, "PATCH",
        u"/rest/v1/categories?id=eq.%1"_s.arg(a.category), R"({"restaurant_id":")" + m_b.restaurant.toUtf8() + R"("})",
        403, u"SELECT restaurant_id FROM categories WHERE id = '%1'"_s.arg(a.category), a.restaurant);
    row("settings.manage: name may change", u"owner"_s, "PATCH", u"/rest/v1/restaurants?id=eq.%1"_s.arg(a.restaurant),
        R"({"name":"Trattoria Nuova"})", 204, u"SELECT name FROM restaurants WHERE id = '%1'"_s.arg(a.restaurant),
        u"Trattoria Nuova"_s);
    row("restaurants: join code is not writable", u"owner"_s, "PATCH",
        u"/rest/v1/restaurants?id=eq.%1"_s.arg(a.restaurant), R"({"join_code":"mine"})", 403,
        u"SELECT count(*) FROM restaurants WHERE join_code = 'mine'"_s, u"0"_s);
    row("restaurants: no delete", u"owner"_s, "DELETE", u"/rest/v1/restaurants?id=eq.%1"_s.arg(a.restaurant), {}, 403,
        u"SELECT count(*) FROM restaurants WHERE id = '%1'"_s.arg(a.restaurant), u"1"_s);
    row("orders are written by server functions only", u"owner"_s, "PATCH", u"/rest/v1/orders?id=eq.%1"_s.arg(a.order),
        R"({"status":"CLOSED"})", 403, u"SELECT status FROM orders WHERE id = '%1'"_s.arg(a.order), u"SUBMITTED"_s);
    row("members are written by server functions only", u"owner"_s, "DELETE",
        u"/rest/v1/restaurant_members?user_id=eq.%1"_s.arg(m_dining), {}, 403,
        u"SELECT count(*) FROM restaurant_members WHERE user_id = '%1'"_s.arg(m_dining), u"1"_s);
    row("kitchen note by any member", u"dining"_s, "PATCH", u"/rest/v1/kitchen_departures?id=eq.%1"_s.arg(a.departure),
        R"({"problem_note":"burnt"})", 204,
        u"SELECT problem_note FROM kitchen_departures WHERE id = '%1'"_s.arg(a.departure), u"burnt"_s);
    row("kitchen departure: only the note", u"owner"_s, "PATCH",
        u"/rest/v1/kitchen_departures?id=eq.%1"_s.arg(a.departure), R"({"delivered_at":"2024-01-01T00:00:00Z"})", 403,
        u"SELECT count(*) FROM kitchen_departures WHERE delivered_at IS NOT NULL"_s, u"0"_s);
    row("device revoked by its owner", u"owner"_s, "PATCH", u"/rest/v1/devices?id=eq.%1"_s.arg(a.device),
        R"({"revoked_at":"2024-01-01T00:00:00Z"})", 204,
        u"SELECT revoked_at FROM devices WHERE id = '%1'"_s.arg(a.device), u"2024-01-01T00:00:00.000Z"_s);
    row("someone else's device is untouched", u"dining"_s, "PATCH", u"/rest/v1/devices?id=eq.%1"_s.arg(a.device),
        R"({"revoked_at":null})", 204, u"SELECT revoked_at FROM devices WHERE id = '%1'"_s.arg(a.device),
        u"2024-01-01T00:00:00.000Z"_s);
    row("own profile name", u"dining"_s, "PATCH", u"/rest/v1/profiles?id=eq.%1"_s.arg(m_dining),
        R"({"full_name":"Head waiter","phone":"+39 333"})", 204,
        u"SELECT full_name FROM profiles WHERE id = '%1'"_s.arg(m_dining), u"Head waiter"_s);
    row("another member's profile is untouched", u"dining"_s, "PATCH", u"/rest/v1/profiles?id=eq.%1"_s.arg(a.owner),
        R"({"full_name":"Hacked"})", 204, u"SELECT full_name FROM profiles WHERE id = '%1'"_s.arg(a.owner),
        u"Trattoria A owner"_s);
    row("own profile e-mail is not writable", u"dining"_s, "PATCH", u"/rest/v1/profiles?id=eq.%1"_s.arg(m_dining),
        R"({"email":"x@example.com"})", 403, u"SELECT email FROM profiles WHERE id = '%1'"_s.arg(m_dining),
        u"waiter@example.com"_s);
    row("order event by any member", u"dining"_s, "POST", u"/rest/v1/order_events"_s,
        R"({"restaurant_id":")" + r + R"(","order_id":")" + a.order.toUtf8() + R"(","event_type":"called"})", 201,
        u"SELECT created_by FROM order_events WHERE event_type = 'called'"_s, m_dining);
    row("allergens are reference data", u"owner"_s, "DELETE", u"/rest/v1/allergens"_s, {}, 403,
        u"SELECT count(*) > 0 FROM allergens"_s, u"1"_s);
}

void TestRestPolicies::writeRules()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, check);
    QFETCH(QString, expected);

    QString user = who == u"owner" ? m_a.owner : who == u"dining" ? m_dining : m_menuEditor;
    if (who == u"both") {
        // An owner of both restaurants still may not move a row between them.
        user = m_fixture->addUser(u"both@example.com"_s);
        m_fixture->addMember(m_a.restaurant, user, u"owner"_s);
        m_fixture->addMember(m_b.restaurant, user, u"owner"_s);
    }
    const TestReply reply = sendRequest(*m_server, method, path, body, m_fixture->token(user));
    QVERIFY2(reply.status == status, reply.body.constData());
    if (status == 403)
        QCOMPARE(reply.json().object().value(u"code"_s).toString(), u"42501"_s);
    QCOMPARE(m_fixture->value(check).toString(), expected);
}

void TestRestPolicies::joinCodeIsReadByEveryMember_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("member");
    // Every member's home screen shows the code: it only names the restaurant, and joining
    // also takes an invitation, which only those who manage the staff can make.
    QTest::newRow("owner") << u"owner"_s << true;
    QTest::newRow("admin") << u"admin"_s << true;
    QTest::newRow("dining room") << u"dining"_s << true;
    QTest::newRow("kitchen") << u"kitchen"_s << true;
    QTest::newRow("former member") << u"revoked"_s << false;
    QTest::newRow("another restaurant's owner") << u"other"_s << false;
}

void TestRestPolicies::joinCodeIsReadByEveryMember()
{
    QFETCH(QString, who);
    QFETCH(bool, member);
    const QHash<QString, QString> users{{u"owner"_s, m_a.owner}, {u"admin"_s, m_admin}, {u"dining"_s, m_dining},
        {u"kitchen"_s, m_menuEditor}, {u"revoked"_s, m_revoked}, {u"other"_s, m_b.owner}};
    const QByteArray token = m_fixture->token(users.value(who));
    const QString stored = u"SELECT join_code FROM restaurants WHERE id = '%1'"_s.arg(m_a.restaurant);
    const QString code = m_fixture->value(stored).toString();
    QVERIFY(!code.isEmpty());

    const QString path = u"/rest/v1/restaurants?id=eq.%1"_s.arg(m_a.restaurant);
    TestReply reply = sendRequest(*m_server, "GET", path + u"&select=join_code"_s, {}, token);
    QCOMPARE(reply.status, 200);
    const QJsonArray rows = reply.json().array();
    QCOMPARE(rows.size(), member ? 1 : 0);
    if (member)
        QCOMPARE(rows.first().toObject().value(u"join_code"_s).toString(), code);

    // Nobody changes it through the data API, whatever their role.
    reply = sendRequest(*m_server, "PATCH", path, R"({"join_code":"RIST-MINE-0000"})", token);
    QVERIFY2(reply.status == 403 || reply.status == 204, reply.body.constData());
    if (member)
        QCOMPARE(reply.status, 403);
    QCOMPARE(m_fixture->value(stored).toString(), code);
}

QTEST_GUILESS_MAIN(TestRestPolicies)
#include "tst_rest_policies.moc"

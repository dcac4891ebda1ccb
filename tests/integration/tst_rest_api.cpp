#include "rest_fixture.h"
#include "server_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A value inside a reply by a slash path: "0/tables/table_number", "0/order_items/#" (a size).
QString pick(QJsonValue value, const QString &path)
{
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u"#")
            return QString::number(value.isArray() ? value.toArray().size() : -1);
        bool index = false;
        const int at = step.toInt(&index);
        value = index ? value.toArray().at(at) : value.toObject().value(step);
    }
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isNull())
        return u"null"_s;
    if (value.isUndefined())
        return u"<absent>"_s;
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString iso(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

} // namespace

// The data API as our client and supabase-js use it: reads with filters and embedding,
// one-object replies, writes with both return modes, and hostile requests.
class TestRestApi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void contentRange_data();
    void contentRange();
    void singleObject_data();
    void singleObject();
    void writes();
    void constraintErrors_data();
    void constraintErrors();
    void hostileInput_data();
    void hostileInput();

private:
    TestReply get(
        const QString &path, const QByteArray &token, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return sendRequest(*m_server, "GET", path, {}, token, headers);
    }

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<RestFixture> m_fixture;
    SeededRestaurant m_a;
    SeededRestaurant m_b;
    QByteArray m_owner; // owner of A
    QString m_oldOrder;
    QString m_deliveredDeparture;
};

void TestRestApi::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    QVERIFY(m_server->isRunning());
    m_fixture = std::make_unique<RestFixture>(*m_server);
    m_a = m_fixture->seedRestaurant(u"Trattoria A"_s, u"a@example.com"_s);
    m_b = m_fixture->seedRestaurant(u"Osteria B"_s, u"b@example.com"_s);
    m_owner = m_fixture->token(m_a.owner);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Order 2 is older than order 1; order 3 is no longer active.
    const QString second = m_fixture->addOrder(m_a.restaurant, m_a.table2, 2, u"PREPARING"_s, iso(now.addSecs(-7200)));
    m_fixture->addOrder(m_a.restaurant, m_a.table1, 3, u"CLOSED"_s);
    m_oldOrder = second;
    m_fixture->insert(u"kitchen_departures"_s,
        {{u"restaurant_id"_s, m_a.restaurant}, {u"order_id"_s, second}, {u"table_id"_s, m_a.table2},
            {u"created_at"_s, iso(now.addSecs(-5 * 3600))}});
    m_deliveredDeparture = m_fixture->insert(u"kitchen_departures"_s,
        {{u"restaurant_id"_s, m_a.restaurant}, {u"order_id"_s, second}, {u"table_id"_s, m_a.table2},
            {u"delivered_at"_s, iso(now)}});
}

void TestRestApi::reads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("expected"); // "path=value"

    const QString a = m_a.restaurant;
    const QString threeHoursAgo
        = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toOffsetFromUtc(3600).toString(Qt::ISODateWithMs);

    QTest::newRow("membership with its restaurant")
        << u"/rest/v1/restaurant_members?select=*,restaurants(*)&user_id=eq.%1&status=eq.active"
           "&order=created_at.asc&limit=1"_s.arg(m_a.owner)
        << true << QStringList{u"#=1"_s, u"0/role=owner"_s, u"0/restaurants/name=Trattoria A"_s};
    QTest::newRow("menu catalog")
        << u"/rest/v1/menu_items?select=*,menu_item_ingredients(quantity_description,is_optional,"
           "ingredients(id,name,allergen_code)),menu_item_allergens(allergens(id,code,name)),"
           "menu_item_variants(*,variant_options(*))&restaurant_id=eq.%1&order=name.desc.nullslast"_s.arg(a)
        << true
        << QStringList{u"#=2"_s, u"0/name=Carbonara"_s, u"0/price=12.5"_s, u"0/available=true"_s,
               u"0/preparation_time=null"_s, u"0/menu_item_ingredients/0/quantity_description=80 g"_s,
               u"0/menu_item_ingredients/0/is_optional=null"_s,
               u"0/menu_item_ingredients/0/ingredients/name=Guanciale"_s, u"0/menu_item_allergens/#=1"_s,
               u"0/menu_item_allergens/0/allergens/code="_s, u"0/menu_item_variants/0/variant_options/0/name=Large"_s,
               u"1/name=Amatriciana"_s, u"1/menu_item_variants/#=0"_s};
    QTest::newRow("active orders")
        << u"/rest/v1/orders?select=*,tables(table_number),order_items(*,order_item_modifications(*))"
           "&restaurant_id=eq.%1&status=in.(SUBMITTED,PREPARING,\"READY\")&order=created_at.asc"_s.arg(a)
        << true
        << QStringList{u"#=2"_s, u"0/order_number=2"_s, u"0/tables/table_number=2"_s, u"0/order_items/#=0"_s,
               u"1/order_number=1"_s, u"1/order_items/0/item_name_snapshot=Carbonara"_s,
               u"1/order_items/0/order_item_modifications/0/value=pepper"_s};
    QTest::newRow("recent undelivered departures")
        << u"/rest/v1/kitchen_departures?select=*,tables(table_number),order_items(item_name_snapshot)"
           "&restaurant_id=eq.%1&created_at=gte.%2&delivered_at=is.null&order=created_at.asc"_s.arg(
               a, encoded(threeHoursAgo))
        << true << QStringList{u"#=1"_s, u"0/tables/table_number=1"_s, u"0/order_items/item_name_snapshot=Carbonara"_s};
    QTest::newRow("not, neq and descending order")
        << u"/rest/v1/orders?select=order_number&status=not.eq.SUBMITTED&order=order_number.desc"_s << true
        << QStringList{u"#=2"_s, u"0/order_number=3"_s, u"1/order_number=2"_s};
    QTest::newRow("not in") << u"/rest/v1/orders?select=order_number&status=not.in.(SUBMITTED,CLOSED)"_s << true
                            << QStringList{u"#=1"_s, u"0/order_number=2"_s};
    QTest::newRow("range") << u"/rest/v1/orders?select=order_number&order=order_number.asc&offset=1&limit=1"_s << true
                           << QStringList{u"#=1"_s, u"0/order_number=2"_s};
    QTest::newRow("gt and lte on numbers")
        << u"/rest/v1/orders?select=order_number&order_number=gt.1&order_number=lte.2"_s << true
        << QStringList{u"#=1"_s, u"0/order_number=2"_s};
    QTest::newRow("like is case-sensitive")
        << u"/rest/v1/menu_items?select=name&name=like.*ARBO*"_s << true << QStringList{u"#=0"_s};
    QTest::newRow("like") << u"/rest/v1/menu_items?select=name&name=like.*arbo*"_s << true
                          << QStringList{u"#=1"_s, u"0/name=Carbonara"_s};
    QTest::newRow("ilike") << u"/rest/v1/menu_items?select=name&name=ilike.CARBO*"_s << true << QStringList{u"#=1"_s};
    QTest::newRow("is boolean") << u"/rest/v1/categories?select=name&active=is.true"_s << true << QStringList{u"#=1"_s};
    QTest::newRow("aliases") << u"/rest/v1/orders?select=num:order_number,place:tables(number:table_number)"
                                "&order_number=eq.2"_s
                             << true << QStringList{u"0/num=2"_s, u"0/place/number=2"_s, u"0/order_number=<absent>"_s};
    QTest::newRow("inner embed drops parents without children")
        << u"/rest/v1/orders?select=order_number,order_items!inner(id)"_s << true
        << QStringList{u"#=1"_s, u"0/order_number=1"_s};
    QTest::newRow("embedded filter narrows children only")
        << u"/rest/v1/orders?select=order_number,order_items(id)&order_items.item_name_snapshot=eq.Nothing"
           "&order_number=eq.1"_s
        << true << QStringList{u"#=1"_s, u"0/order_items/#=0"_s};
    QTest::newRow("allergens for a signed-in user")
        << u"/rest/v1/allergens?select=code&limit=1"_s << true << QStringList{u"#=1"_s};
    QTest::newRow("anonymous orders") << u"/rest/v1/orders"_s << false << QStringList{u"#=0"_s};
    QTest::newRow("anonymous allergens") << u"/rest/v1/allergens"_s << false << QStringList{u"#=0"_s};
    QTest::newRow("anonymous restaurants") << u"/rest/v1/restaurants"_s << false << QStringList{u"#=0"_s};
}

void TestRestApi::reads()
{
    QFETCH(QString, path);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, expected);

    const TestReply reply = get(path, signedIn ? m_owner : QByteArray());
    QCOMPARE(reply.status, 200);
    const QJsonValue body = reply.json().array();
    for (const QString &expectation : expected) {
        const qsizetype equals = expectation.indexOf(u'=');
        const QString want = expectation.mid(equals + 1);
        if (want.isEmpty())
            QVERIFY2(!pick(body, expectation.left(equals)).isEmpty(), qPrintable(expectation));
        else
            QCOMPARE(pick(body, expectation.left(equals)), want);
    }
}

void TestRestApi::contentRange_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<QByteArray>("range");

    QTest::newRow("first rows") << u"/rest/v1/orders?limit=2&order=order_number"_s << QByteArray()
                                << QByteArray("0-1/*");
    QTest::newRow("with offset and total")
        << u"/rest/v1/orders?offset=1&limit=1"_s << QByteArray("count=exact") << QByteArray("1-1/3");
    QTest::newRow("nothing") << u"/rest/v1/orders?order_number=eq.99"_s << QByteArray("count=exact")
                             << QByteArray("*/0");
}

void TestRestApi::contentRange()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, prefer);
    QFETCH(QByteArray, range);
    const TestReply reply = get(path, m_owner, {{"Prefer", prefer}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-range"), range);
}

void TestRestApi::singleObject_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("details");

    QTest::newRow("one row") << u"/rest/v1/tables?table_number=eq.1"_s << 200 << QString();
    QTest::newRow("no row") << u"/rest/v1/tables?table_number=eq.42"_s << 406 << u"The result contains 0 rows"_s;
    QTest::newRow("many rows") << u"/rest/v1/orders"_s << 406 << u"The result contains 3 rows"_s;
    QTest::newRow("another restaurant's row")
        << u"/rest/v1/tables?id=eq.%1"_s.arg(m_b.table1) << 406 << u"The result contains 0 rows"_s;
}

void TestRestApi::singleObject()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, details);

    const TestReply reply = get(path, m_owner, {{"Accept", "application/vnd.pgrst.object+json"}});
    QCOMPARE(reply.status, status);
    const QJsonObject body = reply.json().object();
    if (status == 200) {
        QCOMPARE(body.value(u"table_number"_s).toInt(), 1);
        return;
    }
    const QJsonObject expected{{u"code"_s, u"PGRST116"_s}, {u"details"_s, details}, {u"hint"_s, QJsonValue::Null},
        {u"message"_s, u"Cannot coerce the result to a single JSON object"_s}};
    QCOMPARE(body, expected);
}

void TestRestApi::writes()
{
    const QByteArray object = "application/vnd.pgrst.object+json";
    const QList<QPair<QByteArray, QByteArray>> representation{{"Prefer", "return=representation"}};

    // Insert one, read back as an object.
    TestReply reply = sendRequest(*m_server, "POST", u"/rest/v1/categories?select=*"_s,
        R"({"restaurant_id":")" + m_a.restaurant.toUtf8() + R"(","name":"Dolci","sort_order":5})", m_owner,
        {{"Prefer", "return=representation"}, {"Accept", object}});
    QCOMPARE(reply.status, 201);
    const QString category = reply.json().object().value(u"id"_s).toString();
    QCOMPARE(reply.json().object().value(u"name"_s).toString(), u"Dolci"_s);
    QCOMPARE(reply.json().object().value(u"active"_s).toBool(), true);
    QCOMPARE(m_fixture->value(u"SELECT name FROM categories WHERE id = ?"_s, {category}).toString(), u"Dolci"_s);

    // Insert many with return=minimal and a columns list.
    reply = sendRequest(*m_server, "POST",
        u"/rest/v1/tables?columns=%1"_s.arg(encoded(u"\"restaurant_id\",\"table_number\""_s)),
        R"([{"restaurant_id":")" + m_a.restaurant.toUtf8()
            + R"(","table_number":7},)"
              R"({"restaurant_id":")"
            + m_a.restaurant.toUtf8() + R"(","table_number":8}])",
        m_owner, {{"Prefer", "return=minimal"}});
    QCOMPARE(reply.status, 201);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(m_fixture
                 ->value(u"SELECT count(*) FROM tables WHERE restaurant_id = ? AND table_number IN (7, 8)"_s,
                     {m_a.restaurant})
                 .toInt(),
        2);

    // Update with representation, then without.
    reply = sendRequest(*m_server, "PATCH", u"/rest/v1/menu_items?id=eq.%1"_s.arg(m_a.otherItem),
        R"({"available":false,"preparation_time":null,"price":9.5})", m_owner, representation);
    QCOMPARE(reply.status, 200);
    QCOMPARE(pick(reply.json().array(), u"0/available"_s), u"false"_s);
    QCOMPARE(pick(reply.json().array(), u"0/price"_s), u"9.5"_s);
    QCOMPARE(m_fixture->value(u"SELECT available FROM menu_items WHERE id = ?"_s, {m_a.otherItem}).toInt(), 0);
    reply = sendRequest(
        *m_server, "PATCH", u"/rest/v1/categories?id=eq.%1"_s.arg(category), R"({"name":"Dessert"})", m_owner);
    QCOMPARE(reply.status, 204);
    QCOMPARE(m_fixture->value(u"SELECT name FROM categories WHERE id = ?"_s, {category}).toString(), u"Dessert"_s);

    // Written timestamps are stored in the canonical UTC form.
    reply = sendRequest(*m_server, "PATCH", u"/rest/v1/devices?id=eq.%1"_s.arg(m_a.device),
        R"({"revoked_at":"2024-05-01T12:00:00+02:00"})", m_owner, representation);
    QCOMPARE(reply.status, 200);
    QCOMPARE(m_fixture->value(u"SELECT revoked_at FROM devices WHERE id = ?"_s, {m_a.device}).toString(),
        u"2024-05-01T10:00:00.000Z"_s);

    // An order event is recorded as the caller's, whatever the body claims.
    reply = sendRequest(*m_server, "POST", u"/rest/v1/order_events"_s,
        R"({"restaurant_id":")" + m_a.restaurant.toUtf8() + R"(","order_id":")" + m_a.order.toUtf8()
            + R"(","event_type":"note","metadata":{"text":"late"},"created_by":")" + m_b.owner.toUtf8() + R"("})",
        m_owner, representation);
    QCOMPARE(reply.status, 201);
    QCOMPARE(pick(reply.json().array(), u"0/created_by"_s), m_a.owner);
    QCOMPARE(pick(reply.json().array(), u"0/metadata/text"_s), u"late"_s);

    // Delete with representation, then without.
    reply = sendRequest(
        *m_server, "DELETE", u"/rest/v1/categories?id=eq.%1"_s.arg(category), {}, m_owner, representation);
    QCOMPARE(reply.status, 200);
    QCOMPARE(pick(reply.json().array(), u"0/name"_s), u"Dessert"_s);
    QCOMPARE(m_fixture->value(u"SELECT count(*) FROM categories WHERE id = ?"_s, {category}).toInt(), 0);
    reply = sendRequest(*m_server, "DELETE", u"/rest/v1/tables?table_number=in.(7,8)"_s, {}, m_owner);
    QCOMPARE(reply.status, 204);
    QCOMPARE(m_fixture->value(u"SELECT count(*) FROM tables WHERE table_number IN (7, 8)"_s).toInt(), 0);
}

void TestRestApi::constraintErrors_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QByteArray a = m_a.restaurant.toUtf8();
    QTest::newRow("duplicate table number")
        << QByteArray("POST") << u"tables"_s << R"({"restaurant_id":")" + a + R"(","table_number":1})" << 409
        << u"23505"_s;
    QTest::newRow("table renumbered onto another") << QByteArray("PATCH") << u"tables?id=eq.%1"_s.arg(m_a.table2)
                                                   << QByteArray(R"({"table_number":1})") << 409 << u"23505"_s;
    QTest::newRow("unknown category") << QByteArray("POST") << u"menu_items"_s
                                      << R"({"restaurant_id":")" + a
            + R"(","category_id":"00000000-0000-4000-8000-000000000000","name":"x"})"
                                      << 409 << u"23503"_s;
    QTest::newRow("category still holding dishes")
        << QByteArray("DELETE") << u"categories?id=eq.%1"_s.arg(m_a.category) << QByteArray() << 409 << u"23503"_s;
    QTest::newRow("table with orders") << QByteArray("DELETE") << u"tables?id=eq.%1"_s.arg(m_a.table2) << QByteArray()
                                       << 409 << u"23503"_s;
    QTest::newRow("missing required column")
        << QByteArray("POST") << u"tables"_s << R"({"restaurant_id":")" + a + R"("})" << 400 << u"23502"_s;
}

// Both engines answer a constraint alike, by its SQLSTATE, and keep their own words
// (constraint, columns, values written) out of the reply.
void TestRestApi::constraintErrors()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const TestReply reply = sendRequest(*m_server, method, u"/rest/v1/"_s + path, body, m_owner);
    QCOMPARE(reply.status, status);
    const QJsonObject error = reply.json().object();
    QCOMPARE(error.value(u"code"_s).toString(), code);
    const QString message = error.value(u"message"_s).toString();
    QVERIFY2(!message.isEmpty(), qPrintable(reply.body));
    for (const QString &raw : {u"Key ("_s, u"constraint failed"_s, u"DETAIL"_s, u"table_number"_s, u"tables."_s,
             u"category_id"_s, u"_fkey"_s, u"_key"_s})
        QVERIFY2(!reply.body.contains(raw.toUtf8()), qPrintable(reply.body));
    QVERIFY(error.value(u"details"_s).isNull());
}

void TestRestApi::hostileInput_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString drop = encoded(u"x'); DROP TABLE orders;--"_s);
    const QByteArray a = m_a.restaurant.toUtf8();
    QTest::newRow("malformed json") << QByteArray("POST") << u"/rest/v1/tables"_s << QByteArray("{\"table_number\": 3")
                                    << 400 << u"PGRST102"_s;
    QTest::newRow("json scalar body") << QByteArray("POST") << u"/rest/v1/tables"_s << QByteArray("42") << 400
                                      << u"PGRST102"_s;
    QTest::newRow("text for an integer") << QByteArray("POST") << u"/rest/v1/tables"_s
                                         << R"({"restaurant_id":")" + a + R"(","table_number":"three"})" << 400
                                         << u"22P02"_s;
    QTest::newRow("object for a boolean") << QByteArray("PATCH") << u"/rest/v1/tables?table_number=eq.1"_s
                                          << QByteArray(R"({"active":{"x":1}})") << 400 << u"22P02"_s;
    QTest::newRow("bad uuid filter") << QByteArray("GET") << u"/rest/v1/orders?id=eq.not-a-uuid"_s << QByteArray()
                                     << 400 << u"22P02"_s;
    QTest::newRow("bad timestamp filter")
        << QByteArray("GET") << u"/rest/v1/orders?created_at=gte.yesterday"_s << QByteArray() << 400 << u"22P02"_s;
    QTest::newRow("bad number filter") << QByteArray("GET") << u"/rest/v1/orders?order_number=eq.1x"_s << QByteArray()
                                       << 400 << u"22P02"_s;
    QTest::newRow("unknown table") << QByteArray("GET") << u"/rest/v1/no_such_table"_s << QByteArray() << 404
                                   << u"PGRST205"_s;
    QTest::newRow("private table") << QByteArray("GET") << u"/rest/v1/users"_s << QByteArray() << 404 << u"PGRST205"_s;
    QTest::newRow("private table write") << QByteArray("DELETE") << u"/rest/v1/refresh_tokens"_s << QByteArray() << 404
                                         << u"PGRST205"_s;
    QTest::newRow("unknown column in select")
        << QByteArray("GET") << u"/rest/v1/orders?select=id,nope"_s << QByteArray() << 400 << u"42703"_s;
    QTest::newRow("unknown column in filter")
        << QByteArray("GET") << u"/rest/v1/orders?nope=eq.1"_s << QByteArray() << 400 << u"42703"_s;
    QTest::newRow("unknown column in order")
        << QByteArray("GET") << u"/rest/v1/orders?order=nope.desc"_s << QByteArray() << 400 << u"42703"_s;
    QTest::newRow("unknown column in body") << QByteArray("PATCH") << u"/rest/v1/tables?table_number=eq.1"_s
                                            << QByteArray(R"({"nope":1})") << 400 << u"PGRST204"_s;
    QTest::newRow("unknown relationship")
        << QByteArray("GET") << u"/rest/v1/orders?select=*,nope(*)"_s << QByteArray() << 400 << u"PGRST200"_s;
    QTest::newRow("relationship to a private table")
        << QByteArray("GET") << u"/rest/v1/orders?select=*,users(*)"_s << QByteArray() << 400 << u"PGRST200"_s;
    QTest::newRow("sql in a filter value")
        << QByteArray("GET") << u"/rest/v1/orders?status=eq."_s + drop << QByteArray() << 200 << QString();
    QTest::newRow("sql in an in list") << QByteArray("DELETE")
                                       << u"/rest/v1/tables?id=in."_s + encoded(u"(\"x'); DROP TABLE orders;--\")"_s)
                                       << QByteArray() << 400 << u"22P02"_s;
    QTest::newRow("sql in a column name")
        << QByteArray("GET") << u"/rest/v1/orders?select="_s + drop << QByteArray() << 400 << u"PGRST100"_s;
    QTest::newRow("sql in a filter column") << QByteArray("PATCH") << u"/rest/v1/tables?"_s + drop + u"=eq.1"_s
                                            << QByteArray(R"({"capacity":1})") << 400 << u"PGRST100"_s;
    QTest::newRow("sql in an order") << QByteArray("GET") << u"/rest/v1/orders?order="_s + drop << QByteArray() << 400
                                     << u"PGRST100"_s;
    QTest::newRow("sql in a body key") << QByteArray("POST") << u"/rest/v1/tables"_s
                                       << QByteArray(R"({"x'); DROP TABLE orders;--":1})") << 400 << u"PGRST204"_s;
    QTest::newRow("unbalanced in list") << QByteArray("GET") << u"/rest/v1/orders?status=in.(a,b"_s << QByteArray()
                                        << 400 << u"PGRST100"_s;
    QTest::newRow("unbalanced select") << QByteArray("GET") << u"/rest/v1/orders?select=*,tables(id"_s << QByteArray()
                                       << 400 << u"PGRST100"_s;
    QTest::newRow("unknown operator") << QByteArray("GET") << u"/rest/v1/orders?status=matches.x"_s << QByteArray()
                                      << 400 << u"PGRST100"_s;
    QTest::newRow("absurd limit") << QByteArray("GET") << u"/rest/v1/orders?limit=99999999999999999999999"_s
                                  << QByteArray() << 400 << u"PGRST100"_s;
    QTest::newRow("negative limit") << QByteArray("GET") << u"/rest/v1/orders?limit=-1"_s << QByteArray() << 400
                                    << u"PGRST100"_s;
    QString nested = u"*"_s;
    for (int i = 0; i < 40; ++i)
        nested = u"orders(tables(%1))"_s.arg(nested);
    QTest::newRow("huge nesting") << QByteArray("GET") << u"/rest/v1/tables?select="_s + nested << QByteArray() << 400
                                  << u"PGRST100"_s;
    QTest::newRow("embedded filter on nothing embedded")
        << QByteArray("GET") << u"/rest/v1/orders?tables.id=eq.1"_s << QByteArray() << 400 << u"PGRST108"_s;
    QTest::newRow("unsupported method") << QByteArray("PUT") << u"/rest/v1/tables"_s << QByteArray("{}") << 405
                                        << u"PGRST117"_s;
}

void TestRestApi::hostileInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);

    const QStringList tables{u"orders"_s, u"tables"_s, u"menu_items"_s, u"categories"_s};
    QList<QStringList> before;
    for (const QString &table : tables)
        before.append(m_fixture->snapshot(table));

    const TestReply reply = sendRequest(*m_server, method, path, body, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.json().array().size(), 0);
    } else {
        const QJsonObject error = reply.json().object();
        QCOMPARE(error.value(u"code"_s).toString(), code);
        for (const QString &key : {u"message"_s, u"details"_s, u"hint"_s})
            QVERIFY2(error.contains(key), qPrintable(key));
    }

    for (qsizetype i = 0; i < tables.size(); ++i)
        QCOMPARE(m_fixture->snapshot(tables[i]), before[i]);
    QCOMPARE(get(u"/rest/v1/orders?select=id"_s, m_owner).json().array().size(), 3);
}

QTEST_GUILESS_MAIN(TestRestApi)
#include "tst_rest_api.moc"

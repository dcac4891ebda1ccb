#include "rest_fixture.h"
#include "server_process.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString nearInt64Max = u"9223372036854775807"_s;

// "(0,0,…)" with `count` elements.
QString zeros(int count)
{
    QString list(count * 2 + 1, u'0');
    list[0] = u'(';
    for (int i = 2; i < list.size(); i += 2)
        list[i] = u',';
    list.back() = u')';
    return list;
}

QString errorCode(const TestReply &reply)
{
    return reply.json().object().value(u"code"_s).toString();
}

QString functionErrorCode(const TestReply &reply)
{
    return reply.json().object().value(u"error"_s).toObject().value(u"code"_s).toString();
}

} // namespace

// The data API against requests meant to crash, stall or cross restaurants: each is
// refused with a clear error or answered within bounds, and the server keeps serving.
class TestHostileRest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hugeCounts_data();
    void hugeCounts();
    void longInListLeavesOthersServed();
    void inLists_data();
    void inLists();
    void filterCount_data();
    void filterCount();
    void foreignReferences_data();
    void foreignReferences();
    void restrictedDeleteIs409();
    void deviceRevocation_data();
    void deviceRevocation();
    void databaseFilesAreOwnerOnly();
    void loneSurrogate_data();
    void loneSurrogate();
    void embedCycles_data();
    void embedCycles();
    void hugeReplyIsRefused();
    void bulkRowsAreCapped();
    void bulkInsertIsAllOrNothing_data();
    void bulkInsertIsAllOrNothing();
    void bulkWriteLetsOthersThrough_data();
    void bulkWriteLetsOthersThrough();
    void answersAsIfOtherRestaurantsWereEmpty_data();
    void answersAsIfOtherRestaurantsWereEmpty();

private:
    void verifyStillServing();

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<RestFixture> m_fixture;
    SeededRestaurant m_a;
    SeededRestaurant m_b;
    QByteArray m_owner; // owner of A
    QString m_both; // owner of A and of B
    QString m_waiter; // member of A without permissions
};

void TestHostileRest::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    QVERIFY(m_server->isRunning());
    m_fixture = std::make_unique<RestFixture>(*m_server);
    m_a = m_fixture->seedRestaurant(u"Trattoria A"_s, u"a@example.com"_s);
    m_b = m_fixture->seedRestaurant(u"Osteria B"_s, u"b@example.com"_s);
    m_owner = m_fixture->token(m_a.owner);
    m_both = m_fixture->addUser(u"both@example.com"_s);
    m_fixture->addMember(m_a.restaurant, m_both, u"owner"_s);
    m_fixture->addMember(m_b.restaurant, m_both, u"owner"_s);
    m_waiter = m_fixture->addUser(u"waiter@example.com"_s);
    m_fixture->addMember(m_a.restaurant, m_waiter, u"dining_room"_s);
}

void TestHostileRest::verifyStillServing()
{
    const TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/tables?select=table_number"_s, {}, m_owner);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().array().size(), 2);
}

void TestHostileRest::hugeCounts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("children"); // order_items of A's one order, when answered

    const QString embed = u"select=id,order_items(id)&"_s;
    QTest::newRow("embedded offset and limit near 2^63")
        << embed + u"order_items.offset=%1&order_items.limit=%1"_s.arg(nearInt64Max) << 400 << -1;
    QTest::newRow("embedded offset near 2^63") << embed + u"order_items.offset="_s + nearInt64Max << 400 << -1;
    QTest::newRow("embedded limit near 2^63") << embed + u"order_items.limit="_s + nearInt64Max << 400 << -1;
    QTest::newRow("offset near 2^63") << u"offset="_s + nearInt64Max << 400 << -1;
    QTest::newRow("limit near 2^63") << u"limit="_s + nearInt64Max << 400 << -1;
    QTest::newRow("offset and limit at the largest count")
        << embed + u"order_items.offset=1099511627776&order_items.limit=1099511627776"_s << 200 << 0;
    QTest::newRow("embedded limit at the largest count")
        << embed + u"order_items.limit=1099511627776&limit=1099511627776"_s << 200 << 1;
    QTest::newRow("one past the largest count") << u"offset=1099511627777"_s << 400 << -1;
}

void TestHostileRest::hugeCounts()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(int, children);

    const TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/orders?"_s + query, {}, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.json().array().size(), 1);
        QCOMPARE(reply.json().array().first().toObject().value(u"order_items"_s).toArray().size(), children);
    } else {
        QCOMPARE(errorCode(reply), u"PGRST100"_s);
    }
    verifyStillServing();
}

void TestHostileRest::longInListLeavesOthersServed()
{
    // Sent together, without a token: the long list must not hold up the other.
    QNetworkAccessManager manager;
    const auto start = [&](const QString &pathAndQuery, const QByteArray &token) {
        QNetworkRequest request(QUrl(m_server->baseUrl() + pathAndQuery));
        request.setRawHeader("apikey", m_server->publishableKey().toUtf8());
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        return manager.get(request);
    };
    QNetworkReply *hostile = start(u"/rest/v1/orders?status=in."_s + zeros(40000), {});
    QNetworkReply *ordinary = start(u"/rest/v1/tables?select=table_number&order=table_number"_s, m_owner);
    QEventLoop loop;
    int finished = 0;
    for (QNetworkReply *reply : {hostile, ordinary}) {
        connect(reply, &QNetworkReply::finished, &loop, [&] {
            if (++finished == 2)
                loop.quit();
        });
    }
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(finished, 2);

    // Refused, here or by the transport's bound on the URL.
    const int hostileStatus = hostile->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QVERIFY2(hostileStatus == 400 || hostileStatus == 414, QByteArray::number(hostileStatus));
    if (hostileStatus == 400)
        QCOMPARE(QJsonDocument::fromJson(hostile->readAll()).object().value(u"code"_s).toString(), u"PGRST100"_s);
    QCOMPARE(ordinary->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(ordinary->readAll()).toJson(QJsonDocument::Compact),
        QByteArray(R"([{"table_number":1},{"table_number":2}])"));
    hostile->deleteLater();
    ordinary->deleteLater();
    verifyStillServing();
}

void TestHostileRest::inLists_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rows");

    QStringList numbers;
    for (int i = 1; i <= 1000; ++i)
        numbers.append(QString::number(i));
    QStringList ids;
    for (int i = 1; i < 1000; ++i)
        ids.append(newId());
    ids.append(m_a.table1.toUpper());

    QTest::newRow("numbers at the longest list")
        << u"tables?table_number=in.(%1)"_s.arg(numbers.join(u',')) << 200 << 2;
    QTest::newRow("one past the longest list")
        << u"tables?table_number=in.(%1,0)"_s.arg(numbers.join(u',')) << 400 << -1;
    QTest::newRow("ids at the longest list") << u"tables?id=in.(%1)"_s.arg(ids.join(u',')) << 200 << 1;
    QTest::newRow("negated") << u"tables?table_number=not.in.(1,5)"_s << 200 << 1;
    QTest::newRow("quoted text with commas and quotes")
        << u"orders?status=in.(\"a,b\",\"c\\\"d\",SUBMITTED)"_s << 200 << 1;
    QTest::newRow("booleans") << u"menu_items?available=in.(false)"_s << 200 << 0;
    QTest::newRow("empty list") << u"tables?table_number=in.()"_s << 200 << 0;
    QTest::newRow("a bad element refuses the whole list") << u"tables?id=in.(%1,nope)"_s.arg(m_a.table1) << 400 << -1;
}

void TestHostileRest::inLists()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(int, rows);

    const TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/"_s + query, {}, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.json().array().size(), rows);
    else
        QVERIFY(!errorCode(reply).isEmpty());
}

void TestHostileRest::filterCount_data()
{
    QTest::addColumn<QString>("prefix"); // "" or an embedded level
    QTest::addColumn<int>("filters");
    QTest::addColumn<int>("status");

    QTest::newRow("100 filters") << QString() << 100 << 200;
    QTest::newRow("101 filters") << QString() << 101 << 400;
    QTest::newRow("101 filters on an embedding") << u"orders."_s << 101 << 400;
    QTest::newRow("1,000 filters") << QString() << 1000 << 400;
    QTest::newRow("1,000 filters on an embedding") << u"orders."_s << 1000 << 400;
}

void TestHostileRest::filterCount()
{
    QFETCH(QString, prefix);
    QFETCH(int, filters);
    QFETCH(int, status);

    QStringList query{u"select=id,orders(id)"_s};
    for (int i = 0; i < filters; ++i)
        query.append(prefix + u"id=neq.%1"_s.arg(newId()));
    const TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/tables?"_s + query.join(u'&'), {}, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.json().array().size(), 2);
    else
        QCOMPARE(errorCode(reply), u"PGRST100"_s);
    verifyStillServing();
}

void TestHostileRest::foreignReferences_data()
{
    QTest::addColumn<QString>("who"); // "owner" of A, or "both" (owner of A and of B)
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // "%1" is the referenced id
    QTest::addColumn<QString>("foreign"); // a row of B
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QByteArray a = m_a.restaurant.toUtf8();
    const auto rest = [&](const char *name, const QString &who, const QByteArray &method, const QString &path,
                          const QByteArray &body, const QString &foreign, int status, const QString &code) {
        QTest::newRow(name) << who << method << path << body << foreign << status << code;
    };
    const QByteArray post("POST");
    const QByteArray patch("PATCH");
    rest("dish in B's category", u"owner"_s, post, u"/rest/v1/menu_items"_s,
        R"({"restaurant_id":")" + a + R"(","category_id":"%1","name":"x"})", m_b.category, 409, u"23503"_s);
    rest("dish in B's category, by an owner of both", u"both"_s, post, u"/rest/v1/menu_items"_s,
        R"({"restaurant_id":")" + a + R"(","category_id":"%1","name":"x"})", m_b.category, 409, u"23503"_s);
    rest("dish moved to B's category", u"both"_s, patch, u"/rest/v1/menu_items?id=eq.%1"_s.arg(m_a.item),
        R"({"category_id":"%1"})", m_b.category, 409, u"23503"_s);
    rest("B's ingredient on A's dish", u"owner"_s, post, u"/rest/v1/menu_item_ingredients"_s,
        R"({"menu_item_id":")" + m_a.otherItem.toUtf8() + R"(","ingredient_id":"%1"})", m_b.spareIngredient, 409,
        u"23503"_s);
    rest("dish's ingredient switched to B's", u"both"_s, patch,
        u"/rest/v1/menu_item_ingredients?id=eq.%1"_s.arg(m_a.itemIngredient), R"({"ingredient_id":"%1"})",
        m_b.spareIngredient, 409, u"23503"_s);
    rest("event on B's order", u"both"_s, post, u"/rest/v1/order_events"_s,
        R"({"restaurant_id":")" + a + R"(","order_id":"%1","event_type":"x"})", m_b.order, 409, u"23503"_s);
    rest("variant of B's dish", u"owner"_s, post, u"/rest/v1/menu_item_variants"_s,
        R"({"menu_item_id":"%1","name":"x"})", m_b.item, 403, u"42501"_s);
    rest("option of B's variant", u"owner"_s, post, u"/rest/v1/variant_options"_s, R"({"variant_id":"%1","name":"x"})",
        m_b.variant, 403, u"42501"_s);

    const QByteArray order = R"({"restaurant_id":")" + a + R"(","idempotency_key":")" + newId().toUtf8()
        + R"(","table_id":"%1","items":[{"menu_item_id":")" + m_a.item.toUtf8() + R"(","quantity":1}]})";
    rest("order at B's table", u"both"_s, post, u"/functions/v1/create-order"_s, order, m_b.table1, 404,
        u"TABLE_NOT_FOUND"_s);
    rest("order of B's dish", u"both"_s, post, u"/functions/v1/create-order"_s,
        R"({"restaurant_id":")" + a + R"(","idempotency_key":")" + newId().toUtf8() + R"(","table_id":")"
            + m_a.table1.toUtf8() + R"(","items":[{"menu_item_id":"%1","quantity":1}]})",
        m_b.item, 409, u"MENU_ITEM_UNAVAILABLE"_s);
    rest("B's order cancelled", u"both"_s, post, u"/functions/v1/cancel-order"_s,
        R"({"restaurant_id":")" + a + R"(","order_id":"%1"})", m_b.order, 404, u"ORDER_NOT_FOUND"_s);
    rest("voice order at B's table", u"both"_s, post, u"/functions/v1/parse-voice-order"_s,
        R"({"restaurant_id":")" + a + R"(","transcription":"una carbonara","table_id":"%1"})", m_b.table1, 404,
        u"TABLE_NOT_FOUND"_s);
}

void TestHostileRest::foreignReferences()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, foreign);
    QFETCH(int, status);
    QFETCH(QString, code);

    const QStringList tables{u"menu_items"_s, u"menu_item_ingredients"_s, u"menu_item_variants"_s, u"variant_options"_s,
        u"orders"_s, u"order_items"_s, u"order_events"_s, u"voice_transcriptions"_s};
    QList<QStringList> before;
    for (const QString &table : tables)
        before.append(m_fixture->snapshot(table));

    const QByteArray token = m_fixture->token(who == u"both" ? m_both : m_a.owner);
    const auto send = [&](const QString &id) {
        TestReply reply = sendRequest(*m_server, method, path, QString::fromUtf8(body).arg(id).toUtf8(), token);
        reply.body.replace(id.toUtf8(), "<id>");
        return reply;
    };
    const TestReply elsewhere = send(foreign);
    QCOMPARE(elsewhere.status, status);
    QCOMPARE(path.startsWith(u"/functions/"_s) ? functionErrorCode(elsewhere) : errorCode(elsewhere), code);
    // Nothing tells another restaurant's row from one that does not exist.
    const TestReply nowhere = send(newId());
    QCOMPARE(nowhere.status, elsewhere.status);
    QCOMPARE(nowhere.body, elsewhere.body);

    for (qsizetype i = 0; i < tables.size(); ++i)
        QCOMPARE(m_fixture->snapshot(tables[i]), before[i]);
}

void TestHostileRest::restrictedDeleteIs409()
{
    const QString category = m_fixture->addCategory(m_a.restaurant, u"Secondi"_s);
    m_fixture->addMenuItem(m_a.restaurant, category, u"Saltimbocca"_s);
    const TestReply reply
        = sendRequest(*m_server, "DELETE", u"/rest/v1/categories?id=eq.%1"_s.arg(category), {}, m_owner);
    QCOMPARE(reply.status, 409);
    QCOMPARE(errorCode(reply), u"23503"_s);
    QCOMPARE(m_fixture->value(u"SELECT count(*) FROM categories WHERE id = ?"_s, {category}).toInt(), 1);
}

void TestHostileRest::deviceRevocation_data()
{
    QTest::addColumn<QString>("who"); // "waiter" (the device's user) or "owner"
    QTest::addColumn<QString>("revokedAt"); // before the request; empty: live
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after");

    const QString earlier = u"2024-01-01T00:00:00.000Z"_s;
    const QString later = u"2024-06-01T00:00:00.000Z"_s;
    const QByteArray revoke = R"({"revoked_at":")" + later.toUtf8() + R"("})";
    const QByteArray clear = R"({"revoked_at":null})";
    QTest::newRow("user revokes their device") << u"waiter"_s << QString() << revoke << 204 << later;
    QTest::newRow("user may not un-revoke") << u"waiter"_s << earlier << clear << 204 << earlier;
    QTest::newRow("user may not move the revocation") << u"waiter"_s << earlier << revoke << 204 << earlier;
    QTest::newRow("user may not clear a live device") << u"waiter"_s << QString() << clear << 403 << QString();
    QTest::newRow("owner un-revokes") << u"owner"_s << earlier << clear << 204 << QString();
    QTest::newRow("owner revokes") << u"owner"_s << QString() << revoke << 204 << later;
}

void TestHostileRest::deviceRevocation()
{
    QFETCH(QString, who);
    QFETCH(QString, revokedAt);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, after);

    QVariantHash device{{u"restaurant_id"_s, m_a.restaurant}, {u"user_id"_s, m_waiter}, {u"device_name"_s, u"PC"_s}};
    if (!revokedAt.isEmpty())
        device.insert(u"revoked_at"_s, revokedAt);
    const QString id = m_fixture->insert(u"devices"_s, device);
    const QByteArray token = m_fixture->token(who == u"owner" ? m_a.owner : m_waiter);
    const TestReply reply = sendRequest(*m_server, "PATCH", u"/rest/v1/devices?id=eq.%1"_s.arg(id), body, token);
    QCOMPARE(reply.status, status);
    QCOMPARE(m_fixture->value(u"SELECT revoked_at FROM devices WHERE id = ?"_s, {id}).toString(), after);
}

void TestHostileRest::databaseFilesAreOwnerOnly()
{
    if (!m_server->databaseUrl().isEmpty())
        QSKIP("the database is a PostgreSQL server, not files of ours");
    const QString database = m_server->dataDir() + u"/orvenna.sqlite"_s;
    const QStringList files{database, database + u"-wal"_s, database + u"-shm"_s};
    const auto verifyOwnerOnly = [&] {
        for (const QString &file : files) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    };
    verifyOwnerOnly();

    // Files an older start left readable are narrowed on the next start.
    for (const QString &file : files)
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QVERIFY(m_server->killAndRestart());
    verifyOwnerOnly();
    verifyStillServing();
}

void TestHostileRest::loneSurrogate_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("id"); // the category a 201 keeps
    QTest::addColumn<QString>("stored"); // its name

    const QByteArray a = m_a.restaurant.toUtf8();
    const auto category = [&](const char *name, const QByteArray &text, int status, const QString &stored) {
        const QString id = newId();
        QTest::newRow(name) << u"/rest/v1/categories"_s
                            << R"({"id":")" + id.toUtf8() + R"(","restaurant_id":")" + a + R"(","name":")" + text
                + R"("})" << status
                            << id << stored;
    };
    category("lone high surrogate", R"(\ud800)", 400, {});
    category("lone low surrogate", R"(x\uDC00)", 400, {});
    category("high surrogate before a letter", R"(\ud800\u0041)", 400, {});
    category("high surrogate at the end", R"(pasta \ud83c)", 400, {});
    category("a surrogate as raw bytes", "\xed\xa0\x80", 400, {});
    category("a pair", R"(\ud83c\udf5d)", 201, u"🍝"_s);
    category("an escaped backslash before u", R"(\\ud800)", 201, u"\\ud800"_s);
    QTest::newRow("function body") << u"/functions/v1/create-invitation"_s
                                   << R"({"restaurant_id":")" + a + R"(","role":"kitchen\udfff"})" << 400 << QString()
                                   << QString();
    QTest::newRow("auth body") << u"/auth/v1/user"_s << QByteArray(R"({"data":{"full_name":"Mario \udc00"}})") << 400
                               << QString() << QString();
}

void TestHostileRest::loneSurrogate()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, id);
    QFETCH(QString, stored);

    const bool auth = path.startsWith(u"/auth/"_s);
    const TestReply reply = sendRequest(*m_server, auth ? "PUT" : "POST", path, body, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 201)
        QCOMPARE(m_fixture->value(u"SELECT name FROM categories WHERE id = ?"_s, {id}).toString(), stored);
    else if (auth)
        QCOMPARE(reply.header("x-sb-error-code"), QByteArray("bad_json"));
    else if (path.startsWith(u"/functions/"_s))
        QCOMPARE(functionErrorCode(reply), u"VALIDATION_ERROR"_s);
    else
        QCOMPARE(errorCode(reply), u"PGRST102"_s);
}

void TestHostileRest::embedCycles_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("status");
    QTest::newRow("a table inside itself") << u"*,restaurants(*,tables(*))"_s << 400;
    QTest::newRow("deeper round") << u"id,restaurants(id,categories(id,restaurants(id)))"_s << 400;
    QTest::newRow("the table's parent once") << u"*,restaurants(name)"_s << 200;
}

void TestHostileRest::embedCycles()
{
    QFETCH(QString, select);
    QFETCH(int, status);
    const TestReply reply = sendRequest(*m_server, "GET", u"/rest/v1/tables?select="_s + select, {}, m_owner);
    QCOMPARE(reply.status, status);
    if (status == 400) {
        QCOMPARE(errorCode(reply), u"PGRST100"_s);
        QVERIFY2(reply.json().object().value(u"details"_s).toString().contains(u"embedded inside itself"_s),
            reply.body.constData());
    }
}

void TestHostileRest::hugeReplyIsRefused()
{
    // A restaurant of its own: the other tests read A's and B's menus.
    const SeededRestaurant big = m_fixture->seedRestaurant(u"Grande"_s, uniqueEmail());
    const QString name(4 * 1024 * 1024, u'x');
    for (int i = 0; i < 9; ++i)
        m_fixture->addCategory(big.restaurant, name + QString::number(i));
    const QByteArray owner = m_fixture->token(big.owner);

    const TestReply whole = sendRequest(*m_server, "GET", u"/rest/v1/categories?select=name"_s, {}, owner);
    QCOMPARE(whole.status, 400);
    QVERIFY2(whole.json().object().value(u"message"_s).toString().contains(u"too large"_s), whole.body.left(300));
    // The same rows a page at a time are served.
    const TestReply page = sendRequest(*m_server, "GET", u"/rest/v1/categories?select=name&limit=4"_s, {}, owner);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.json().array().size(), 4);
}

void TestHostileRest::bulkRowsAreCapped()
{
    const auto rows = [&](int count) {
        QJsonArray out;
        for (int i = 0; i < count; ++i)
            out.append(QJsonObject{{u"restaurant_id"_s, m_b.restaurant}, {u"name"_s, u"Extra %1"_s.arg(i)}});
        return QJsonDocument(out).toJson(QJsonDocument::Compact);
    };
    const TestReply tooMany = sendRequest(*m_server, "POST", u"/rest/v1/ingredients"_s, rows(1001), m_owner);
    QCOMPARE(tooMany.status, 400);
    QVERIFY2(tooMany.json().object().value(u"details"_s).toString().contains(u"1000"_s), tooMany.body.constData());
}

void TestHostileRest::bulkInsertIsAllOrNothing_data()
{
    QTest::addColumn<QString>("lastRow"); // the thousandth row's change to the ones before it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code"); // empty: the rows are written

    QTest::newRow("every row right") << QString() << 201 << QString();
    QTest::newRow("last row in another restaurant") << u"restaurant"_s << 403 << u"42501"_s;
    QTest::newRow("last row on another restaurant's category") << u"category"_s << 409 << u"23503"_s;
    QTest::newRow("last row repeats the first row's key") << u"key"_s << 409 << u"23505"_s;
    QTest::newRow("last row names an unknown column") << u"column"_s << 400 << u"PGRST204"_s;
}

void TestHostileRest::bulkInsertIsAllOrNothing()
{
    QFETCH(QString, lastRow);
    QFETCH(int, status);
    QFETCH(QString, code);

    // Rows that set different columns, so the write is made of several statements.
    const QString prefix = QString::fromLatin1(QTest::currentDataTag());
    const QString firstId = newId();
    QJsonArray rows;
    for (int i = 0; i < 1000; ++i) {
        QJsonObject row{{u"restaurant_id"_s, m_a.restaurant}, {u"category_id"_s, m_a.category},
            {u"name"_s, u"%1 %2"_s.arg(prefix).arg(i)}};
        if (i % 3 == 0)
            row.insert(u"price"_s, i);
        if (i == 0)
            row.insert(u"id"_s, firstId);
        rows.append(row);
    }
    QJsonObject last = rows.last().toObject();
    if (lastRow == u"restaurant"_s)
        last.insert(u"restaurant_id"_s, m_b.restaurant);
    else if (lastRow == u"category"_s)
        last.insert(u"category_id"_s, m_b.category);
    else if (lastRow == u"key"_s)
        last.insert(u"id"_s, firstId);
    else if (lastRow == u"column"_s)
        last.insert(u"nope"_s, 1);
    rows.replace(rows.size() - 1, last);

    const TestReply reply = sendRequest(*m_server, "POST", u"/rest/v1/menu_items?select=name,price"_s,
        QJsonDocument(rows).toJson(QJsonDocument::Compact), m_owner, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, status);
    const QVariant stored
        = m_fixture->value(u"SELECT COUNT(*) FROM menu_items WHERE name LIKE ?"_s, {prefix + u" %"_s});
    if (!code.isEmpty()) {
        QCOMPARE(errorCode(reply), code);
        QCOMPARE(stored.toInt(), 0);
        return;
    }
    QCOMPARE(stored.toInt(), 1000);
    // Answered in the order sent, each row with the columns it set and the defaults of the rest.
    const QJsonArray written = reply.json().array();
    QCOMPARE(written.size(), 1000);
    QCOMPARE(written.at(998).toObject().value(u"name"_s).toString(), prefix + u" 998"_s);
    QCOMPARE(written.at(998).toObject().value(u"price"_s).toDouble(), 0.0);
    QCOMPARE(written.at(999).toObject().value(u"price"_s).toDouble(), 999.0);
    m_fixture->value(u"DELETE FROM menu_items WHERE name LIKE ?"_s, {prefix + u" %"_s});
}

void TestHostileRest::bulkWriteLetsOthersThrough_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("an insert of 1,000 rows") << QByteArray("POST") << 1000;
    QTest::newRow("an update of 5,000 rows") << QByteArray("PATCH") << 5000;
    QTest::newRow("a delete of 5,000 rows") << QByteArray("DELETE") << 0;
}

void TestHostileRest::bulkWriteLetsOthersThrough()
{
    QFETCH(QByteArray, method);
    QFETCH(int, rowsAfter);
    QJsonArray rows;
    if (method == "POST") {
        for (int i = 0; i < 1000; ++i) {
            rows.append(QJsonObject{{u"restaurant_id"_s, m_a.restaurant}, {u"category_id"_s, m_a.category},
                {u"name"_s, u"Passo %1"_s.arg(i)}});
        }
    } else { // rows to change or remove
        m_fixture->value(u"INSERT INTO menu_items (restaurant_id, category_id, name) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                         "SELECT ?, ?, 'Passo ' || i FROM n"_s,
            {m_a.restaurant, m_a.category});
    }
    const QByteArray other = m_fixture->token(m_b.owner);
    QNetworkAccessManager manager;
    const auto request = [&](const QString &pathAndQuery, const QByteArray &token) {
        QNetworkRequest out(QUrl(m_server->baseUrl() + pathAndQuery));
        out.setRawHeader("apikey", m_server->publishableKey().toUtf8());
        out.setRawHeader("Authorization", "Bearer " + token);
        out.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return out;
    };
    QStringList finished;
    QEventLoop loop;
    const auto track = [&](QNetworkReply *reply, const QString &name) {
        connect(reply, &QNetworkReply::finished, &loop, [&, name] {
            finished.append(name);
            if (finished.size() == 3)
                loop.quit();
        });
    };
    QNetworkReply *read = nullptr;
    QNetworkReply *write = nullptr;
    const auto sendTheOthers = [&] {
        read = manager.get(request(u"/rest/v1/tables?select=table_number"_s, other));
        track(read, u"read"_s);
        write = manager.post(request(u"/rest/v1/ingredients"_s, other),
            QJsonDocument(QJsonObject{{u"restaurant_id"_s, m_b.restaurant}, {u"name"_s, u"Zafferano"_s}})
                .toJson(QJsonDocument::Compact));
        track(write, u"write"_s);
    };
    QNetworkReply *bulk = nullptr;
    if (method == "POST") {
        bulk = manager.post(
            request(u"/rest/v1/menu_items"_s, m_owner), QJsonDocument(rows).toJson(QJsonDocument::Compact));
        // Sent once the whole bulk is on its way, so that they reach the server while it runs.
        connect(bulk, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
            if (!read && total > 0 && sent >= total)
                sendTheOthers();
        });
    } else if (method == "PATCH") {
        bulk = manager.sendCustomRequest(request(u"/rest/v1/menu_items?name=like.Passo*"_s, m_owner), "PATCH",
            QJsonDocument(QJsonObject{{u"price"_s, 2.5}}).toJson(QJsonDocument::Compact));
        sendTheOthers();
    } else {
        bulk = manager.deleteResource(request(u"/rest/v1/menu_items?name=like.Passo*"_s, m_owner));
        sendTheOthers();
    }
    track(bulk, u"bulk"_s);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(finished.size(), 3);
    // The other restaurant is answered before the bulk write ends, and the bulk write,
    // started over after the other's write, still writes every row once.
    QCOMPARE(finished.last(), u"bulk"_s);
    QCOMPARE(bulk->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100, 2);
    QCOMPARE(read->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(write->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(m_fixture->value(u"SELECT COUNT(*) FROM menu_items WHERE name LIKE 'Passo %'"_s).toInt(), rowsAfter);
    QCOMPARE(m_fixture->value(u"SELECT COUNT(DISTINCT name) FROM menu_items WHERE name LIKE 'Passo %'"_s).toInt(),
        rowsAfter);
    QCOMPARE(m_fixture->value(u"SELECT COUNT(*) FROM ingredients WHERE name = 'Zafferano'"_s).toInt(), 1);
    if (method == "PATCH")
        QCOMPARE(m_fixture->value(u"SELECT COUNT(*) FROM menu_items WHERE price = 2.5"_s).toInt(), rowsAfter);
    m_fixture->value(u"DELETE FROM menu_items WHERE name LIKE 'Passo %'"_s);
    m_fixture->value(u"DELETE FROM ingredients WHERE name = 'Zafferano'"_s);
    for (QNetworkReply *reply : {bulk, read, write})
        reply->deleteLater();
}

void TestHostileRest::answersAsIfOtherRestaurantsWereEmpty_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<QString>("taken"); // path, then the body after a blank, where the other restaurant has rows
    QTest::addColumn<QString>("free"); // the same where it has none
    // Filled in by the test, which owns the restaurants: "{mine}", "{theirs}", "{mine1}" (my
    // table 1, a number they have too) and "{mine3}" (my table 3, a number they lack).
    const QString upsertKey = u"/rest/v1/tables?on_conflict=restaurant_id,table_number "_s;
    QTest::newRow("ignore-duplicates on their key")
        << QByteArray("POST") << u"resolution=ignore-duplicates"_s
        << upsertKey + uR"({"restaurant_id":"{theirs}","table_number":1})"_s
        << upsertKey + uR"({"restaurant_id":"{theirs}","table_number":99})"_s;
    QTest::newRow("merge-duplicates on their key")
        << QByteArray("POST") << u"resolution=merge-duplicates"_s
        << upsertKey + uR"({"restaurant_id":"{theirs}","table_number":2,"capacity":9})"_s
        << upsertKey + uR"({"restaurant_id":"{theirs}","table_number":98,"capacity":9})"_s;
    QTest::newRow("on_conflict on a column their rows share")
        << QByteArray("POST") << u"resolution=merge-duplicates"_s
        << uR"(/rest/v1/tables?on_conflict=capacity {"restaurant_id":"{mine}","table_number":60,"capacity":77})"_s
        << uR"(/rest/v1/tables?on_conflict=capacity {"restaurant_id":"{mine}","table_number":61,"capacity":78})"_s;
    QTest::newRow("moving a row to them")
        << QByteArray("PATCH") << QString() << uR"(/rest/v1/tables?id=eq.{mine1} {"restaurant_id":"{theirs}"})"_s
        << uR"(/rest/v1/tables?id=eq.{mine3} {"restaurant_id":"{theirs}"})"_s;
}

void TestHostileRest::answersAsIfOtherRestaurantsWereEmpty()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, prefer);
    QFETCH(QString, taken);
    QFETCH(QString, free);
    const SeededRestaurant mine = m_fixture->seedRestaurant(u"Mia"_s, uniqueEmail());
    const SeededRestaurant theirs = m_fixture->seedRestaurant(u"Loro"_s, uniqueEmail());
    const QString mine3 = m_fixture->addTable(mine.restaurant, 3);
    for (int number : {10, 11})
        m_fixture->insert(
            u"tables"_s, {{u"restaurant_id"_s, theirs.restaurant}, {u"table_number"_s, number}, {u"capacity"_s, 77}});
    const QStringList before = m_fixture->snapshot(u"tables"_s);
    const auto send = [&](QString request) {
        request.replace(u"{mine}"_s, mine.restaurant)
            .replace(u"{theirs}"_s, theirs.restaurant)
            .replace(u"{mine1}"_s, mine.table1)
            .replace(u"{mine3}"_s, mine3);
        const qsizetype blank = request.indexOf(u' ');
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!prefer.isEmpty())
            headers.append({"Prefer", prefer.toUtf8()});
        return sendRequest(*m_server, method, request.left(blank), request.mid(blank + 1).toUtf8(),
            m_fixture->token(mine.owner), headers);
    };
    const TestReply onTaken = send(taken);
    const TestReply onFree = send(free);
    QCOMPARE(onTaken.status, onFree.status);
    QCOMPARE(onTaken.body, onFree.body);
    QVERIFY2(!onTaken.body.contains("DETAIL") && !onTaken.body.contains("Key ("), onTaken.body.constData());
    // Their rows are as they were.
    const QStringList after = m_fixture->snapshot(u"tables"_s);
    for (const QString &row : before) {
        if (row.contains(theirs.restaurant))
            QVERIFY2(after.contains(row), qPrintable(row));
    }
}

QTEST_GUILESS_MAIN(TestHostileRest)
#include "tst_hostile_rest.moc"

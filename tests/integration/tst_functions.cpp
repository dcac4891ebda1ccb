#include "fake_outside_service.h"
#include "realtime_fixture.h"
#include "server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

TestReply callFunction(
    const ServerProcess &server, const QString &name, const QJsonObject &body, const QByteArray &token = {})
{
    return sendRequest(
        server, "POST", u"/functions/v1/"_s + name, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

QString errorCode(const TestReply &reply)
{
    return reply.json().object().value(u"error"_s).toObject().value(u"code"_s).toString();
}

// A kitchen command answered with `status` and, carried out, the whole message
// `expected`; refused, its code or the question it asks.
bool answers(const TestReply &reply, int status, const QString &expected)
{
    const QJsonObject body = reply.json().object();
    if (reply.status != status)
        return false;
    if (status == 200)
        return body.value(u"executed"_s).toBool() && body.value(u"message"_s).toString() == expected;
    return errorCode(reply) == expected || body.value(u"error"_s).toObject().value(u"message"_s).toString() == expected;
}

struct Owner {
    QString userId;
    QString restaurantId;
    QString joinCode;
    QByteArray token;
};

Owner registerOwner(const ServerProcess &server)
{
    const TestReply reply = callFunction(server, u"register-restaurant"_s,
        {{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario Rossi"_s}, {u"email"_s, uniqueEmail()},
            {u"password"_s, u"Password123!"_s}});
    const QJsonObject body = reply.json().object();
    Owner owner{body.value(u"user_id"_s).toString(), body.value(u"restaurant_id"_s).toString(),
        body.value(u"join_code"_s).toString(), {}};
    owner.token = signedAccessToken(server, owner.userId, 3600);
    return owner;
}

// A member with `role` who joined through an invitation of the owner; returns their token.
QByteArray joinAs(const ServerProcess &server, const Owner &owner, const QString &role)
{
    const QString code = callFunction(server, u"create-invitation"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"role"_s, role}, {u"expires_in_hours"_s, 48}, {u"max_uses"_s, 1}},
        owner.token)
                             .json()
                             .object()
                             .value(u"invitation_code"_s)
                             .toString();
    const TestReply joined = callFunction(server, u"join-restaurant"_s,
        {{u"join_code"_s, owner.joinCode.toLower()}, {u"invitation_code"_s, code},
            {u"device_name"_s, u"windows - dispositivo"_s}, {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()},
            {u"password"_s, u"Password123!"_s}});
    const QString memberId = joined.json().object().value(u"member_id"_s).toString();
    const TestReply member = sendRequest(
        server, "GET", u"/rest/v1/restaurant_members?select=user_id&id=eq."_s + memberId, {}, owner.token);
    return signedAccessToken(server, member.json().array().first().toObject().value(u"user_id"_s).toString(), 3600);
}

struct Menu {
    QString tableId;
    QString dishId;
    QString dessertId;
};

// One row written through the data API as the owner would; returns its id.
QString insertRow(const ServerProcess &server, const Owner &owner, const QString &table, const QJsonObject &row)
{
    const QList<QPair<QByteArray, QByteArray>> representation{
        {"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}};
    return sendRequest(server, "POST", u"/rest/v1/"_s + table, QJsonDocument(row).toJson(), owner.token, representation)
        .json()
        .object()
        .value(u"id"_s)
        .toString();
}

// One table and one dish, written through the data API as the owner would.
Menu seedMenu(const ServerProcess &server, const Owner &owner)
{
    const auto post = [&](const QString &table, const QJsonObject &row) { return insertRow(server, owner, table, row); };
    const QString category = post(u"categories"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"name"_s, u"Primi"_s}});
    const auto dish = [&](const QString &name, double price) {
        return post(u"menu_items"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"category_id"_s, category}, {u"name"_s, name},
                {u"price"_s, price}});
    };
    return {post(u"tables"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"table_number"_s, 5}, {u"capacity"_s, 4}}),
        dish(u"Carbonara"_s, 12.0), dish(u"Tiramisù"_s, 6.0)};
}

QJsonObject orderBody(const Owner &owner, const Menu &menu, const QString &key, int quantity = 2)
{
    return {{u"restaurant_id"_s, owner.restaurantId}, {u"table_id"_s, menu.tableId}, {u"covers"_s, 2},
        {u"notes"_s, QString()},
        {u"items"_s,
            QJsonArray{QJsonObject{{u"menu_item_id"_s, menu.dishId}, {u"quantity"_s, quantity},
                {u"modifications"_s,
                    QJsonArray{QJsonObject{{u"type"_s, u"ADD"_s}, {u"value"_s, u"pecorino"_s},
                        {u"price_modifier"_s, 1.5}, {u"quantity_affected"_s, 1}}}}}}},
        {u"idempotency_key"_s, key}};
}

// Order 1 at table 5: two Carbonara, one with pecorino added, and a Tiramisù.
QJsonObject kitchenOrderBody(const Owner &owner, const Menu &menu)
{
    QJsonObject order = orderBody(owner, menu, u"kitchen"_s);
    QJsonArray items = order.value(u"items"_s).toArray();
    items.append(QJsonObject{{u"menu_item_id"_s, menu.dessertId}, {u"quantity"_s, 1}});
    order.insert(u"items"_s, items);
    return order;
}

// Sends every request at once and waits for all replies; `progress`, when given, hears
// how many have finished each time the wait turns.
QList<TestReply> concurrently(const ServerProcess &server, const QString &name, const QList<QJsonObject> &bodies,
    const QByteArray &token, const std::function<void(qsizetype finished)> &progress = {})
{
    QNetworkAccessManager manager;
    QList<QNetworkReply *> replies;
    for (const QJsonObject &body : bodies) {
        QNetworkRequest request(QUrl(server.baseUrl() + u"/functions/v1/"_s + name));
        request.setRawHeader("apikey", server.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        replies.append(manager.post(request, QJsonDocument(body).toJson()));
    }
    const QDeadlineTimer deadline(120000);
    const auto allFinished = [&] {
        return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
    };
    while (!allFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (progress)
            progress(std::count_if(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }));
    }
    QList<TestReply> out;
    for (QNetworkReply *reply : replies) {
        out.append({reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}});
        reply->deleteLater();
    }
    return out;
}

// A WAV file of silence in the given format.
QByteArray wavFile(int sampleRate, int channels, double seconds)
{
    const quint32 dataBytes = quint32(sampleRate * channels * 2 * seconds);
    QByteArray out = "RIFF";
    const auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(sampleRate));
    u32(quint32(sampleRate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out += "data";
    u32(dataBytes);
    out += QByteArray(qsizetype(dataBytes), '\0');
    return out;
}

// A category and a dish in it, as the owner writes them; returns the dish's id.
QString addDish(const ServerProcess &server, const Owner &owner, const QString &category, const QString &name)
{
    const QString categoryId
        = insertRow(server, owner, u"categories"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"name"_s, category}});
    return insertRow(server, owner, u"menu_items"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"category_id"_s, categoryId}, {u"name"_s, name},
            {u"price"_s, 15.0}});
}

// An order at the menu's table of one line per dish, each with the course given (or none).
QJsonObject courseOrderBody(
    const Owner &owner, const Menu &menu, const QList<std::pair<QString, QString>> &dishes, const QString &key)
{
    QJsonArray items;
    for (const auto &[dishId, course] : dishes) {
        QJsonObject item{{u"menu_item_id"_s, dishId}, {u"quantity"_s, 1}};
        if (!course.isEmpty())
            item.insert(u"course"_s, course);
        items.append(item);
    }
    return {{u"restaurant_id"_s, owner.restaurantId}, {u"table_id"_s, menu.tableId}, {u"covers"_s, 2},
        {u"items"_s, items}, {u"idempotency_key"_s, key}};
}

// The names of the restaurant's order lines still waiting for «marcia», sorted.
QStringList heldDishes(const ServerProcess &server, const Owner &owner)
{
    QStringList names;
    for (const QJsonValue &item : sendRequest(server, "GET",
             u"/rest/v1/order_items?select=item_name_snapshot&fired_at=is.null"_s, {}, owner.token)
                                      .json()
                                      .array())
        names.append(item.toObject().value(u"item_name_snapshot"_s).toString());
    names.sort();
    return names;
}

} // namespace

class TestFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void registration_data();
    void registration();
    void joining_data();
    void joining();
    void roleRules_data();
    void roleRules();
    void createRestaurantForSignedInUser();
    void orderLifecycle();
    void cancelOrder();
    void orderRefusals_data();
    void orderRefusals();
    void idempotentOrders();
    void concurrentOrders();
    void killedDuringABurst();
    void revokeAndDeleteAccount();
    void kitchenCommands_data();
    void kitchenCommands();
    void kitchenMenuAndRepeatCommands_data();
    void kitchenMenuAndRepeatCommands();
    void recallOutgoing_data();
    void recallOutgoing();
    void courseCommands_data();
    void courseCommands();
    void coursesHeldAndFired();
    void voiceOrder();
    void transcription_data();
    void transcription();
    void transcriptionLimits_data();
    void transcriptionLimits();
    void transcriptionNeedsAService();
    void voiceOrderWithLanguageModel_data();
    void voiceOrderWithLanguageModel();

private:
    std::unique_ptr<ServerProcess> m_server;
};

void TestFunctions::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestFunctions::registration_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString taken = uniqueEmail();
    const QJsonObject valid{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario"_s}, {u"email"_s, taken},
        {u"password"_s, u"Password123!"_s}};
    QTest::newRow("new owner") << valid << 201 << QString();
    QJsonObject sameAddress = valid;
    sameAddress.insert(u"email"_s, u"  "_s + taken.toUpper() + u" "_s);
    sameAddress.insert(u"password"_s, u"Different123!"_s);
    QTest::newRow("taken address, any password") << sameAddress << 409 << u"REGISTRATION_FAILED"_s;
    QJsonObject shortPassword = valid;
    shortPassword.insert(u"email"_s, uniqueEmail());
    shortPassword.insert(u"password"_s, u"corta"_s);
    QTest::newRow("short password") << shortPassword << 422 << u"VALIDATION_ERROR"_s;
    QJsonObject noName = valid;
    noName.insert(u"email"_s, uniqueEmail());
    noName.insert(u"restaurant_name"_s, u"   "_s);
    QTest::newRow("blank restaurant name") << noName << 422 << u"VALIDATION_ERROR"_s;
}

void TestFunctions::registration()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const TestReply reply = callFunction(*m_server, u"register-restaurant"_s, body);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    if (status == 201) {
        const QJsonObject result = reply.json().object();
        QCOMPARE(result.value(u"requires_email_verification"_s), QJsonValue(false));
        QVERIFY(QRegularExpression(u"^RIST-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"_s)
                    .match(result.value(u"join_code"_s).toString())
                    .hasMatch());
    }
}

void TestFunctions::joining_data()
{
    QTest::addColumn<QString>("joinCode");
    QTest::addColumn<QString>("invitation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("valid, lower-case join code") << u"own"_s << u"fresh"_s << 200 << QString();
    QTest::newRow("unknown restaurant") << u"RIST-ZZZZ-ZZZZ"_s << u"fresh"_s << 404 << u"RESTAURANT_NOT_FOUND"_s;
    QTest::newRow("no invitation") << u"own"_s << QString() << 403 << u"INVITATION_REQUIRED"_s;
    QTest::newRow("used invitation") << u"own"_s << u"used"_s << 403 << u"INVITATION_INVALID"_s;
    QTest::newRow("another restaurant's invitation") << u"own"_s << u"foreign"_s << 403 << u"INVITATION_INVALID"_s;
}

void TestFunctions::joining()
{
    QFETCH(QString, joinCode);
    QFETCH(QString, invitation);
    QFETCH(int, status);
    QFETCH(QString, code);

    const Owner owner = registerOwner(*m_server);
    const Owner other = registerOwner(*m_server);
    const auto invite = [&](const Owner &who) {
        return callFunction(*m_server, u"create-invitation"_s,
            {{u"restaurant_id"_s, who.restaurantId}, {u"role"_s, u"kitchen"_s}, {u"max_uses"_s, 1}}, who.token)
            .json()
            .object()
            .value(u"invitation_code"_s)
            .toString();
    };
    QString invitationCode;
    if (invitation == u"fresh")
        invitationCode = invite(owner);
    else if (invitation == u"foreign")
        invitationCode = invite(other);
    else if (invitation == u"used") {
        invitationCode = invite(owner);
        joinAs(*m_server, owner, u"kitchen"_s); // uses another code, so make this one used too:
        callFunction(*m_server, u"join-restaurant"_s,
            {{u"join_code"_s, owner.joinCode}, {u"invitation_code"_s, invitationCode}, {u"device_name"_s, u"x"_s},
                {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()}, {u"password"_s, u"Password123!"_s}});
    }
    QJsonObject body{{u"join_code"_s, joinCode == u"own" ? u"  "_s + owner.joinCode.toLower() : joinCode},
        {u"device_name"_s, u"windows - dispositivo"_s}, {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()},
        {u"password"_s, u"Password123!"_s}};
    if (!invitationCode.isEmpty())
        body.insert(u"invitation_code"_s, invitationCode);
    const TestReply reply = callFunction(*m_server, u"join-restaurant"_s, body);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    if (status == 200) {
        QCOMPARE(reply.json().object().value(u"role"_s).toString(), u"kitchen"_s);
        const TestReply devices
            = sendRequest(*m_server, "GET", u"/rest/v1/devices?select=device_name,platform"_s, {}, owner.token);
        QCOMPARE(devices.json().array().size(), 1);
        QCOMPARE(devices.json().array().first().toObject().value(u"platform"_s).toString(), u"windows"_s);
    }
}

void TestFunctions::roleRules_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("status");

    QTest::newRow("kitchen cannot invite") << u"kitchen"_s << u"create-invitation"_s << 403;
    QTest::newRow("dining room cannot invite") << u"dining_room"_s << u"create-invitation"_s << 403;
    QTest::newRow("admin invites") << u"admin"_s << u"create-invitation"_s << 201;
    QTest::newRow("dining room cannot cancel") << u"dining_room"_s << u"cancel-order"_s << 403;
    QTest::newRow("kitchen cannot revoke") << u"kitchen"_s << u"revoke-member"_s << 403;
    QTest::newRow("admin cannot revoke") << u"admin"_s << u"revoke-member"_s << 403;
    QTest::newRow("kitchen cannot order") << u"kitchen"_s << u"create-order"_s << 403;
    QTest::newRow("outsider cannot order") << u"outsider"_s << u"create-order"_s << 403;
}

void TestFunctions::roleRules()
{
    QFETCH(QString, role);
    QFETCH(QString, function);
    QFETCH(int, status);

    const Owner owner = registerOwner(*m_server);
    const QByteArray token = role == u"outsider" ? registerOwner(*m_server).token : joinAs(*m_server, owner, role);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"role"_s, u"kitchen"_s},
        {u"order_id"_s, newId()}, {u"member_id"_s, newId()}, {u"table_id"_s, newId()}, {u"items"_s, QJsonArray()},
        {u"idempotency_key"_s, u"k"_s}};
    const TestReply reply = callFunction(*m_server, function, body, token);
    QCOMPARE(reply.status, status);
    if (status == 403)
        QCOMPARE(errorCode(reply), u"FORBIDDEN"_s);
}

void TestFunctions::createRestaurantForSignedInUser()
{
    // A member who left (revoked) works nowhere and may open a restaurant of their own.
    const Owner owner = registerOwner(*m_server);
    const QByteArray waiter = joinAs(*m_server, owner, u"dining_room"_s);
    const QJsonObject body{{u"restaurant_name"_s, u" Trattoria Nuova "_s}, {u"owner_name"_s, u"Anna"_s}};
    QCOMPARE(errorCode(callFunction(*m_server, u"create-restaurant"_s, body, waiter)), u"ALREADY_MEMBER"_s);

    const TestReply members = sendRequest(
        *m_server, "GET", u"/rest/v1/restaurant_members?select=id&role=eq.dining_room"_s, {}, owner.token);
    callFunction(*m_server, u"revoke-member"_s,
        {{u"restaurant_id"_s, owner.restaurantId},
            {u"member_id"_s, members.json().array().first().toObject().value(u"id"_s).toString()}},
        owner.token);
    const TestReply created = callFunction(*m_server, u"create-restaurant"_s, body, waiter);
    QCOMPARE(created.status, 201);
    const TestReply mine
        = sendRequest(*m_server, "GET", u"/rest/v1/restaurant_members?select=role,restaurants(name)"_s, {}, waiter);
    const QJsonArray rows = mine.json().array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"role"_s).toString(), u"owner"_s);
    QCOMPARE(
        rows.first().toObject().value(u"restaurants"_s).toObject().value(u"name"_s).toString(), u"Trattoria Nuova"_s);
    QCOMPARE(callFunction(*m_server, u"create-restaurant"_s, body, {}).status, 401);
}

void TestFunctions::cancelOrder()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QString orderId = callFunction(*m_server, u"create-order"_s, orderBody(owner, menu, u"c"_s), owner.token)
                                .json()
                                .object()
                                .value(u"order_id"_s)
                                .toString();
    const QJsonObject body{
        {u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId}, {u"reason"_s, u"  cliente andato via "_s}};
    QCOMPARE(callFunction(*m_server, u"cancel-order"_s, body, owner.token).status, 200);
    QCOMPARE(errorCode(callFunction(*m_server, u"cancel-order"_s, body, owner.token)), u"ORDER_NOT_ACTIVE"_s);

    const TestReply order = sendRequest(
        *m_server, "GET", u"/rest/v1/orders?select=status,order_items(status)&id=eq."_s + orderId, {}, owner.token);
    const QJsonObject row = order.json().array().first().toObject();
    QCOMPARE(row.value(u"status"_s).toString(), u"CANCELLED"_s);
    QCOMPARE(row.value(u"order_items"_s).toArray().first().toObject().value(u"status"_s).toString(), u"CANCELLED"_s);
    const TestReply events = sendRequest(*m_server, "GET",
        u"/rest/v1/order_events?select=metadata&event_type=eq.CANCELLED&order_id=eq."_s + orderId, {}, owner.token);
    QCOMPARE(events.json().array().first().toObject().value(u"metadata"_s).toObject().value(u"reason"_s).toString(),
        u"cliente andato via"_s);
}

void TestFunctions::orderLifecycle()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const TestReply created = callFunction(*m_server, u"create-order"_s, orderBody(owner, menu, u"k1"_s), owner.token);
    QCOMPARE(created.status, 201);
    const QJsonObject order = created.json().object();
    QCOMPARE(order.value(u"order_number"_s).toInt(), 1);
    QCOMPARE(order.value(u"status"_s).toString(), u"SUBMITTED"_s);
    const QString orderId = order.value(u"order_id"_s).toString();

    const TestReply items = sendRequest(*m_server, "GET",
        u"/rest/v1/order_items?select=*,order_item_modifications(*)&order_id=eq."_s + orderId, {}, owner.token);
    const QJsonObject item = items.json().array().first().toObject();
    QCOMPARE(item.value(u"item_name_snapshot"_s).toString(), u"Carbonara"_s);
    QCOMPARE(item.value(u"unit_price_snapshot"_s).toDouble(), 13.5);
    QCOMPARE(item.value(u"status"_s).toString(), u"PENDING"_s);
    QCOMPARE(item.value(u"order_item_modifications"_s).toArray().size(), 1);

    const QJsonObject outgoing{{u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId},
        {u"table_number"_s, 5}, {u"departure_type"_s, u"ORDER_OUTGOING"_s}};
    QCOMPARE(callFunction(*m_server, u"mark-outgoing"_s, outgoing, owner.token).status, 200);
    const TestReply again = callFunction(*m_server, u"mark-outgoing"_s, outgoing, owner.token);
    QCOMPARE(errorCode(again), u"INVALID_TRANSITION"_s);

    const TestReply departures
        = sendRequest(*m_server, "GET", u"/rest/v1/kitchen_departures?order_id=eq."_s + orderId, {}, owner.token);
    const QString departureId = departures.json().array().first().toObject().value(u"id"_s).toString();
    const QJsonObject departure{{u"restaurant_id"_s, owner.restaurantId}, {u"departure_id"_s, departureId}};
    QCOMPARE(callFunction(*m_server, u"acknowledge-outgoing"_s, departure, owner.token).status, 200);
    QCOMPARE(callFunction(*m_server, u"mark-delivered"_s, departure, owner.token).status, 200);
    QCOMPARE(errorCode(callFunction(*m_server, u"mark-delivered"_s, departure, owner.token)), u"ALREADY_DELIVERED"_s);
    QCOMPARE(
        errorCode(callFunction(*m_server, u"acknowledge-outgoing"_s, departure, owner.token)), u"ALREADY_DELIVERED"_s);

    const TestReply delivered
        = sendRequest(*m_server, "GET", u"/rest/v1/orders?select=status&id=eq."_s + orderId, {}, owner.token);
    QCOMPARE(delivered.json().array().first().toObject().value(u"status"_s).toString(), u"DELIVERED"_s);
    const TestReply cancel = callFunction(*m_server, u"cancel-order"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId}}, owner.token);
    QCOMPARE(errorCode(cancel), u"ORDER_ALREADY_DELIVERED"_s);
}

void TestFunctions::orderRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("unknown table") << u"table_id"_s << QJsonValue(newId()) << 404 << u"TABLE_NOT_FOUND"_s;
    QTest::newRow("no items") << u"items"_s << QJsonValue(QJsonArray()) << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("quantity 100") << u"quantity"_s << QJsonValue(100) << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("quantity 0") << u"quantity"_s << QJsonValue(0) << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("unknown modification") << u"modification"_s << QJsonValue(u"SWAP"_s) << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("unknown dish") << u"menu_item_id"_s << QJsonValue(newId()) << 409 << u"MENU_ITEM_UNAVAILABLE"_s;
    QTest::newRow("over 200 lines") << u"lines"_s << QJsonValue(201) << 422 << u"VALIDATION_ERROR"_s;
}

void TestFunctions::orderRefusals()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(int, status);
    QFETCH(QString, code);

    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    QJsonObject body = orderBody(owner, menu, u"refused"_s);
    QJsonObject item = body.value(u"items"_s).toArray().first().toObject();
    if (field == u"quantity" || field == u"menu_item_id")
        item.insert(field, value);
    if (field == u"modification")
        item.insert(u"modifications"_s, QJsonArray{QJsonObject{{u"type"_s, value}, {u"value"_s, u"x"_s}}});
    QJsonArray items;
    for (int line = 0; line < (field == u"lines" ? value.toInt() : 1); ++line)
        items.append(item);
    body.insert(u"items"_s, items);
    if (field == u"table_id" || field == u"items")
        body.insert(field, value);
    const TestReply reply = callFunction(*m_server, u"create-order"_s, body, owner.token);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    const TestReply orders = sendRequest(*m_server, "GET", u"/rest/v1/orders?select=id"_s, {}, owner.token);
    QCOMPARE(orders.json().array().size(), 0); // nothing written
}

void TestFunctions::idempotentOrders()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const TestReply first = callFunction(*m_server, u"create-order"_s, orderBody(owner, menu, u"same"_s), owner.token);
    const TestReply repeat = callFunction(*m_server, u"create-order"_s, orderBody(owner, menu, u"same"_s), owner.token);
    QCOMPARE(first.status, 201);
    QCOMPARE(repeat.status, 200);
    QCOMPARE(repeat.json().object(), first.json().object());
    const TestReply changed
        = callFunction(*m_server, u"create-order"_s, orderBody(owner, menu, u"same"_s, 3), owner.token);
    QCOMPARE(changed.status, 422);
    const TestReply orders = sendRequest(*m_server, "GET", u"/rest/v1/orders?select=id"_s, {}, owner.token);
    QCOMPARE(orders.json().array().size(), 1);
}

void TestFunctions::concurrentOrders()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);

    const QList<TestReply> sameKey = concurrently(
        *m_server, u"create-order"_s, QList<QJsonObject>(20, orderBody(owner, menu, u"one-key"_s)), owner.token);
    QSet<QString> ids;
    for (const TestReply &reply : sameKey) {
        QVERIFY2(reply.status == 200 || reply.status == 201, reply.body.constData());
        ids.insert(reply.json().object().value(u"order_id"_s).toString());
    }
    QCOMPARE(ids.size(), 1);

    QList<QJsonObject> distinct;
    for (int i = 0; i < 200; ++i)
        distinct.append(orderBody(owner, menu, u"key-%1"_s.arg(i)));
    QSet<int> numbers;
    for (const TestReply &reply : concurrently(*m_server, u"create-order"_s, distinct, owner.token)) {
        QCOMPARE(reply.status, 201);
        numbers.insert(reply.json().object().value(u"order_number"_s).toInt());
    }
    QCOMPARE(numbers.size(), 200);
    for (int n = 2; n <= 201; ++n)
        QVERIFY2(numbers.contains(n), qPrintable(u"order number %1 missing"_s.arg(n)));
}

// The server dies at once in the middle of a burst of orders, several of them waiting
// for a shared commit. Every order it acknowledged is there after the restart, and
// sending every key again creates each missing order once: numbers stay 1..n.
void TestFunctions::killedDuringABurst()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    QList<QJsonObject> bodies;
    for (int i = 0; i < 120; ++i)
        bodies.append(orderBody(owner, menu, u"burst-%1"_s.arg(i)));

    bool killed = false;
    const QList<TestReply> first
        = concurrently(*m_server, u"create-order"_s, bodies, owner.token, [&](qsizetype finished) {
              if (finished >= 30 && !killed) {
                  m_server->kill();
                  killed = true;
              }
          });
    QVERIFY(killed);
    QVERIFY(m_server->start());

    const QList<TestReply> again = concurrently(*m_server, u"create-order"_s, bodies, owner.token);
    qsizetype acknowledged = 0;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        QVERIFY2(again[i].status == 200 || again[i].status == 201, again[i].body.constData());
        if (first[i].status == 201) {
            ++acknowledged;
            QCOMPARE(again[i].status, 200);
            QCOMPARE(again[i].json().object(), first[i].json().object());
        }
    }
    QVERIFY(acknowledged >= 30);

    const QJsonArray orders = sendRequest(*m_server, "GET",
        u"/rest/v1/orders?select=order_number,idempotency_key&restaurant_id=eq."_s + owner.restaurantId, {},
        owner.token)
                                  .json()
                                  .array();
    QSet<QString> keys;
    QSet<int> numbers;
    for (const QJsonValue &order : orders) {
        keys.insert(order.toObject().value(u"idempotency_key"_s).toString());
        numbers.insert(order.toObject().value(u"order_number"_s).toInt());
    }
    QCOMPARE(orders.size(), bodies.size());
    QCOMPARE(keys.size(), bodies.size());
    for (int n = 1; n <= bodies.size(); ++n)
        QVERIFY2(numbers.contains(n), qPrintable(u"order number %1 missing"_s.arg(n)));
}

void TestFunctions::revokeAndDeleteAccount()
{
    const Owner owner = registerOwner(*m_server);
    const QByteArray waiter = joinAs(*m_server, owner, u"dining_room"_s);
    const QJsonObject none;
    QCOMPARE(errorCode(callFunction(*m_server, u"delete-account"_s, none, owner.token)), u"OWNER_HAS_MEMBERS"_s);

    const TestReply members
        = sendRequest(*m_server, "GET", u"/rest/v1/restaurant_members?select=id,role"_s, {}, owner.token);
    QString waiterMembership;
    QString ownerMembership;
    for (const QJsonValue &m : members.json().array())
        (m.toObject().value(u"role"_s).toString() == u"owner" ? ownerMembership : waiterMembership)
            = m.toObject().value(u"id"_s).toString();
    const auto revoke = [&](const QString &member) {
        return callFunction(*m_server, u"revoke-member"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"member_id"_s, member}}, owner.token);
    };
    QCOMPARE(revoke(ownerMembership).status, 403);
    QCOMPARE(revoke(waiterMembership).status, 200);
    // The revoked waiter no longer sees the restaurant.
    QCOMPARE(sendRequest(*m_server, "GET", u"/rest/v1/restaurants?select=id"_s, {}, waiter).json().array().size(), 0);

    QCOMPARE(callFunction(*m_server, u"delete-account"_s, none, owner.token).status, 200);
    QCOMPARE(
        sendRequest(*m_server, "GET", u"/rest/v1/restaurants?select=id"_s, {}, owner.token).json().array().size(), 0);
}

void TestFunctions::kitchenCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the message's start, or the error code
    QTest::addColumn<QString>("orderStatus");

    QTest::newRow("table outgoing, number in words")
        << u"Tavolo cinque in uscita"_s << 200 << u"Confermato, tavolo 5 in uscita."_s << u"OUT_FOR_DELIVERY"_s;
    QTest::newRow("order in preparation")
        << u"ordine 1 in preparazione"_s << 200 << u"Confermato, ordine 1 in preparazione."_s << u"IN_PREPARATION"_s;
    QTest::newRow("one dish ready") << u"tavolo 5 carbonara pronta"_s << 200
                                    << u"Confermato, tavolo 5: Carbonara pronta."_s << u"PARTIALLY_READY"_s;
    QTest::newRow("cancel by number") << u"annulla l'ordine 1"_s << 200 << u"Confermato, ordine 1 annullato."_s
                                      << u"CANCELLED"_s;
    QTest::newRow("unknown table") << u"tavolo 9 in uscita"_s << 404 << u"TABLE_NOT_FOUND"_s << u"SUBMITTED"_s;
    QTest::newRow("unknown order") << u"ordine 40 in uscita"_s << 404 << u"ORDER_NOT_FOUND"_s << u"SUBMITTED"_s;
    // Understood, so the table or order is looked for: numbers in words up to 999.
    QTest::newRow("table fourteen in words")
        << u"tavolo quattordici in uscita"_s << 404 << u"TABLE_NOT_FOUND"_s << u"SUBMITTED"_s;
    QTest::newRow("stressed twenty-three")
        << u"il tavolo ventitré è pronto"_s << 404 << u"TABLE_NOT_FOUND"_s << u"SUBMITTED"_s;
    QTest::newRow("order a hundred and twelve")
        << u"l'ordine centododici in preparazione"_s << 404 << u"ORDER_NOT_FOUND"_s << u"SUBMITTED"_s;
    QTest::newRow("a thousand is no table")
        << u"tavolo mille in uscita"_s << 200 << u"Non ho capito"_s << u"SUBMITTED"_s;
    QTest::newRow("dish not ordered") << u"tavolo 5 lasagne pronte"_s << 404 << u"ITEM_NOT_FOUND"_s << u"SUBMITTED"_s;
    QTest::newRow("not understood") << u"accendi il forno"_s << 200 << u"Non ho capito"_s << u"SUBMITTED"_s;
}

void TestFunctions::kitchenCommands()
{
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QString, orderStatus);

    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    QCOMPARE(callFunction(*m_server, u"create-order"_s, kitchenOrderBody(owner, menu), owner.token).status, 201);

    const TestReply reply = callFunction(*m_server, u"process-kitchen-command"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"transcription"_s, command}}, owner.token);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QVERIFY2(reply.json().object().value(u"message"_s).toString().startsWith(expected), reply.body.constData());
        QCOMPARE(reply.json().object().value(u"executed"_s).toBool(), !expected.startsWith(u"Non ho capito"_s));
    } else {
        QCOMPARE(errorCode(reply), expected);
    }
    const TestReply orders = sendRequest(*m_server, "GET", u"/rest/v1/orders?select=status"_s, {}, owner.token);
    QCOMPARE(orders.json().array().first().toObject().value(u"status"_s).toString(), orderStatus);
}

void TestFunctions::kitchenMenuAndRepeatCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("startsAvailable");
    QTest::addColumn<bool>("fromAnotherRestaurant");
    QTest::addColumn<int>("status");
    // The whole message; for a refusal its code, or the question it asks.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("endsAvailable");

    const QString off = u"Confermato, Carbonara non più disponibile per la sala."_s;
    const QString on = u"Confermato, Carbonara di nuovo disponibile."_s;
    const QString spoken = u"Ordine numero 1, tavolo 5, 2 coperti. 2 Carbonara. Con pecorino. 1 Tiramisù. "
                           u"Attenzione, allergeni: glutine, latte."_s;
    QTest::newRow("finita la carbonara") << u"Finita la carbonara"_s << true << false << 200 << off << false;
    QTest::newRow("dish first, misspelt") << u"carbonera esaurita"_s << true << false << 200 << off << false;
    QTest::newRow("accents anywhere")
        << u"È finità la carbonara"_s << true << false << 200 << off << false;
    QTest::newRow("back on, verb first")
        << u"di nuovo disponibile la carbonara"_s << false << false << 200 << on << true;
    QTest::newRow("back on, dish first")
        << u"la carbonara è di nuovo disponibile"_s << false << false << 200 << on << true;
    QTest::newRow("not on the menu") << u"finito il risotto"_s << true << false << 404 << u"ITEM_NOT_FOUND"_s << true;
    QTest::newRow("two dishes fit: a question back")
        << u"finita la pasta"_s << true << false << 409 << u"Quale piatto: Pasta al pomodoro o Pasta al pesto?"_s
        << true;
    QTest::newRow("another restaurant's kitchen")
        << u"finita la carbonara"_s << true << true << 404 << u"ITEM_NOT_FOUND"_s << true;
    QTest::newRow("repeat an order, in words") << u"ripeti l'ordine uno"_s << true << false << 200 << spoken << true;
    QTest::newRow("repeat a table") << u"Ripeti il tavolo cinque"_s << true << false << 200 << spoken << true;
    QTest::newRow("repeat an unknown order")
        << u"ripeti l'ordine 40"_s << true << false << 404 << u"ORDER_NOT_FOUND"_s << true;
}

void TestFunctions::kitchenMenuAndRepeatCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, startsAvailable);
    QFETCH(bool, fromAnotherRestaurant);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(bool, endsAvailable);

    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QString category
        = insertRow(*m_server, owner, u"categories"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"name"_s, u"Pasta"_s}});
    for (const QString &name : {u"Pasta al pomodoro"_s, u"Pasta al pesto"_s})
        insertRow(*m_server, owner, u"menu_items"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"category_id"_s, category}, {u"name"_s, name},
                {u"price"_s, 8.0}});
    const QJsonArray allergens = sendRequest(*m_server, "GET",
        u"/rest/v1/allergens?select=id&code=in.(glutine,latte)&order=code"_s, {}, owner.token)
                                     .json()
                                     .array();
    for (const QJsonValue &allergen : allergens)
        insertRow(*m_server, owner, u"menu_item_allergens"_s,
            {{u"menu_item_id"_s, menu.dishId}, {u"allergen_id"_s, allergen.toObject().value(u"id"_s)}});
    QCOMPARE(callFunction(*m_server, u"create-order"_s, kitchenOrderBody(owner, menu), owner.token).status, 201);
    const QString dishPath = u"/rest/v1/menu_items?id=eq."_s + menu.dishId;
    const QByteArray availability = startsAvailable ? "{\"available\": true}" : "{\"available\": false}";
    QVERIFY(sendRequest(*m_server, "PATCH", dishPath, availability, owner.token).status < 300);

    // Another restaurant's kitchen speaks in its own restaurant: ours is never touched.
    const Owner speaker = fromAnotherRestaurant ? registerOwner(*m_server) : owner;
    const TestReply reply = callFunction(*m_server, u"process-kitchen-command"_s,
        {{u"restaurant_id"_s, speaker.restaurantId}, {u"transcription"_s, command}}, speaker.token);
    QVERIFY2(answers(reply, status, expected), reply.body.constData());
    const TestReply dish = sendRequest(*m_server, "GET", dishPath + u"&select=available"_s, {}, owner.token);
    QCOMPARE(dish.json().array().first().toObject().value(u"available"_s).toBool(), endsAvailable);
}

void TestFunctions::recallOutgoing_data()
{
    QTest::addColumn<QString>("command"); // empty: the card's «Richiama», the function itself
    QTest::addColumn<QString>("before"); // "out", "delivered" or nothing
    QTest::addColumn<bool>("fromAnotherRestaurant");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the message, or the error code
    QTest::addColumn<QString>("orderStatus");

    QTest::newRow("tap") << QString() << u"out"_s << false << 200 << QString() << u"IN_PREPARATION"_s;
    QTest::newRow("by table, in words") << u"Richiama il tavolo cinque"_s << u"out"_s << false << 200
                                        << u"Confermato, tavolo 5 richiamato in preparazione."_s << u"IN_PREPARATION"_s;
    QTest::newRow("by order") << u"richiama l'ordine 1"_s << u"out"_s << false << 200
                              << u"Confermato, ordine 1 richiamato in preparazione."_s << u"IN_PREPARATION"_s;
    QTest::newRow("never went out") << QString() << QString() << false << 409 << u"INVALID_TRANSITION"_s
                                    << u"SUBMITTED"_s;
    QTest::newRow("table with nothing out") << u"richiama il tavolo 5"_s << QString() << false << 409
                                            << u"INVALID_TRANSITION"_s << u"SUBMITTED"_s;
    QTest::newRow("already handed to the table")
        << QString() << u"delivered"_s << false << 409 << u"INVALID_TRANSITION"_s << u"DELIVERED"_s;
    QTest::newRow("another restaurant's kitchen")
        << QString() << u"out"_s << true << 404 << u"ORDER_NOT_FOUND"_s << u"OUT_FOR_DELIVERY"_s;
}

void TestFunctions::recallOutgoing()
{
    QFETCH(QString, command);
    QFETCH(QString, before);
    QFETCH(bool, fromAnotherRestaurant);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QString, orderStatus);

    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QString orderId = callFunction(*m_server, u"create-order"_s, kitchenOrderBody(owner, menu), owner.token)
                                .json()
                                .object()
                                .value(u"order_id"_s)
                                .toString();
    if (!before.isEmpty()) {
        const TestReply out = callFunction(*m_server, u"mark-outgoing"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId}, {u"table_number"_s, 5}}, owner.token);
        QCOMPARE(out.status, 200);
        if (before == u"delivered")
            QCOMPARE(callFunction(*m_server, u"mark-delivered"_s,
                         {{u"restaurant_id"_s, owner.restaurantId},
                             {u"departure_id"_s, out.json().object().value(u"departure_id"_s)}},
                         owner.token)
                         .status,
                200);
    }

    const Owner speaker = fromAnotherRestaurant ? registerOwner(*m_server) : owner;
    const TestReply reply = command.isEmpty()
        ? callFunction(*m_server, u"recall-order"_s,
              {{u"restaurant_id"_s, speaker.restaurantId}, {u"order_id"_s, orderId}}, speaker.token)
        : callFunction(*m_server, u"process-kitchen-command"_s,
              {{u"restaurant_id"_s, speaker.restaurantId}, {u"transcription"_s, command}}, speaker.token);
    QVERIFY2(reply.status == status, reply.body.constData());
    if (status != 200)
        QCOMPARE(errorCode(reply), expected);
    else if (!command.isEmpty())
        QCOMPARE(reply.json().object().value(u"message"_s).toString(), expected);

    const QString path = u"/rest/v1/orders?select=status,kitchen_departures(id)&id=eq."_s + orderId;
    const QJsonObject order = sendRequest(*m_server, "GET", path, {}, owner.token).json().array().first().toObject();
    QCOMPARE(order.value(u"status"_s).toString(), orderStatus);
    // Called back, the dining room no longer has it to pick up.
    if (orderStatus == u"IN_PREPARATION")
        QVERIFY(order.value(u"kitchen_departures"_s).toArray().isEmpty());
}

void TestFunctions::courseCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("twoOrders"); // a second order of the table waits for its secondi too
    QTest::addColumn<bool>("fromAnotherRestaurant");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the message; for a refusal its code or the question asked
    QTest::addColumn<QStringList>("stillHeld");

    const QString secondi = u"Confermato, marciano i secondi del tavolo 5."_s;
    const QStringList both{u"Tagliata"_s, u"Tiramisù"_s};
    const QStringList dessert{u"Tiramisù"_s};
    QTest::newRow("table first") << u"tavolo 5 marcia i secondi"_s << false << false << 200 << secondi << dessert;
    QTest::newRow("in words, punctuated")
        << u"Tavolo cinque, marcia i secondi!"_s << false << false << 200 << secondi << dessert;
    QTest::newRow("course first") << u"marcia i secondi al tavolo 5"_s << false << false << 200 << secondi << dessert;
    QTest::newRow("accented, singular") << u"tavolo 5 marcia il secondò"_s << false << false << 200 << secondi
                                        << dessert;
    QTest::newRow("the next course") << u"marcia il tavolo cinque"_s << false << false << 200 << secondi << dessert;
    QTest::newRow("by order, a later course")
        << u"l'ordine 1 marcia i dolci"_s << false << false << 200 << u"Confermato, marciano i dolci dell'ordine 1."_s
        << QStringList{u"Tagliata"_s};
    QTest::newRow("already fired") << u"tavolo 5 marcia i primi"_s << false << false << 409
                                   << u"Il tavolo 5 non ha primi in attesa."_s << both;
    QTest::newRow("no such course: a question back")
        << u"tavolo 5 marcia la carbonara"_s << false << false << 409
        << u"Quale portata: antipasti, primi, secondi, dolci o bevande?"_s << both;
    QTest::newRow("two orders wait: a question back")
        << u"tavolo 5 marcia i secondi"_s << true << false << 409
        << u"Il tavolo 5 ha più ordini con portate in attesa: quale numero d'ordine faccio marciare?"_s
        << QStringList{u"Tagliata"_s, u"Tagliata"_s, u"Tiramisù"_s};
    QTest::newRow("unknown table") << u"tavolo 9 marcia i secondi"_s << false << false << 404
                                   << u"TABLE_NOT_FOUND"_s << both;
    QTest::newRow("another restaurant's kitchen")
        << u"tavolo 5 marcia i secondi"_s << false << true << 404 << u"TABLE_NOT_FOUND"_s << both;
}

void TestFunctions::courseCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, twoOrders);
    QFETCH(bool, fromAnotherRestaurant);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QStringList, stillHeld);

    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner); // Carbonara among the primi: made at once
    const QString steak = addDish(*m_server, owner, u"Secondi di carne"_s, u"Tagliata"_s);
    const QString dessert = addDish(*m_server, owner, u"Dolci"_s, u"Tiramisù"_s);
    QCOMPARE(callFunction(*m_server, u"create-order"_s,
                 courseOrderBody(owner, menu, {{menu.dishId, {}}, {steak, {}}, {dessert, {}}}, u"a"_s), owner.token)
                 .status,
        201);
    if (twoOrders)
        QCOMPARE(callFunction(*m_server, u"create-order"_s,
                     courseOrderBody(owner, menu, {{menu.dishId, {}}, {steak, {}}}, u"b"_s), owner.token)
                     .status,
            201);
    QCOMPARE(heldDishes(*m_server, owner).size(), twoOrders ? 3 : 2);

    const Owner speaker = fromAnotherRestaurant ? registerOwner(*m_server) : owner;
    const TestReply reply = callFunction(*m_server, u"process-kitchen-command"_s,
        {{u"restaurant_id"_s, speaker.restaurantId}, {u"transcription"_s, command}}, speaker.token);
    QVERIFY2(answers(reply, status, expected), reply.body.constData());
    QCOMPARE(heldDishes(*m_server, owner), stillHeld);
}

void TestFunctions::coursesHeldAndFired()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QByteArray waiter = joinAs(*m_server, owner, u"dining_room"_s);
    const QString steak = addDish(*m_server, owner, u"Pizze"_s, u"Margherita"_s); // no course in the name: secondi
    const Owner stranger = registerOwner(*m_server);

    // Every board of the restaurant hears the lines change.
    RealtimeClient board(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(board.open());
    const std::optional<PhoenixFrame> joined = board.join(u"orders"_s,
        QJsonArray{QJsonObject{{u"event"_s, u"UPDATE"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, u"order_items"_s},
            {u"filter"_s, u"restaurant_id=eq."_s + owner.restaurantId}}},
        QString::fromUtf8(owner.token));
    QVERIFY(joined && joined->payload.value(u"status"_s).toString() == u"ok"_s);
    QCOMPARE(board.next()->event, u"system"_s);

    // The dessert chosen as an antipasto goes first, with the drink; the primo and the pizza wait.
    const TestReply created = callFunction(*m_server, u"create-order"_s,
        courseOrderBody(owner, menu,
            {{menu.dishId, {}}, {steak, {}}, {menu.dessertId, u"ANTIPASTI"_s}, {menu.dessertId, u"BEVANDE"_s}},
            u"courses"_s),
        waiter);
    QCOMPARE(created.status, 201);
    const QString orderId = created.json().object().value(u"order_id"_s).toString();
    const QString lines = u"/rest/v1/order_items?select=item_name_snapshot,course,fired_at,status&order="
                          u"created_at,item_name_snapshot&order_id=eq."_s
        + orderId;
    QHash<QString, bool> fired;
    for (const QJsonValue &line : sendRequest(*m_server, "GET", lines, {}, owner.token).json().array())
        fired.insert(line.toObject().value(u"course"_s).toString(), !line.toObject().value(u"fired_at"_s).isNull());
    QCOMPARE(fired, (QHash<QString, bool>{{u"PRIMI"_s, false}, {u"SECONDI"_s, false}, {u"ANTIPASTI"_s, true},
                        {u"BEVANDE"_s, true}}));

    const auto fire = [&](const QByteArray &token, const QString &restaurantId, const QString &course) {
        QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, orderId}};
        if (!course.isEmpty())
            body.insert(u"course"_s, course);
        return callFunction(*m_server, u"fire-course"_s, body, token);
    };
    // The lines are the server's to write: no member sets a course or fires it by hand,
    // and no one fires another restaurant's order.
    const TestReply patched = sendRequest(*m_server, "PATCH", u"/rest/v1/order_items?order_id=eq."_s + orderId,
        R"({"fired_at":"2026-01-01T00:00:00Z","course":"DOLCI"})", owner.token);
    QVERIFY2(patched.status >= 400, patched.body.constData());
    QCOMPARE(errorCode(fire(stranger.token, stranger.restaurantId, {})), u"ORDER_NOT_FOUND"_s);
    QCOMPARE(fire(stranger.token, owner.restaurantId, {}).status, 403);
    QCOMPARE(errorCode(fire(waiter, owner.restaurantId, u"ZUPPE"_s)), u"VALIDATION_ERROR"_s);
    QCOMPARE(heldDishes(*m_server, owner).size(), 2);

    // What went out is served; the order stays open for the courses to come.
    const TestReply out = callFunction(*m_server, u"mark-outgoing"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId}, {u"table_number"_s, 5}}, owner.token);
    QCOMPARE(out.status, 200);
    const TestReply served = callFunction(*m_server, u"mark-delivered"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"departure_id"_s, out.json().object().value(u"departure_id"_s)}},
        waiter);
    QCOMPARE(served.json().object().value(u"order_status"_s).toString(), u"ACCEPTED"_s);
    QCOMPARE(errorCode(callFunction(*m_server, u"mark-outgoing"_s,
                 {{u"restaurant_id"_s, owner.restaurantId}, {u"order_id"_s, orderId}, {u"table_number"_s, 5}},
                 owner.token)),
        u"INVALID_TRANSITION"_s);
    QVERIFY(board.drainUntilHeartbeat());

    // «Marcia» from the dining room: the next course, the primo, goes, and the board hears it.
    const TestReply primi = fire(waiter, owner.restaurantId, {});
    QCOMPARE(primi.status, 200);
    QCOMPARE(primi.json().object().value(u"course"_s).toString(), u"PRIMI"_s);
    const std::optional<QList<PhoenixFrame>> heard = board.drainUntilHeartbeat();
    QVERIFY(heard);
    const auto firedLine = std::find_if(heard->cbegin(), heard->cend(), [](const PhoenixFrame &frame) {
        const QJsonObject record = frame.payload.value(u"data"_s).toObject().value(u"record"_s).toObject();
        return frame.event == u"postgres_changes" && record.value(u"course"_s).toString() == u"PRIMI"
            && record.value(u"fired_at"_s).isString();
    });
    QVERIFY(firedLine != heard->cend());
    const QString order = u"/rest/v1/orders?select=status&id=eq."_s + orderId;
    QCOMPARE(sendRequest(*m_server, "GET", order, {}, owner.token).json().array().first()[u"status"_s].toString(),
        u"IN_PREPARATION"_s);
    QCOMPARE(heldDishes(*m_server, owner), QStringList{u"Margherita"_s});

    QCOMPARE(fire(owner.token, owner.restaurantId, u"SECONDI"_s).status, 200);
    QCOMPARE(errorCode(fire(owner.token, owner.restaurantId, {})), u"NOTHING_HELD"_s);
    QVERIFY(heldDishes(*m_server, owner).isEmpty());
}

void TestFunctions::voiceOrder()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"table_id"_s, menu.tableId},
        {u"transcription"_s, u"tre carbonare senza pepe e due birre, anzi le carbonare diventano 2"_s}};
    const TestReply reply = callFunction(*m_server, u"parse-voice-order"_s, body, owner.token);
    QCOMPARE(reply.status, 200);
    const QJsonObject result = reply.json().object();
    QCOMPARE(result.value(u"parser"_s).toString(), u"deterministic"_s);
    QVERIFY(!result.value(u"transcription_id"_s).toString().isEmpty());
    const QJsonObject line = result.value(u"items"_s).toArray().first().toObject();
    QCOMPARE(line.value(u"menu_item_id"_s).toString(), menu.dishId);
    QCOMPARE(line.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(line.value(u"resolved"_s).toBool(), true);
    QCOMPARE(line.value(u"modifications"_s).toArray().first().toObject().value(u"type"_s).toString(), u"REMOVE"_s);
    QCOMPARE(result.value(u"unresolved"_s).toArray(), QJsonArray{u"birre"_s});
    QCOMPARE(result.value(u"corrections"_s).toArray().size(), 1);

    // A dish taken off the menu for now is understood but not resolved.
    sendRequest(
        *m_server, "PATCH", u"/rest/v1/menu_items?id=eq."_s + menu.dishId, R"({"available":false})", owner.token);
    const QJsonObject unavailable = callFunction(*m_server, u"parse-voice-order"_s, body, owner.token)
                                        .json()
                                        .object()
                                        .value(u"items"_s)
                                        .toArray()
                                        .first()
                                        .toObject();
    QCOMPARE(unavailable.value(u"resolved"_s).toBool(), false);
    QCOMPARE(unavailable.value(u"reason"_s).toString(), u"PIATTO_NON_DISPONIBILE"_s);

    const Owner empty = registerOwner(*m_server);
    const TestReply noMenu = callFunction(*m_server, u"parse-voice-order"_s,
        {{u"restaurant_id"_s, empty.restaurantId}, {u"transcription"_s, u"una carbonara"_s}}, empty.token);
    QCOMPARE(errorCode(noMenu), u"MENU_EMPTY"_s);
}

void TestFunctions::transcription_data()
{
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<int>("serviceStatus");
    QTest::addColumn<QByteArray>("serviceBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the text, or the error code

    const QByteArray good = wavFile(16000, 1, 1.0).toBase64();
    const QByteArray ok = R"({"text":" due carbonare "})";
    QTest::newRow("transcribed") << good << 200 << ok << 200 << u"due carbonare"_s;
    QTest::newRow("nothing heard") << good << 200 << QByteArray(R"({"text":"  "})") << 422 << u"EMPTY_TRANSCRIPTION"_s;
    QTest::newRow("service fails") << good << 500 << QByteArray(R"({"error":"x"})") << 502 << u"STT_FAILED"_s;
    QTest::newRow("not base64") << QByteArray("@@@") << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("not a WAV") << QByteArray("plain text").toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("8 kHz") << wavFile(8000, 1, 1.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("stereo") << wavFile(16000, 2, 1.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("too long") << wavFile(16000, 1, 3.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
}

void TestFunctions::transcription()
{
    QFETCH(QByteArray, audio);
    QFETCH(int, serviceStatus);
    QFETCH(QByteArray, serviceBody);
    QFETCH(int, status);
    QFETCH(QString, expected);

    FakeOutsideService transcriber;
    transcriber.status = serviceStatus;
    transcriber.body = serviceBody;
    qputenv("ORVENNA_STT_API_KEY", "test-stt-key");
    ServerProcess server(
        {u"--email-confirmation"_s, u"off"_s, u"--stt-url"_s, transcriber.url(), u"--stt-max-seconds"_s, u"2"_s});
    qunsetenv("ORVENNA_STT_API_KEY");
    const Owner owner = registerOwner(server);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"audio_base64"_s, QString::fromLatin1(audio)},
        {u"mime_type"_s, u"audio/wav"_s}, {u"language"_s, u"it"_s}};
    const TestReply reply = callFunction(server, u"transcribe-audio"_s, body, owner.token);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.json().object().value(u"text"_s).toString(), expected);
        QVERIFY(transcriber.received().contains("Bearer test-stt-key"));
        QVERIFY(transcriber.received().contains("name=\"language\"\r\n\r\nit"));
    } else {
        QCOMPARE(errorCode(reply), expected);
    }
}

void TestFunctions::transcriptionLimits_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("maxSeconds"); // -1: STT_NOT_CONFIGURED

    QTest::newRow("no transcription service") << QStringList() << 503 << -1;
    QTest::newRow("defaults: what a 1 MiB body holds") << QStringList{u"--stt-url"_s} << 200 << 24;
    QTest::newRow("shorter by choice") << QStringList{u"--stt-url"_s, u"--stt-max-seconds"_s, u"10"_s} << 200 << 10;
    QTest::newRow("larger bodies: the chosen length")
        << QStringList{u"--stt-url"_s, u"--max-body-bytes"_s, u"4194304"_s} << 200 << 30;
}

void TestFunctions::transcriptionLimits()
{
    QFETCH(QStringList, flags);
    QFETCH(int, status);
    QFETCH(int, maxSeconds);

    FakeOutsideService transcriber;
    QStringList arguments{u"--email-confirmation"_s, u"off"_s};
    for (const QString &flag : flags)
        arguments << flag << (flag == u"--stt-url" ? transcriber.url() : QString());
    arguments.removeAll(QString());
    ServerProcess server(arguments);
    QVERIFY(server.isRunning());
    const Owner owner = registerOwner(server);
    const TestReply reply
        = callFunction(server, u"transcription-limits"_s, {{u"restaurant_id"_s, owner.restaurantId}}, owner.token);
    QCOMPARE(reply.status, status);
    if (maxSeconds < 0) {
        QCOMPARE(errorCode(reply), u"STT_NOT_CONFIGURED"_s);
        return;
    }
    QCOMPARE(reply.json().object().value(u"max_seconds"_s).toInt(), maxSeconds);
    // A recording that long is taken whole.
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId},
        {u"audio_base64"_s, QString::fromLatin1(wavFile(16000, 1, maxSeconds).toBase64())},
        {u"mime_type"_s, u"audio/wav"_s}, {u"language"_s, u"it"_s}};
    QCOMPARE(callFunction(server, u"transcribe-audio"_s, body, owner.token).status, 200);
    // Someone else's restaurant is not answered.
    const Owner stranger = registerOwner(server);
    QCOMPARE(callFunction(server, u"transcription-limits"_s, {{u"restaurant_id"_s, owner.restaurantId}}, stranger.token)
                 .status,
        403);
}

void TestFunctions::transcriptionNeedsAService()
{
    const Owner owner = registerOwner(*m_server);
    const TestReply reply = callFunction(*m_server, u"transcribe-audio"_s,
        {{u"restaurant_id"_s, owner.restaurantId},
            {u"audio_base64"_s, QString::fromLatin1(wavFile(16000, 1, 1.0).toBase64())}},
        owner.token);
    QCOMPARE(reply.status, 503);
    QCOMPARE(errorCode(reply), u"STT_NOT_CONFIGURED"_s);
}

void TestFunctions::voiceOrderWithLanguageModel_data()
{
    QTest::addColumn<int>("modelStatus");
    QTest::addColumn<QString>("content"); // the model's answer; %1 stands for the dish id
    QTest::addColumn<QString>("parser");
    QTest::addColumn<int>("items");
    QTest::addColumn<QJsonArray>("unresolved");

    const QString answer = uR"({"items":[{"menu_item_id":"%1","spoken_name":"carbonare","quantity":2,
        "modifications":[{"type":"REMOVE","value":"pepe"}]},{"menu_item_id":"made-up","spoken_name":"pizza","quantity":1}],
        "unresolved":["birre"],"corrections":[]})"_s;
    QTest::newRow("model answer checked against the menu")
        << 200 << answer << u"llm"_s << 1 << QJsonArray{u"birre"_s, u"pizza"_s};
    QTest::newRow("model fails: local parser") << 500 << answer << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
    QTest::newRow("answer not JSON: local parser")
        << 200 << u"due carbonare"_s << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
    QTest::newRow("absurd quantity: local parser") << 200 << uR"({"items":[{"menu_item_id":"%1","quantity":5000}]})"_s
                                                   << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
}

void TestFunctions::voiceOrderWithLanguageModel()
{
    QFETCH(int, modelStatus);
    QFETCH(QString, content);
    QFETCH(QString, parser);
    QFETCH(int, items);
    QFETCH(QJsonArray, unresolved);

    FakeOutsideService model;
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--llm-url"_s, model.url(), u"--llm-model"_s, u"m"_s});
    const Owner owner = registerOwner(server);
    const Menu menu = seedMenu(server, owner);
    model.status = modelStatus;
    const QJsonObject chat{{u"choices"_s,
        QJsonArray{QJsonObject{{u"message"_s,
            QJsonObject{
                {u"role"_s, u"assistant"_s}, {u"content"_s, QString(content).replace(u"%1"_s, menu.dishId)}}}}}}};
    model.body = QJsonDocument(chat).toJson(QJsonDocument::Compact);

    const TestReply reply = callFunction(server, u"parse-voice-order"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"transcription"_s, u"due carbonare senza pepe e due birre"_s}},
        owner.token);
    QCOMPARE(reply.status, 200);
    const QJsonObject result = reply.json().object();
    QCOMPARE(result.value(u"parser"_s).toString(), parser);
    QCOMPARE(result.value(u"items"_s).toArray().size(), items);
    QCOMPARE(result.value(u"unresolved"_s).toArray(), unresolved);
    const QJsonObject line = result.value(u"items"_s).toArray().first().toObject();
    QCOMPARE(line.value(u"menu_item_id"_s).toString(), menu.dishId);
    QCOMPARE(line.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(line.value(u"matched_name"_s).toString(), u"Carbonara"_s);
    QVERIFY(model.received().contains("\"model\":\"m\""));
}

QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"

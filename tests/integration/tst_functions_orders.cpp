// Orders from creation to the table, and the kitchen's spoken commands on them.
#include "function_calls.h"
#include "realtime_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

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

class TestOrderFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cancelOrder();
    void orderLifecycle();
    void orderRefusals_data();
    void orderRefusals();
    void idempotentOrders();
    void concurrentOrders();
    void killedDuringABurst();
    void kitchenCommands_data();
    void kitchenCommands();
    void kitchenMenuAndRepeatCommands_data();
    void kitchenMenuAndRepeatCommands();
    void recallOutgoing_data();
    void recallOutgoing();
    void courseCommands_data();
    void courseCommands();
    void coursesHeldAndFired();

private:
    std::unique_ptr<ServerProcess> m_server;
};

void TestOrderFunctions::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestOrderFunctions::cancelOrder()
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

void TestOrderFunctions::orderLifecycle()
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

void TestOrderFunctions::orderRefusals_data()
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

void TestOrderFunctions::orderRefusals()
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

void TestOrderFunctions::idempotentOrders()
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

void TestOrderFunctions::concurrentOrders()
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
void TestOrderFunctions::killedDuringABurst()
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

void TestOrderFunctions::kitchenCommands_data()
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

void TestOrderFunctions::kitchenCommands()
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

void TestOrderFunctions::kitchenMenuAndRepeatCommands_data()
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

void TestOrderFunctions::kitchenMenuAndRepeatCommands()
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

void TestOrderFunctions::recallOutgoing_data()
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

void TestOrderFunctions::recallOutgoing()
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

void TestOrderFunctions::courseCommands_data()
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

void TestOrderFunctions::courseCommands()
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

void TestOrderFunctions::coursesHeldAndFired()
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

QTEST_GUILESS_MAIN(TestOrderFunctions)
#include "tst_functions_orders.moc"

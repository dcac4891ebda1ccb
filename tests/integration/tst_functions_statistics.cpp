// The evening in numbers: figures counted by the server from orders with known times.
#include "function_calls.h"
#include "rest_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The evening every case is read over: midnight to midnight in Rome, 8 December 2026.
const QDateTime kMidnight = QDateTime::fromString(u"2026-12-07T23:00:00.000Z"_s, Qt::ISODateWithMs);

QString at(qint64 seconds)
{
    return kMidnight.addSecs(seconds).toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

// One ticket: when it was ordered (seconds after midnight), and after how many seconds
// from the order it reached the pass and the table (-1: not yet).
struct Ticket {
    qint64 ordered;
    int outgoing = -1;
    int delivered = -1;
    QString status = u"DELIVERED"_s;
};

// Median and 90th percentile of one leg, and how many values they come from.
struct Leg {
    int count, median, p90;
};

QJsonObject periodBody(const QString &restaurantId, qint64 hours = 24)
{
    return {{u"restaurant_id"_s, restaurantId}, {u"from"_s, u"2026-12-08T00:00:00+01:00"_s},
        {u"to"_s, kMidnight.addSecs(hours * 3600).toString(Qt::ISODateWithMs)}};
}

} // namespace

class TestFunctionsStatistics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ticketTimes_data();
    void ticketTimes();
    void dishes();
    void refused_data();
    void refused();

private:
    // A restaurant with its owner and a table; returns the owner's token.
    QByteArray openRestaurant(QString &restaurantId, QString &tableId);
    QString addTicket(const QString &restaurantId, const QString &tableId, const Ticket &ticket);
    QJsonObject statistics(const QString &restaurantId, const QByteArray &token);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<RestFixture> m_fixture;
    int m_orderNumber = 0;
};

void TestFunctionsStatistics::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    QVERIFY(m_server->isRunning());
    m_fixture = std::make_unique<RestFixture>(*m_server);
}

QByteArray TestFunctionsStatistics::openRestaurant(QString &restaurantId, QString &tableId)
{
    restaurantId = m_fixture->addRestaurant(u"Trattoria"_s);
    const QString owner = m_fixture->addUser(uniqueEmail());
    m_fixture->addMember(restaurantId, owner, u"owner"_s);
    tableId = m_fixture->addTable(restaurantId, 1);
    return m_fixture->token(owner);
}

QString TestFunctionsStatistics::addTicket(const QString &restaurantId, const QString &tableId, const Ticket &ticket)
{
    const QString order = m_fixture->insert(u"orders"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"table_id"_s, tableId}, {u"order_number"_s, ++m_orderNumber},
            {u"status"_s, ticket.status}, {u"covers"_s, 2}, {u"created_at"_s, at(ticket.ordered)}});
    if (ticket.outgoing >= 0) {
        QVariantHash departure{{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, order}, {u"table_id"_s, tableId},
            {u"created_at"_s, at(ticket.ordered + ticket.outgoing)}};
        if (ticket.delivered >= 0)
            departure.insert(u"delivered_at"_s, at(ticket.ordered + ticket.delivered));
        m_fixture->insert(u"kitchen_departures"_s, departure);
    }
    return order;
}

QJsonObject TestFunctionsStatistics::statistics(const QString &restaurantId, const QByteArray &token)
{
    const TestReply reply = callFunction(*m_server, u"restaurant-statistics"_s, periodBody(restaurantId), token);
    if (reply.status != 200)
        qWarning() << reply.status << reply.body;
    return reply.json().object();
}

void TestFunctionsStatistics::ticketTimes_data()
{
    QTest::addColumn<QList<Ticket>>("tickets");
    QTest::addColumn<int>("orders");
    QTest::addColumn<Leg>("toOutgoing");
    QTest::addColumn<Leg>("toDelivered");
    QTest::addColumn<Leg>("toTable");

    const qint64 evening = 20 * 3600;
    QTest::newRow("one order served") << QList<Ticket>{{evening, 600, 720}} << 1 << Leg{1, 600, 600} << Leg{1, 120, 120}
                                      << Leg{1, 720, 720};
    QList<Ticket> ten;
    for (int i = 1; i <= 10; ++i)
        ten.append({evening + i * 60, i * 60, i * 60 + 30});
    // Nearest rank: the 5th and the 9th of ten.
    QTest::newRow("ten orders") << ten << 10 << Leg{10, 300, 540} << Leg{10, 30, 30} << Leg{10, 330, 570};
    QTest::newRow("three out of order, one still at the pass")
        << QList<Ticket>{{evening, 300, 400}, {evening + 10, 100, -1, u"OUT_FOR_DELIVERY"_s}, {evening + 20, 200, 260}}
        << 3 << Leg{3, 200, 300} << Leg{2, 60, 100} << Leg{2, 260, 400};
    QTest::newRow("cancelled, waiting and outside the day")
        << QList<Ticket>{{evening, 90, 150}, {evening + 5, 30, 60, u"CANCELLED"_s},
               {evening + 6, -1, -1, u"SUBMITTED"_s}, {-60, 30, 40}, {24 * 3600, 30, 40}}
        << 2 << Leg{1, 90, 90} << Leg{1, 60, 60} << Leg{1, 150, 150};
    QTest::newRow("no orders") << QList<Ticket>{} << 0 << Leg{0, 0, 0} << Leg{0, 0, 0} << Leg{0, 0, 0};
}

void TestFunctionsStatistics::ticketTimes()
{
    QFETCH(QList<Ticket>, tickets);
    QFETCH(int, orders);
    QFETCH(Leg, toOutgoing);
    QFETCH(Leg, toDelivered);
    QFETCH(Leg, toTable);

    QString restaurant, table, neighbour, neighbourTable;
    const QByteArray token = openRestaurant(restaurant, table);
    openRestaurant(neighbour, neighbourTable);
    QList<int> perHour(24, 0);
    for (const Ticket &ticket : tickets) {
        addTicket(restaurant, table, ticket);
        // The same evening next door, slower: none of it may count here.
        addTicket(neighbour, neighbourTable, {ticket.ordered, ticket.outgoing * 3, ticket.delivered * 3});
        if (ticket.ordered >= 0 && ticket.ordered < 24 * 3600 && ticket.status != u"CANCELLED")
            ++perHour[int(ticket.ordered / 3600)];
    }
    addTicket(neighbour, neighbourTable, {60, 10, 20});

    const QJsonObject figures = statistics(restaurant, token);
    QCOMPARE(figures.value(u"orders"_s).toInt(), orders);
    QCOMPARE(figures.value(u"covers"_s).toInt(), orders * 2);
    const QJsonObject legs = figures.value(u"ticket_times"_s).toObject();
    const auto check = [&](const char *name, const Leg &expected) {
        const QJsonObject leg = legs.value(QLatin1StringView(name)).toObject();
        QCOMPARE(leg.value(u"count"_s).toInt(), expected.count);
        QCOMPARE(leg.value(u"median_seconds"_s).toInt(), expected.median);
        QCOMPARE(leg.value(u"p90_seconds"_s).toInt(), expected.p90);
    };
    check("to_outgoing", toOutgoing);
    check("to_delivered", toDelivered);
    check("to_table", toTable);

    QList<int> hours;
    for (const QJsonValue &count : figures.value(u"orders_per_hour"_s).toArray())
        hours.append(count.toInt());
    QCOMPARE(hours, perHour);
}

// Dishes by quantity sold, and by their time in the kitchen: a later course counts from
// its «marcia» to the departure that took it out, not from the order.
void TestFunctionsStatistics::dishes()
{
    QString restaurant, table, neighbour, neighbourTable;
    const QByteArray token = openRestaurant(restaurant, table);
    openRestaurant(neighbour, neighbourTable);
    const qint64 evening = 21 * 3600;
    const auto line = [&](const QString &restaurantId, const QString &order, const QString &name, int quantity,
                          qint64 fired, const QString &status = u"DELIVERED"_s) {
        QVariantHash values{{u"order_id"_s, order}, {u"restaurant_id"_s, restaurantId}, {u"item_name_snapshot"_s, name},
            {u"quantity"_s, quantity}, {u"status"_s, status}};
        if (fired >= 0)
            values.insert(u"fired_at"_s, at(fired));
        m_fixture->insert(u"order_items"_s, values);
    };
    // Order 1: carbonara out after 10 minutes, tiramisù fired at +30 and out at +34.
    const QString first = addTicket(restaurant, table, {evening, 600, 700});
    m_fixture->insert(u"kitchen_departures"_s,
        {{u"restaurant_id"_s, restaurant}, {u"order_id"_s, first}, {u"table_id"_s, table},
            {u"created_at"_s, at(evening + 34 * 60)}});
    line(restaurant, first, u"Carbonara"_s, 2, evening);
    line(restaurant, first, u"Tiramisù"_s, 1, evening + 30 * 60);
    // Order 2: carbonara and amatriciana out after 20 minutes; a cancelled line and one
    // still waiting for «marcia» count for nothing.
    const QString second = addTicket(restaurant, table, {evening + 60, 1200, 1300});
    line(restaurant, second, u"Carbonara"_s, 1, evening + 60);
    line(restaurant, second, u"Amatriciana"_s, 3, evening + 60);
    line(restaurant, second, u"Gricia"_s, 5, evening + 60, u"CANCELLED"_s);
    line(restaurant, second, u"Panna cotta"_s, 4, -1, u"ACCEPTED"_s);
    // Next door sells a lot of gricia, slowly.
    const QString other = addTicket(neighbour, neighbourTable, {evening, 5000, 5100});
    line(neighbour, other, u"Gricia"_s, 9, evening);

    const QJsonObject figures = statistics(restaurant, token);
    QStringList top;
    for (const QJsonValue &dish : figures.value(u"top_dishes"_s).toArray())
        top.append(u"%1 %2"_s.arg(dish[u"name"_s].toString()).arg(dish[u"quantity"_s].toInt()));
    QCOMPARE(top, (QStringList{u"Panna cotta 4"_s, u"Amatriciana 3"_s, u"Carbonara 3"_s, u"Tiramisù 1"_s}));

    QStringList slowest;
    for (const QJsonValue &dish : figures.value(u"slowest_dishes"_s).toArray())
        slowest.append(u"%1 %2×: %3 / %4"_s.arg(dish[u"name"_s].toString())
                           .arg(dish[u"count"_s].toInt())
                           .arg(dish[u"median_seconds"_s].toInt())
                           .arg(dish[u"p90_seconds"_s].toInt()));
    QCOMPARE(slowest,
        (QStringList{u"Amatriciana 1×: 1200 / 1200"_s, u"Carbonara 2×: 600 / 1200"_s, u"Tiramisù 1×: 240 / 240"_s}));
}

void TestFunctionsStatistics::refused_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("administrator") << u"admin"_s << QJsonObject{} << 403 << u"FORBIDDEN"_s;
    QTest::newRow("kitchen") << u"kitchen"_s << QJsonObject{} << 403 << u"FORBIDDEN"_s;
    QTest::newRow("owner of another restaurant") << u"stranger"_s << QJsonObject{} << 403 << u"FORBIDDEN"_s;
    QTest::newRow("end before start") << u"owner"_s << QJsonObject{{u"to"_s, u"2026-12-07T22:00:00Z"_s}} << 422
                                      << u"VALIDATION_ERROR"_s;
    QTest::newRow("longer than a week") << u"owner"_s << QJsonObject{{u"to"_s, u"2026-12-20T23:00:00Z"_s}} << 422
                                        << u"VALIDATION_ERROR"_s;
    QTest::newRow("time without its zone")
        << u"owner"_s << QJsonObject{{u"from"_s, u"2026-12-08T00:00:00"_s}} << 422 << u"VALIDATION_ERROR"_s;
}

void TestFunctionsStatistics::refused()
{
    QFETCH(QString, who);
    QFETCH(QJsonObject, changes);
    QFETCH(int, status);
    QFETCH(QString, code);

    QString restaurant, table, elsewhere, elsewhereTable;
    QByteArray token = openRestaurant(restaurant, table);
    addTicket(restaurant, table, {20 * 3600, 600, 700});
    if (who == u"stranger") {
        token = openRestaurant(elsewhere, elsewhereTable);
    } else if (who != u"owner") {
        const QString member = m_fixture->addUser(uniqueEmail());
        m_fixture->addMember(restaurant, member, who, {u"settings.manage"_s, u"tables.manage"_s});
        token = m_fixture->token(member);
    }
    QJsonObject body = periodBody(restaurant);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        body.insert(it.key(), it.value());

    const TestReply reply = callFunction(*m_server, u"restaurant-statistics"_s, body, token);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    QVERIFY(!reply.body.contains("ticket_times"));
}

QTEST_GUILESS_MAIN(TestFunctionsStatistics)
#include "tst_functions_statistics.moc"

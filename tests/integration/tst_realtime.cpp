#include "realtime/postgres_changes_filter.h"
#include "realtime/realtime_socket.h"
#include "realtime_fixture.h"
#include "rest_fixture.h"
#include "server_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject binding(const QString &event, const QString &table, const QString &filter = {})
{
    QJsonObject out{{u"event"_s, event}, {u"schema"_s, u"public"_s}, {u"table"_s, table}};
    if (!filter.isEmpty())
        out.insert(u"filter"_s, filter);
    return out;
}

QString status(const PhoenixFrame &frame)
{
    return frame.payload.value(u"status"_s).toString();
}

// An in-list of `count` made-up restaurant ids.
QString inFilter(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(newId());
    return u"restaurant_id=in.("_s + ids.join(u',') + u')';
}

QString reason(const PhoenixFrame &frame)
{
    return frame.payload.value(u"response"_s).toObject().value(u"reason"_s).toString();
}

QStringList events(const QList<PhoenixFrame> &frames)
{
    QStringList out;
    for (const PhoenixFrame &frame : frames)
        out.append(frame.event);
    return out;
}

} // namespace

// The realtime socket: Phoenix framing, joins, refusals, and which subscribers see a change.
class TestRealtime : public QObject {
    Q_OBJECT

private slots:
    void filterMatching_data();
    void filterMatching();
    void upgradeNeedsThePublishableKey_data();
    void upgradeNeedsThePublishableKey();
    void joinReplyAndHeartbeatInBothFramings_data();
    void joinReplyAndHeartbeatInBothFramings();
    void refusedJoin_data();
    void refusedJoin();
    void channelClosesWhenItsTokenStopsBeingValid_data();
    void channelClosesWhenItsTokenStopsBeingValid();
    void changesReachOnlyMatchingReaders();
    void aMemberLetGoHearsNoLaterWrite();
    void bindingsAreCappedPerConnectionAndUser();
    void victimHearsItsChangesBesideCappedBindings();
    void writesAreAnsweredWhileHeavyBindingsAreWeighed();
    void joinsAreRateLimitedPerConnection();
    void changesCrossServerProcesses();
    void malformedFramesAreSurvived_data();
    void malformedFramesAreSurvived();

private:
    std::unique_ptr<ServerProcess> m_server; // shared by the tests that need no rows of their own
};

void TestRealtime::filterMatching_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("matches");
    const QString id = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    QTest::newRow("uuid eq ignores case") << u"id=eq."_s + id.toUpper() << QJsonObject{{u"id"_s, id}} << true;
    QTest::newRow("uuid neq") << u"id=neq."_s + id << QJsonObject{{u"id"_s, id}} << false;
    QTest::newRow("numbers compare as numbers") << u"covers=lt.10"_s << QJsonObject{{u"covers"_s, 9}} << true;
    QTest::newRow("gte at the bound") << u"covers=gte.9"_s << QJsonObject{{u"covers"_s, 9}} << true;
    QTest::newRow("gt at the bound") << u"covers=gt.9"_s << QJsonObject{{u"covers"_s, 9}} << false;
    QTest::newRow("timestamps compare as instants")
        << u"created_at=lte.2026-01-01T10:00:00Z"_s << QJsonObject{{u"created_at"_s, u"2026-01-01T10:00:00.000Z"_s}}
        << true;
    QTest::newRow("timestamp after") << u"created_at=gt.2026-01-01T10:00:00+01:00"_s
                                     << QJsonObject{{u"created_at"_s, u"2026-01-01T09:30:00.000Z"_s}} << true;
    QTest::newRow("in hits") << u"status=in.(SUBMITTED,\"IN PREP\")"_s << QJsonObject{{u"status"_s, u"IN PREP"_s}}
                             << true;
    QTest::newRow("in misses") << u"status=in.(SUBMITTED,READY)"_s << QJsonObject{{u"status"_s, u"SERVED"_s}} << false;
    QTest::newRow("boolean kept as 0/1") << u"active=eq.false"_s << QJsonObject{{u"active"_s, 0}} << true;
    QTest::newRow("null matches not even neq")
        << u"status=neq.READY"_s << QJsonObject{{u"status"_s, QJsonValue::Null}} << false;
    QTest::newRow("missing column matches nothing") << u"status=eq.READY"_s << QJsonObject{} << false;
}

void TestRealtime::filterMatching()
{
    QFETCH(QString, filter);
    QFETCH(QJsonObject, record);
    QFETCH(bool, matches);
    using namespace orvenna::server;
    TableSchema table{.name = u"orders"_s,
        .columns = {{u"id"_s, ColumnType::uuid}, {u"covers"_s, ColumnType::integer}, {u"status"_s, ColumnType::text},
            {u"active"_s, ColumnType::boolean}, {u"created_at"_s, ColumnType::timestamp}},
        .primaryKey = {u"id"_s}};
    const std::optional<PostgresChangesFilter> parsed = PostgresChangesFilter::parse(filter, table);
    QVERIFY(parsed);
    RecordValues values(record);
    QCOMPARE(parsed->matches(values), matches);
}

void TestRealtime::upgradeNeedsThePublishableKey_data()
{
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("statusCode");
    QTest::newRow("publishable key") << u"publishable"_s << QByteArray("101");
    QTest::newRow("no key") << QString() << QByteArray("401");
    QTest::newRow("wrong key") << u"sb_publishable_nope"_s << QByteArray("401");
}

void TestRealtime::upgradeNeedsThePublishableKey()
{
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, statusCode);
    if (!m_server)
        m_server = std::make_unique<ServerProcess>();
    QVERIFY(m_server->isRunning());
    if (apiKey == u"publishable"_s)
        apiKey = m_server->publishableKey();
    const QString query = apiKey.isNull() ? u"vsn=2.0.0"_s : u"apikey=%1&vsn=2.0.0"_s.arg(apiKey);
    const QByteArray answer = realtimeUpgradeAnswer(*m_server, query);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + statusCode), answer.constData());
    if (statusCode != "101")
        QVERIFY2(!answer.contains("101 Switching"), answer.constData()); // refused means not upgraded after all
}

void TestRealtime::joinReplyAndHeartbeatInBothFramings_data()
{
    QTest::addColumn<QString>("vsn");
    QTest::addColumn<QChar>("opening");
    QTest::newRow("1.0.0 objects") << u"1.0.0"_s << QChar(u'{');
    QTest::newRow("2.0.0 arrays") << u"2.0.0"_s << QChar(u'[');
}

void TestRealtime::joinReplyAndHeartbeatInBothFramings()
{
    QFETCH(QString, vsn);
    QFETCH(QChar, opening);
    ServerProcess server;
    RestFixture rows(server);
    const QString restaurant = rows.addRestaurant(u"Da Gino"_s);
    const QString user = rows.addUser(u"gino@example.com"_s);
    rows.addMember(restaurant, user, u"owner"_s);

    RealtimeClient client(server, vsn, server.publishableKey());
    QVERIFY(client.open());
    const QString channel = u"orders:"_s + restaurant;
    const QJsonArray sent{binding(u"*"_s, u"orders"_s, u"restaurant_id=eq."_s + restaurant),
        binding(u"UPDATE"_s, u"kitchen_departures"_s)};
    const std::optional<PhoenixFrame> reply = client.join(channel, sent, QString::fromUtf8(rows.token(user)), u"3"_s);
    QVERIFY(reply);
    QCOMPARE(reply->raw.front(), opening);
    QCOMPARE(reply->event, u"phx_reply"_s);
    QCOMPARE(reply->topic, u"realtime:"_s + channel);
    QCOMPARE(reply->ref, QJsonValue(u"3"_s));
    QCOMPARE(reply->joinRef, QJsonValue(u"3"_s));
    QCOMPARE(status(*reply), u"ok"_s);

    // Bindings come back in order, exactly as sent, each with a numeric id.
    const QJsonArray answered = reply->payload.value(u"response"_s).toObject().value(u"postgres_changes"_s).toArray();
    QCOMPARE(answered.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QJsonObject withoutId = answered.at(i).toObject();
        QVERIFY(withoutId.take(u"id"_s).isDouble());
        QCOMPARE(withoutId, sent.at(i).toObject());
    }

    const std::optional<PhoenixFrame> system = client.next();
    QVERIFY(system);
    QCOMPARE(system->event, u"system"_s);
    QCOMPARE(system->ref, QJsonValue(QJsonValue::Null));
    QCOMPARE(system->payload,
        (QJsonObject{{u"channel"_s, channel}, {u"extension"_s, u"postgres_changes"_s},
            {u"message"_s, u"Subscribed to PostgreSQL"_s}, {u"status"_s, u"ok"_s}}));

    client.send(QJsonValue::Null, u"7"_s, u"phoenix"_s, u"heartbeat"_s, {});
    const std::optional<PhoenixFrame> heartbeat = client.next();
    QVERIFY(heartbeat);
    QCOMPARE(heartbeat->raw.front(), opening);
    QCOMPARE(heartbeat->topic, u"phoenix"_s);
    QCOMPARE(heartbeat->event, u"phx_reply"_s);
    QCOMPARE(heartbeat->ref, QJsonValue(u"7"_s));
    QCOMPARE(heartbeat->payload, (QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject{}}}));
}

void TestRealtime::refusedJoin_data()
{
    QTest::addColumn<QString>("token"); // "member": a valid token of a member
    QTest::addColumn<QJsonObject>("binding");
    const QJsonObject orders = binding(u"*"_s, u"orders"_s);
    QTest::newRow("garbage token") << u"not-a-jwt"_s << orders;
    QTest::newRow("expired token") << u"expired"_s << orders;
    QTest::newRow("unknown table") << u"member"_s << binding(u"*"_s, u"no_such_table"_s);
    QTest::newRow("other schema") << u"member"_s
                                  << QJsonObject{
                                         {u"event"_s, u"*"_s}, {u"schema"_s, u"auth"_s}, {u"table"_s, u"users"_s}};
    QTest::newRow("unknown event") << u"member"_s << binding(u"TRUNCATE"_s, u"orders"_s);
    QTest::newRow("filter on unknown column") << u"member"_s << binding(u"*"_s, u"orders"_s, u"nope=eq.1"_s);
    QTest::newRow("unknown filter operator") << u"member"_s << binding(u"*"_s, u"orders"_s, u"status=like.x"_s);
    QTest::newRow("non-numeric value for a number") << u"member"_s << binding(u"*"_s, u"orders"_s, u"covers=gt.many"_s);
    QTest::newRow("in-list over its cap") << u"member"_s << binding(u"*"_s, u"orders"_s, inFilter(101));
}

void TestRealtime::refusedJoin()
{
    QFETCH(QString, token);
    QFETCH(QJsonObject, binding);
    if (!m_server) {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->isRunning());
    }
    if (token == u"member"_s || token == u"expired"_s) {
        const QString user = RestFixture(*m_server).addUser(uniqueEmail());
        token = QString::fromUtf8(signedAccessToken(*m_server, user, token == u"member"_s ? 600 : -60));
    }

    RealtimeClient client(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(client.open());
    const std::optional<PhoenixFrame> reply = client.join(u"room"_s, QJsonArray{binding}, token);
    QVERIFY(reply);
    QCOMPARE(reply->event, u"phx_reply"_s);
    QCOMPARE(status(*reply), u"error"_s);
    QVERIFY(!reply->payload.value(u"response"_s).toObject().value(u"reason"_s).toString().isEmpty());
    const std::optional<PhoenixFrame> close = client.next();
    QVERIFY(close);
    QCOMPARE(close->event, u"phx_close"_s);
    QCOMPARE(close->topic, u"realtime:room"_s);
    QVERIFY(client.drainUntilHeartbeat()); // the socket itself stays usable
}

void TestRealtime::channelClosesWhenItsTokenStopsBeingValid_data()
{
    QTest::addColumn<qint64>("joinLifetime");
    QTest::addColumn<QString>("replacement"); // sent as access_token after the join, unless empty
    QTest::newRow("token expires") << qint64(2) << QString();
    QTest::newRow("invalid replacement") << qint64(600) << u"not-a-jwt"_s;
}

void TestRealtime::channelClosesWhenItsTokenStopsBeingValid()
{
    QFETCH(qint64, joinLifetime);
    QFETCH(QString, replacement);
    if (!m_server) {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->isRunning());
    }
    const QString user = RestFixture(*m_server).addUser(uniqueEmail());
    RealtimeClient client(*m_server, u"1.0.0"_s, m_server->publishableKey());
    QVERIFY(client.open());
    const std::optional<PhoenixFrame> reply = client.join(u"room"_s, QJsonArray{binding(u"*"_s, u"orders"_s)},
        QString::fromUtf8(signedAccessToken(*m_server, user, joinLifetime)));
    QVERIFY(reply);
    QCOMPARE(status(*reply), u"ok"_s);
    QCOMPARE(client.next()->event, u"system"_s); // subscribed

    if (!replacement.isEmpty())
        client.send(u"1"_s, u"2"_s, u"realtime:room"_s, u"access_token"_s, {{u"access_token"_s, replacement}});
    const std::optional<PhoenixFrame> system = client.next(joinLifetime * 1000 + 5000);
    QVERIFY(system);
    QCOMPARE(system->event, u"system"_s);
    QCOMPARE(status(*system), u"error"_s);
    const std::optional<PhoenixFrame> close = client.next();
    QVERIFY(close);
    QCOMPARE(close->event, u"phx_close"_s);
    QCOMPARE(close->topic, u"realtime:room"_s);

    // The channel is gone: the server no longer knows the topic.
    client.send(u"1"_s, u"9"_s, u"realtime:room"_s, u"phx_leave"_s, {});
    const std::optional<PhoenixFrame> leave = client.next();
    QVERIFY(leave);
    QCOMPARE(status(*leave), u"error"_s);
}

void TestRealtime::changesReachOnlyMatchingReaders()
{
    ServerProcess server;
    QVERIFY(server.isRunning());
    RestFixture rows(server);
    const SeededRestaurant first = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const SeededRestaurant second = rows.seedRestaurant(u"Da Pino"_s, u"pino@example.com"_s);
    const QString cook = rows.addUser(u"cook@example.com"_s);
    rows.addMember(first.restaurant, cook, u"kitchen"_s);

    const QString onFirst = u"restaurant_id=eq."_s + first.restaurant;
    struct Subscriber {
        QString name;
        QJsonValue token;
        QString filter;
        bool receives;
    };
    const QList<Subscriber> subscribers = {
        {u"member"_s, QString::fromUtf8(rows.token(cook)), onFirst, true},
        {u"member, other restaurant's filter"_s, QString::fromUtf8(rows.token(cook)),
            u"restaurant_id=eq."_s + second.restaurant, false},
        {u"member, filter on another column"_s, QString::fromUtf8(rows.token(cook)),
            u"departure_type=neq.ORDER_OUTGOING"_s, false},
        {u"member of another restaurant"_s, QString::fromUtf8(rows.token(second.owner)), onFirst, false},
        {u"anonymous"_s, server.publishableKey(), onFirst, false},
        {u"no token"_s, QJsonValue(QJsonValue::Undefined), onFirst, false},
    };
    std::vector<std::unique_ptr<RealtimeClient>> clients;
    for (const Subscriber &subscriber : subscribers) {
        auto client = std::make_unique<RealtimeClient>(server, u"2.0.0"_s, server.publishableKey());
        QVERIFY(client->open());
        const std::optional<PhoenixFrame> reply = client->join(u"departures"_s,
            QJsonArray{binding(u"UPDATE"_s, u"kitchen_departures"_s, subscriber.filter)}, subscriber.token);
        QVERIFY2(reply && status(*reply) == u"ok"_s, qPrintable(subscriber.name));
        QCOMPARE(client->next()->event, u"system"_s);
        clients.push_back(std::move(client));
    }
    // A second, catch-all binding on the member's socket shows ids naming every match.
    const std::optional<PhoenixFrame> catchAllJoin = clients.front()->join(u"everything"_s,
        QJsonArray{binding(u"*"_s, u"kitchen_departures"_s), binding(u"INSERT"_s, u"kitchen_departures"_s),
            binding(u"*"_s, u"kitchen_departures"_s, onFirst)},
        QString::fromUtf8(rows.token(cook)), u"2"_s);
    QVERIFY(catchAllJoin && status(*catchAllJoin) == u"ok"_s);
    const QJsonArray everythingIds
        = catchAllJoin->payload.value(u"response"_s).toObject().value(u"postgres_changes"_s).toArray();
    QCOMPARE(clients.front()->next()->event, u"system"_s);

    const TestReply patch = sendRequest(server, "PATCH", u"/rest/v1/kitchen_departures?id=eq."_s + first.departure,
        R"({"problem_note":"manca il sale"})", rows.token(cook));
    QVERIFY2(patch.status == 204 || patch.status == 200, patch.body.constData());

    for (size_t i = 0; i < clients.size(); ++i) {
        const std::optional<QList<PhoenixFrame>> seen = clients[i]->drainUntilHeartbeat();
        QVERIFY2(seen, qPrintable(subscribers[i].name));
        QStringList expected;
        if (subscribers[i].receives)
            expected = {u"postgres_changes"_s, u"postgres_changes"_s};
        QVERIFY2(events(*seen) == expected, qPrintable(subscribers[i].name + u": "_s + events(*seen).join(u',')));
        if (!subscribers[i].receives)
            continue;

        // Channels are not ordered against each other; find each by its topic.
        const bool departuresFirst = seen->at(0).topic == u"realtime:departures"_s;
        const PhoenixFrame &change = seen->at(departuresFirst ? 0 : 1);
        const PhoenixFrame &catchAll = seen->at(departuresFirst ? 1 : 0);
        QCOMPARE(change.topic, u"realtime:departures"_s);
        QCOMPARE(change.joinRef, QJsonValue(QJsonValue::Null));
        QCOMPARE(change.ref, QJsonValue(QJsonValue::Null));
        QCOMPARE(change.payload.value(u"ids"_s).toArray().size(), 1);
        const QJsonObject data = change.payload.value(u"data"_s).toObject();
        QCOMPARE(data.value(u"schema"_s).toString(), u"public"_s);
        QCOMPARE(data.value(u"table"_s).toString(), u"kitchen_departures"_s);
        QCOMPARE(data.value(u"type"_s).toString(), u"UPDATE"_s);
        QVERIFY(!data.value(u"commit_timestamp"_s).toString().isEmpty());
        QVERIFY(data.value(u"errors"_s).isNull());
        QVERIFY(data.value(u"columns"_s)
                    .toArray()
                    .contains(QJsonObject{{u"name"_s, u"problem_note"_s}, {u"type"_s, u"text"_s}}));
        QCOMPARE(data.value(u"record"_s).toObject().value(u"problem_note"_s).toString(), u"manca il sale"_s);
        QCOMPARE(data.value(u"record"_s).toObject().value(u"id"_s).toString(), first.departure);
        QCOMPARE(data.value(u"old_record"_s).toObject().value(u"id"_s).toString(), first.departure);

        QCOMPARE(catchAll.topic, u"realtime:everything"_s);
        QCOMPARE(catchAll.payload.value(u"ids"_s).toArray(),
            (QJsonArray{everythingIds.at(0).toObject().value(u"id"_s), everythingIds.at(2).toObject().value(u"id"_s)}));
    }

    // After leaving, the member's channel hears nothing more.
    RealtimeClient &member = *clients.front();
    member.send(u"1"_s, u"8"_s, u"realtime:departures"_s, u"phx_leave"_s, {});
    const std::optional<PhoenixFrame> left = member.next();
    QVERIFY(left);
    QCOMPARE(left->ref, QJsonValue(u"8"_s));
    QCOMPARE(status(*left), u"ok"_s);
    QCOMPARE(sendRequest(server, "PATCH", u"/rest/v1/kitchen_departures?id=eq."_s + first.departure,
                 R"({"problem_note":"ancora sale"})", rows.token(cook))
                 .status
            / 100,
        2);
    const std::optional<QList<PhoenixFrame>> afterLeave = member.drainUntilHeartbeat();
    QVERIFY(afterLeave);
    QCOMPARE(afterLeave->size(), 1);
    QCOMPARE(afterLeave->front().topic, u"realtime:everything"_s);
}

// Who may read a change is looked up once for all the changes of a write: the next
// write looks again, so a member let go in between hears nothing of it.
void TestRealtime::aMemberLetGoHearsNoLaterWrite()
{
    ServerProcess server;
    QVERIFY(server.isRunning());
    RestFixture rows(server);
    const SeededRestaurant first = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const QString cook = rows.addUser(u"cook@example.com"_s);
    rows.addMember(first.restaurant, cook, u"kitchen"_s);
    RealtimeClient client(server, u"2.0.0"_s, server.publishableKey());
    QVERIFY(client.open());
    const std::optional<PhoenixFrame> joined = client.join(u"departures"_s,
        QJsonArray{binding(u"UPDATE"_s, u"kitchen_departures"_s, u"restaurant_id=eq."_s + first.restaurant)},
        QString::fromUtf8(rows.token(cook)));
    QVERIFY(joined && status(*joined) == u"ok"_s);
    QCOMPARE(client.next()->event, u"system"_s);

    const auto noteAndDrain = [&](const QString &note) {
        const TestReply patch = sendRequest(server, "PATCH", u"/rest/v1/kitchen_departures?id=eq."_s + first.departure,
            QJsonDocument(QJsonObject{{u"problem_note"_s, note}}).toJson(), rows.token(first.owner));
        if (patch.status / 100 != 2)
            qWarning("PATCH answered %d: %s", patch.status, patch.body.constData());
        return client.drainUntilHeartbeat();
    };
    const std::optional<QList<PhoenixFrame>> whileMember = noteAndDrain(u"manca il sale"_s);
    QVERIFY(whileMember);
    QCOMPARE(events(*whileMember), QStringList{u"postgres_changes"_s});

    rows.value(u"UPDATE restaurant_members SET status = 'removed' WHERE user_id = ?"_s, {cook});
    const std::optional<QList<PhoenixFrame>> afterwards = noteAndDrain(u"troppo pepe"_s);
    QVERIFY(afterwards);
    QCOMPARE(events(*afterwards), QStringList());
}

void TestRealtime::bindingsAreCappedPerConnectionAndUser()
{
    if (!m_server) {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->isRunning());
    }
    const QString user = RestFixture(*m_server).addUser(uniqueEmail());
    const QString token = QString::fromUtf8(signedAccessToken(*m_server, user, 600));
    QJsonArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.append(binding(u"*"_s, u"orders"_s, inFilter(100)));

    // Joins channels of sixteen bindings until one is refused; returns how many were
    // taken and the refusal's reason.
    const auto fill = [&](RealtimeClient &client) {
        for (int channel = 0;; ++channel) {
            const std::optional<PhoenixFrame> reply
                = client.join(u"c%1"_s.arg(channel), sixteen, token, QString::number(channel + 1));
            if (!reply || status(*reply) != u"ok"_s) {
                client.next(); // phx_close
                return std::pair{channel, reply ? reason(*reply) : QString()};
            }
            client.next(); // subscribed
        }
    };
    std::vector<std::unique_ptr<RealtimeClient>> sockets;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<RealtimeClient>(*m_server, u"2.0.0"_s, m_server->publishableKey()));
        QVERIFY(sockets.back()->open());
    }
    const auto [first, firstReason] = fill(*sockets[0]);
    QCOMPARE(first, 4);
    QVERIFY2(firstReason.contains(u"on one connection"_s), qPrintable(firstReason));
    const auto [second, secondReason] = fill(*sockets[1]);
    QCOMPARE(second, 4);
    const auto [third, thirdReason] = fill(*sockets[2]);
    QCOMPARE(third, 0);
    QVERIFY2(thirdReason.contains(u"of one user"_s), qPrintable(thirdReason));

    // Leaving gives the user's share back.
    sockets[0]->send(u"1"_s, u"90"_s, u"realtime:c0"_s, u"phx_leave"_s, {});
    const std::optional<PhoenixFrame> left = sockets[0]->next();
    QVERIFY(left && status(*left) == u"ok"_s);
    const std::optional<PhoenixFrame> again = sockets[2]->join(u"again"_s, sixteen, token, u"50"_s);
    QVERIFY(again);
    QCOMPARE(status(*again), u"ok"_s);
}

void TestRealtime::victimHearsItsChangesBesideCappedBindings()
{
    ServerProcess server;
    QVERIFY(server.isRunning());
    RestFixture rows(server);
    const SeededRestaurant attacker = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const SeededRestaurant victim = rows.seedRestaurant(u"Da Pino"_s, u"pino@example.com"_s);

    // The attacker fills every binding the caps leave, each with the longest in-list,
    // all matching its own restaurant's rows.
    const std::vector<std::unique_ptr<RealtimeClient>> attackers
        = heavySubscriber(server, rows.token(attacker.owner), attacker.restaurant);
    QCOMPARE(attackers.size(), 2);

    RealtimeClient listener(server, u"2.0.0"_s, server.publishableKey());
    QVERIFY(listener.open());
    const std::optional<PhoenixFrame> joined = listener.join(u"tables"_s,
        QJsonArray{binding(u"*"_s, u"tables"_s, u"restaurant_id=eq."_s + victim.restaurant)},
        QString::fromUtf8(rows.token(victim.owner)));
    QVERIFY(joined && status(*joined) == u"ok"_s);
    QCOMPARE(listener.next()->event, u"system"_s);

    for (const auto &[table, owner] :
        {std::pair{attacker.table1, attacker.owner}, std::pair{victim.table1, victim.owner}}) {
        const TestReply patch
            = sendRequest(server, "PATCH", u"/rest/v1/tables?id=eq."_s + table, R"({"capacity":6})", rows.token(owner));
        QVERIFY2(patch.status / 100 == 2, patch.body.constData());
    }
    const std::optional<PhoenixFrame> change = listener.next(10000);
    QVERIFY(change);
    QCOMPARE(change->event, u"postgres_changes"_s);
    QCOMPARE(change->payload.value(u"data"_s).toObject().value(u"record"_s).toObject().value(u"id"_s).toString(),
        victim.table1);
    // Every attacker channel heard its own change, once each.
    const std::optional<QList<PhoenixFrame>> heard = attackers.front()->drainUntilHeartbeat();
    QVERIFY(heard);
    QCOMPARE(events(*heard).count(u"postgres_changes"_s), 4);
}

void TestRealtime::writesAreAnsweredWhileHeavyBindingsAreWeighed()
{
    ServerProcess server;
    QVERIFY(server.isRunning());
    RestFixture rows(server);
    const SeededRestaurant attacker = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const SeededRestaurant victim = rows.seedRestaurant(u"Da Pino"_s, u"pino@example.com"_s);
    const QString accomplice = rows.addUser(u"nino@example.com"_s);
    rows.addMember(attacker.restaurant, accomplice, u"admin"_s);
    std::vector<std::unique_ptr<RealtimeClient>> attackers
        = heavySubscriber(server, rows.token(attacker.owner), attacker.restaurant);
    for (auto &socket : heavySubscriber(server, rows.token(accomplice), attacker.restaurant))
        attackers.push_back(std::move(socket));
    QCOMPARE(attackers.size(), 4);

    // One write of the attacker makes a thousand changes, each weighed on 256 bindings.
    constexpr int added = 1000;
    QJsonArray tables;
    for (int i = 0; i < added; ++i)
        tables.append(QJsonObject{{u"restaurant_id"_s, attacker.restaurant}, {u"table_number"_s, 100 + i}});
    const TestReply bulk = sendRequest(server, "POST", u"/rest/v1/tables"_s,
        QJsonDocument(tables).toJson(QJsonDocument::Compact), rows.token(attacker.owner));
    QVERIFY2(bulk.status == 201, qPrintable(QString::number(bulk.status) + u' ' + QString::fromUtf8(bulk.body)));

    // The victim's write is answered, and so is a heartbeat on an attacker's socket,
    // while that socket still has changes of the attacker's write to hear.
    const TestReply patch = sendRequest(
        server, "PATCH", u"/rest/v1/tables?id=eq."_s + victim.table1, R"({"capacity":6})", rows.token(victim.owner));
    QVERIFY2(patch.status / 100 == 2, patch.body.constData());
    const std::optional<QList<PhoenixFrame>> early = attackers.front()->drainUntilHeartbeat();
    QVERIFY(early);
    const qsizetype expected = 4 * added; // each of the socket's four channels hears each change
    qsizetype heard = events(*early).count(u"postgres_changes"_s);
    QVERIFY2(heard < expected, "the heartbeat waited for every change to be weighed");

    // Then every change reaches every channel of the socket, once.
    QHash<QString, int> byTopic;
    for (const PhoenixFrame &frame : *early)
        byTopic[frame.topic] += frame.event == u"postgres_changes"_s;
    while (heard < expected) {
        const std::optional<PhoenixFrame> frame = attackers.front()->next(10000);
        QVERIFY2(frame, qPrintable(u"%1 of %2 changes heard"_s.arg(heard).arg(expected)));
        QCOMPARE(frame->event, u"postgres_changes"_s);
        ++byTopic[frame->topic];
        ++heard;
    }
    for (int channel = 0; channel < 4; ++channel)
        QCOMPARE(byTopic.value(u"realtime:c%1"_s.arg(channel)), added);
}

void TestRealtime::joinsAreRateLimitedPerConnection()
{
    if (!m_server) {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->isRunning());
    }
    using orvenna::server::RealtimeSocket;
    // Anonymous joins as large as a message may be: each is read in full, though it sees no rows.
    QJsonArray sixteen;
    for (int i = 0; i < RealtimeSocket::maxBindingsPerChannel; ++i)
        sixteen.append(binding(u"*"_s, u"orders"_s, inFilter(100)));
    RealtimeClient client(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(client.open());
    // Twice the burst at once: however slowly they are read, far fewer allowances come back meanwhile.
    const int sent = 2 * RealtimeSocket::joinBurst;
    const QJsonObject payload{
        {u"config"_s, QJsonObject{{u"postgres_changes"_s, sixteen}}}, {u"access_token"_s, m_server->publishableKey()}};
    for (int join = 0; join < sent; ++join)
        client.send(QString::number(join), QString::number(join), u"realtime:again"_s, u"phx_join"_s, payload);
    int accepted = 0;
    int refused = 0;
    while (accepted + refused < sent) {
        const std::optional<PhoenixFrame> frame = client.next(10000);
        QVERIFY(frame);
        if (frame->event != u"phx_reply"_s)
            continue; // subscribed, or the channel closed after a refusal
        if (status(*frame) == u"ok"_s) {
            ++accepted;
            continue;
        }
        ++refused;
        QVERIFY2(reason(*frame).startsWith(u"Too many joins on one connection"_s), qPrintable(reason(*frame)));
    }
    QVERIFY2(accepted >= RealtimeSocket::joinBurst, qPrintable(QString::number(accepted)));
    QVERIFY2(refused > 0, "every join was taken");
    QVERIFY(client.drainUntilHeartbeat()); // the connection stays open

    // Another connection has an allowance of its own.
    RealtimeClient other(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(other.open());
    const std::optional<PhoenixFrame> joined = other.join(u"again"_s, sixteen, m_server->publishableKey());
    QVERIFY(joined && status(*joined) == u"ok"_s);
}

void TestRealtime::malformedFramesAreSurvived_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("socketSurvives");
    QTest::newRow("not JSON") << QByteArray("{{{") << false << true;
    QTest::newRow("object in array framing")
        << QByteArray(R"({"topic":"phoenix","event":"heartbeat"})") << false << true;
    QTest::newRow("short array") << QByteArray(R"([null,"1","phoenix"])") << false << true;
    QTest::newRow("payload not an object") << QByteArray(R"([null,"1","phoenix","heartbeat","x"])") << false << true;
    QTest::newRow("topic not a string") << QByteArray(R"([null,"1",5,"phx_join",{}])") << false << true;
    QTest::newRow("join with bindings not a list")
        << QByteArray(R"(["1","1","realtime:x","phx_join",{"config":{"postgres_changes":7}}])") << false << true;
    QTest::newRow("binding not an object")
        << QByteArray(R"(["1","1","realtime:x","phx_join",{"config":{"postgres_changes":[7]}}])") << false << true;
    QTest::newRow("unknown topic") << QByteArray(R"([null,"1","realtime:never-joined","phx_leave",{}])") << false
                                   << true;
    QTest::newRow("binary frame") << QByteArray("\x01\x02\x03", 3) << true << true;
    QTest::newRow("oversized frame") << QByteArray(2 * 1024 * 1024, 'x') << false << false;
}

void TestRealtime::malformedFramesAreSurvived()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, binary);
    QFETCH(bool, socketSurvives);
    if (!m_server) {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->isRunning());
    }
    RealtimeClient client(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(client.open());
    if (binary)
        client.socket().sendBinaryMessage(frame);
    else
        client.sendRaw(QString::fromUtf8(frame));

    if (socketSurvives) {
        QVERIFY(client.drainUntilHeartbeat());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), 5000);
    }
    RealtimeClient another(*m_server, u"2.0.0"_s, m_server->publishableKey());
    QVERIFY(another.open());
    QVERIFY(another.drainUntilHeartbeat());
}

void TestRealtime::changesCrossServerProcesses()
{
    if (qEnvironmentVariableIsEmpty("ORVENNA_TEST_POSTGRES"))
        QSKIP("several server processes share a database only on PostgreSQL");
    ServerProcess writer;
    const std::unique_ptr<ServerProcess> listener = writer.sibling();
    QVERIFY(writer.isRunning() && listener->isRunning());
    RestFixture rows(writer);
    const SeededRestaurant mine = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const SeededRestaurant theirs = rows.seedRestaurant(u"Da Pino"_s, u"pino@example.com"_s);

    RealtimeClient member(*listener, u"2.0.0"_s, listener->publishableKey());
    RealtimeClient outsider(*listener, u"2.0.0"_s, listener->publishableKey());
    for (auto [client, owner] : {std::pair{&member, mine.owner}, std::pair{&outsider, theirs.owner}}) {
        QVERIFY(client->open());
        const std::optional<PhoenixFrame> reply = client->join(u"departures"_s,
            QJsonArray{binding(u"*"_s, u"kitchen_departures"_s, u"restaurant_id=eq."_s + mine.restaurant)},
            QString::fromUtf8(rows.token(owner)));
        QVERIFY(reply && status(*reply) == u"ok"_s);
        QCOMPARE(client->next()->event, u"system"_s);
    }

    const TestReply patch = sendRequest(writer, "PATCH", u"/rest/v1/kitchen_departures?id=eq."_s + mine.departure,
        R"({"problem_note":"freddo"})", rows.token(mine.owner));
    QVERIFY2(patch.status == 204 || patch.status == 200, patch.body.constData());

    const std::optional<PhoenixFrame> change = member.next(10000);
    QVERIFY(change);
    QCOMPARE(change->event, u"postgres_changes"_s);
    const QJsonObject data = change->payload.value(u"data"_s).toObject();
    QCOMPARE(data.value(u"type"_s).toString(), u"UPDATE"_s);
    QCOMPARE(data.value(u"record"_s).toObject().value(u"problem_note"_s).toString(), u"freddo"_s);

    const std::optional<QList<PhoenixFrame>> seen = outsider.drainUntilHeartbeat();
    QVERIFY(seen);
    for (const PhoenixFrame &frame : *seen)
        QVERIFY2(frame.event != u"postgres_changes"_s, "another restaurant heard the change");
}

QTEST_GUILESS_MAIN(TestRealtime)
#include "tst_realtime.moc"

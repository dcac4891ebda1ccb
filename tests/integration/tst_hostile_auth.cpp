#include "mail_outbox.h"
#include "realtime_fixture.h"
#include "rest_fixture.h"
#include "server_process.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"correct horse"_s;
// Linux routes all of 127/8 to the loopback device: a second client address on one machine.
const QHostAddress kStranger(u"127.0.0.2"_s);

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A request sent from `from` whose answer is not waited for: to keep work queued on the
// server while another client is served.
class PendingRequest {
public:
    PendingRequest(const ServerProcess &server, const QHostAddress &from, const QString &path, const QByteArray &body)
    {
        if (!m_socket.bind(from))
            return;
        m_socket.connectToHost(QHostAddress::LocalHost, server.port());
        m_socket.write("POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\napikey: "
            + server.publishableKey().toUtf8() + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    // The status of the answer, 0 while none has come.
    int status()
    {
        m_received += m_socket.readAll();
        return m_received.split(' ').value(1).toInt();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

TestReply signUp(const ServerProcess &server, const QString &email)
{
    return sendRequest(server, "POST", u"/auth/v1/signup"_s, json({{u"email"_s, email}, {u"password"_s, kPassword}}));
}

QByteArray signInBody(const QString &email, const QString &password)
{
    return json({{u"email"_s, email}, {u"password"_s, password}});
}

TestReply signIn(const ServerProcess &server, const QString &email, const QString &password = kPassword)
{
    return sendRequest(server, "POST", u"/auth/v1/token?grant_type=password"_s, signInBody(email, password));
}

TestReply callFunction(
    const ServerProcess &server, const QString &name, const QJsonObject &body, const QByteArray &token = {})
{
    return sendRequest(server, "POST", u"/functions/v1/"_s + name, json(body), token);
}

QString functionError(const TestReply &reply)
{
    return reply.json().object().value(u"error"_s).toObject().value(u"code"_s).toString();
}

QString authError(const TestReply &reply)
{
    return QString::fromUtf8(reply.header("x-sb-error-code"));
}

QByteArray accessToken(const TestReply &session)
{
    return session.json().object().value(u"access_token"_s).toString().toUtf8();
}

QJsonObject binding(const QString &table, const QString &filter = {})
{
    QJsonObject out{{u"event"_s, u"*"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, table}};
    if (!filter.isEmpty())
        out.insert(u"filter"_s, filter);
    return out;
}

QString joinStatus(const std::optional<PhoenixFrame> &reply)
{
    return reply ? reply->payload.value(u"status"_s).toString() : QString();
}

QString joinRefusal(const std::optional<PhoenixFrame> &reply)
{
    return reply ? reply->payload.value(u"response"_s).toObject().value(u"reason"_s).toString() : QString();
}

// A restaurant registered through the server, with its owner's e-mail and a signed-in token.
struct Registered {
    QString email;
    QString restaurantId;
    QString joinCode;
    QByteArray token;
};

Registered registerRestaurant(const ServerProcess &server)
{
    Registered out{.email = uniqueEmail(), .restaurantId = {}, .joinCode = {}, .token = {}};
    const QJsonObject body = callFunction(server, u"register-restaurant"_s,
        {{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario Rossi"_s}, {u"email"_s, out.email},
            {u"password"_s, kPassword}})
                                 .json()
                                 .object();
    out.restaurantId = body.value(u"restaurant_id"_s).toString();
    out.joinCode = body.value(u"join_code"_s).toString();
    out.token = accessToken(signIn(server, out.email));
    return out;
}

QString invitationCode(const ServerProcess &server, const Registered &restaurant, const QString &role)
{
    return callFunction(server, u"create-invitation"_s,
        {{u"restaurant_id"_s, restaurant.restaurantId}, {u"role"_s, role}, {u"max_uses"_s, 50}}, restaurant.token)
        .json()
        .object()
        .value(u"invitation_code"_s)
        .toString();
}

} // namespace

// What a stranger on the network tries against accounts: tokens that should be dead,
// guessing passwords, locking owners out, flooding realtime, and addresses that
// redirect tokens or rewrite mail envelopes.
class TestHostileAuth : public QObject {
    Q_OBJECT

private slots:
    void endedSessionsOpenNothing_data();
    void endedSessionsOpenNothing();
    void anotherProcessHonoursSignOut();
    void stolenTokenMakesNoAdmin();
    void deletedAccountsTokenIsRefused_data();
    void deletedAccountsTokenIsRefused();
    void joinTellsNothingAboutPasswords();
    void strangerCannotLockOwnerOut();
    void recoveryIsLimitedPerAddress();
    void passwordWorkLeavesOthersServed();
    void strangersCannotEmptyTheOwnersLimits();
    void realtimeFanOutIsCapped();
    void malformedAddressesSendNoMail_data();
    void malformedAddressesSendNoMail();

private:
    // One server for every row of the running table, a new one for the next table.
    const ServerProcess &sharedServer();

    std::unique_ptr<ServerProcess> m_server;
    QByteArray m_serverFor;
};

const ServerProcess &TestHostileAuth::sharedServer()
{
    if (!m_server || m_serverFor != QTest::currentTestFunction()) {
        m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
        m_serverFor = QTest::currentTestFunction();
    }
    return *m_server;
}

void TestHostileAuth::endedSessionsOpenNothing_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("sign-out, this session") << u"logout local"_s;
    QTest::newRow("sign-out everywhere, from another session") << u"logout global"_s;
    QTest::newRow("password recovery") << u"recovery"_s;
    QTest::newRow("refresh token reused") << u"refresh reuse"_s;
}

void TestHostileAuth::endedSessionsOpenNothing()
{
    QFETCH(QString, ending);
    const ServerProcess &server = sharedServer();
    QVERIFY(server.isRunning());
    const QString email = uniqueEmail();
    const QJsonObject session = signUp(server, email).json().object();
    const QByteArray token = session.value(u"access_token"_s).toString().toUtf8();
    QVERIFY(!token.isEmpty());

    const auto rest = [&] { return sendRequest(server, "GET", u"/rest/v1/profiles?select=id"_s, {}, token); };
    // Fails on its missing fields once the caller is let in, so it changes nothing.
    const auto function = [&] { return callFunction(server, u"create-restaurant"_s, {}, token); };
    QCOMPARE(rest().status, 200);
    QCOMPARE(functionError(function()), u"VALIDATION_ERROR"_s);

    RealtimeClient client(server, u"2.0.0"_s, server.publishableKey());
    QVERIFY(client.open());
    QCOMPARE(joinStatus(client.join(u"mine"_s, {binding(u"profiles"_s)}, QString::fromUtf8(token))), u"ok"_s);
    QCOMPARE(client.next()->event, u"system"_s); // subscribed
    QCOMPARE(joinStatus(client.join(u"anonymous"_s, {}, QJsonValue())), u"ok"_s);

    if (ending == u"logout local" || ending == u"logout global") {
        const QByteArray from = ending == u"logout local" ? token : accessToken(signIn(server, email));
        QCOMPARE(
            sendRequest(server, "POST", u"/auth/v1/logout?scope="_s + ending.section(u' ', 1), {}, from).status, 204);
    } else if (ending == u"recovery") {
        QCOMPARE(sendRequest(server, "POST", u"/auth/v1/recover"_s, json({{u"email"_s, email}})).status, 200);
        QUrlQuery form;
        form.addQueryItem(u"token"_s, captured(latestMail(server), u"recover-page\\?token=([A-Za-z0-9_-]+)"_s));
        form.addQueryItem(u"password"_s, u"another secret"_s);
        form.addQueryItem(u"password_confirm"_s, u"another secret"_s);
        QCOMPARE(sendRequest(server, "POST", u"/auth/v1/recover-page"_s, form.toString(QUrl::FullyEncoded).toUtf8(), {},
                     {{"Content-Type", "application/x-www-form-urlencoded"}})
                     .status,
            200);
    } else {
        const auto refresh = [&](const QString &refreshToken) {
            return sendRequest(server, "POST", u"/auth/v1/token?grant_type=refresh_token"_s,
                json({{u"refresh_token"_s, refreshToken}}));
        };
        const QString first = session.value(u"refresh_token"_s).toString();
        const QString second = refresh(first).json().object().value(u"refresh_token"_s).toString();
        QCOMPARE(refresh(second).status, 200);
        QCOMPARE(authError(refresh(first)), u"refresh_token_already_used"_s);
    }

    const TestReply restAfter = rest();
    QCOMPARE(restAfter.status, 401);
    QCOMPARE(restAfter.json().object().value(u"code"_s).toString(), u"PGRST301"_s);
    const TestReply functionAfter = function();
    QCOMPARE(functionAfter.status, 401);
    QCOMPARE(functionError(functionAfter), u"UNAUTHORIZED"_s);

    // The joined channel closes on the next change instead of hearing it (a sign-up
    // writes a profile).
    QCOMPARE(signUp(server, uniqueEmail()).status, 200);
    const std::optional<PhoenixFrame> closing = client.next();
    QVERIFY(closing);
    QCOMPARE(closing->topic, u"realtime:mine"_s);
    QCOMPARE(closing->event, u"system"_s);
    QCOMPARE(closing->payload.value(u"status"_s).toString(), u"error"_s);
    QCOMPARE(client.next()->event, u"phx_close"_s);
    // The token neither joins anew nor takes over a channel.
    QCOMPARE(joinStatus(client.join(u"again"_s, {binding(u"profiles"_s)}, QString::fromUtf8(token))), u"error"_s);
    QCOMPARE(client.next()->event, u"phx_close"_s);
    client.send(
        u"1"_s, u"9"_s, u"realtime:anonymous"_s, u"access_token"_s, {{u"access_token"_s, QString::fromUtf8(token)}});
    const std::optional<PhoenixFrame> refused = client.next();
    QVERIFY(refused);
    QCOMPARE(refused->topic, u"realtime:anonymous"_s);
    QCOMPARE(refused->payload.value(u"status"_s).toString(), u"error"_s);
    QCOMPARE(client.next()->event, u"phx_close"_s);
}

void TestHostileAuth::anotherProcessHonoursSignOut()
{
    if (qEnvironmentVariableIsEmpty("ORVENNA_TEST_POSTGRES"))
        QSKIP("several server processes share a database only on PostgreSQL");
    ServerProcess signedOutHere({u"--email-confirmation"_s, u"off"_s});
    const std::unique_ptr<ServerProcess> elsewhere = signedOutHere.sibling();
    QVERIFY(signedOutHere.isRunning() && elsewhere->isRunning());
    const QByteArray token = accessToken(signUp(signedOutHere, uniqueEmail()));
    const auto rest = [&] { return sendRequest(*elsewhere, "GET", u"/rest/v1/profiles?select=id"_s, {}, token); };
    QCOMPARE(rest().status, 200); // the other process now holds a fresh answer

    QCOMPARE(sendRequest(signedOutHere, "POST", u"/auth/v1/logout?scope=global"_s, {}, token).status, 204);
    // Functions ask the database every time; reads follow once the kept answer runs out.
    QCOMPARE(callFunction(*elsewhere, u"create-restaurant"_s, {}, token).status, 401);
    QTRY_COMPARE_WITH_TIMEOUT(rest().status, 401, 20000);
}

void TestHostileAuth::stolenTokenMakesNoAdmin()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const Registered owner = registerRestaurant(server);
    QVERIFY(!owner.token.isEmpty());
    QVERIFY(!invitationCode(server, owner, u"kitchen"_s).isEmpty()); // the token works while signed in
    const QString kept = invitationCode(server, owner, u"kitchen"_s);

    QCOMPARE(sendRequest(server, "POST", u"/auth/v1/logout?scope=global"_s, {}, owner.token).status, 204);
    const TestReply invitation = callFunction(server, u"create-invitation"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"role"_s, u"admin"_s}}, owner.token);
    QCOMPARE(invitation.status, 401);
    QVERIFY(!invitation.body.contains("invitation_code"));
    // Nor does it join anyone, whatever invitation it carries.
    const TestReply joined = callFunction(
        server, u"join-restaurant"_s, {{u"join_code"_s, owner.joinCode}, {u"invitation_code"_s, kept}}, owner.token);
    QCOMPARE(joined.status, 401);
    QCOMPARE(RestFixture(server).value(u"SELECT count(*) FROM restaurant_members"_s).toInt(), 1);
}

void TestHostileAuth::deletedAccountsTokenIsRefused_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("create-restaurant") << u"create-restaurant"_s
                                       << QJsonObject{
                                              {u"restaurant_name"_s, u"Da Gino"_s}, {u"owner_name"_s, u"Gino"_s}};
    QTest::newRow("join-restaurant") << u"join-restaurant"_s
                                     << QJsonObject{{u"join_code"_s, u"RIST-AAAA-AAAA"_s},
                                            {u"invitation_code"_s, u"AAAA-AAAA-AAAA"_s}};
}

void TestHostileAuth::deletedAccountsTokenIsRefused()
{
    QFETCH(QString, function);
    QFETCH(QJsonObject, body);
    const ServerProcess &server = sharedServer();
    QVERIFY(server.isRunning());
    const QByteArray token = accessToken(signUp(server, uniqueEmail()));
    QCOMPARE(callFunction(server, u"delete-account"_s, {}, token).status, 200);

    if (function == u"join-restaurant") {
        const Registered restaurant = registerRestaurant(server);
        body.insert(u"join_code"_s, restaurant.joinCode);
        body.insert(u"invitation_code"_s, invitationCode(server, restaurant, u"kitchen"_s));
    }
    const TestReply reply = callFunction(server, function, body, token);
    QCOMPARE(reply.status, 401);
    QCOMPARE(functionError(reply), u"UNAUTHORIZED"_s);
}

void TestHostileAuth::joinTellsNothingAboutPasswords()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const Registered victim = registerRestaurant(server);
    const Registered stranger = registerRestaurant(server);
    const QString invitation = invitationCode(server, stranger, u"kitchen"_s);
    QVERIFY(!invitation.isEmpty());
    const auto join = [&](const QString &password) {
        return callFunction(server, u"join-restaurant"_s,
            {{u"join_code"_s, stranger.joinCode}, {u"invitation_code"_s, invitation}, {u"email"_s, victim.email},
                {u"password"_s, password}, {u"device_name"_s, u"pc"_s}, {u"platform"_s, u"linux"_s}});
    };

    const TestReply right = join(kPassword);
    const TestReply wrong = join(u"a wrong guess"_s);
    QCOMPARE(right.status, 403);
    QCOMPARE(wrong.status, right.status);
    QCOMPARE(wrong.body, right.body);

    // Guessing goes on the account's failed sign-ins, which soon refuse this place...
    TestReply guess;
    for (int i = 0; i < 10 && guess.status != 429; ++i)
        guess = join(u"guess %1"_s.arg(i));
    QCOMPARE(guess.status, 429);
    QCOMPARE(functionError(guess), u"RATE_LIMITED"_s);
    QCOMPARE(join(kPassword).status, 429);
    QCOMPARE(signIn(server, victim.email).status, 429);
    // ...and only this place: the owner signs in from another.
    QCOMPARE(sendRequestFrom(server, kStranger, "POST", u"/auth/v1/token?grant_type=password"_s,
                 signInBody(victim.email, kPassword))
                 .status,
        200);
    QCOMPARE(RestFixture(server).value(u"SELECT count(*) FROM restaurant_members"_s).toInt(), 2);
}

void TestHostileAuth::strangerCannotLockOwnerOut()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QString owner = uniqueEmail();
    QCOMPARE(signUp(server, owner).status, 200);
    const auto fromStranger = [&](const QString &password) {
        return sendRequestFrom(
            server, kStranger, "POST", u"/auth/v1/token?grant_type=password"_s, signInBody(owner, password));
    };

    QCOMPARE(fromStranger(u"guess 0"_s).status, 400);
    TestReply reply;
    for (int i = 1; i < 20 && reply.status != 429; ++i)
        reply = fromStranger(u"guess %1"_s.arg(i));
    QCOMPARE(reply.status, 429);
    // The stranger's place stays held back, even with the right password...
    QCOMPARE(fromStranger(kPassword).status, 429);
    // ...while the owner, elsewhere, signs in as always, again and again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(signIn(server, owner).status, 200);
    QCOMPARE(authError(signIn(server, owner, u"a slip"_s)), u"invalid_credentials"_s);
}

void TestHostileAuth::recoveryIsLimitedPerAddress()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QString owner = uniqueEmail();
    QCOMPARE(signUp(server, owner).status, 200);
    const auto recover = [](const QString &email) { return json({{u"email"_s, email}}); };

    TestReply reply;
    int answered = 0;
    for (; answered < 40; ++answered) {
        reply = sendRequestFrom(server, kStranger, "POST", u"/auth/v1/recover"_s, recover(uniqueEmail()));
        if (reply.status != 200)
            break;
    }
    QCOMPARE(reply.status, 429);
    // A burst the size of a restaurant's staff, no more.
    QVERIFY2(answered <= 12, "one place asked for many e-mails");
    QVERIFY(reply.body.contains("over_request_rate_limit"));
    // The owner, elsewhere, still gets the e-mail.
    QCOMPARE(sendRequest(server, "POST", u"/auth/v1/recover"_s, recover(owner)).status, 200);
    QCOMPARE(mailCount(server), 1);
}

void TestHostileAuth::passwordWorkLeavesOthersServed()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QString owner = uniqueEmail();
    QCOMPARE(signUp(server, owner).status, 200);

    // Registrations need no account, and each hashes a password.
    std::vector<std::unique_ptr<PendingRequest>> attack;
    for (int i = 0; i < 20; ++i) {
        attack.push_back(std::make_unique<PendingRequest>(server, kStranger, u"/functions/v1/register-restaurant"_s,
            json({{u"restaurant_name"_s, u"Da Gino"_s}, {u"owner_name"_s, u"Gino"_s}, {u"email"_s, uniqueEmail()},
                {u"password"_s, kPassword}})));
    }
    const auto answered = [&](int status) {
        return std::count_if(attack.begin(), attack.end(), [&](const auto &request) {
            const int got = request->status();
            return status == 0 ? got == 0 : got == status;
        });
    };
    // The attacker's place may have a few hashes waiting (8); the rest are refused at once.
    QTRY_VERIFY_WITH_TIMEOUT(answered(429) >= 20 - 1 - 8, 30000);

    const TestReply signedIn = signIn(server, owner);
    QCOMPARE(signedIn.status, 200);
    QVERIFY2(answered(0) > 0, "the owner was served only after the attacker's work");
    QTRY_COMPARE_WITH_TIMEOUT(answered(0), 0, 30000);
    QCOMPARE(answered(201) + answered(429), 20);
}

void TestHostileAuth::strangersCannotEmptyTheOwnersLimits()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QString owner = uniqueEmail();
    QCOMPARE(signUp(server, owner).status, 200);
    QCOMPARE(signIn(server, owner).status, 200); // this place is the owner's own from now on

    // Guesses from many places together empty the account's shared allowance...
    const auto from = [&](int place, const QString &password) {
        return sendRequestFrom(server, QHostAddress(u"127.0.1.%1"_s.arg(place)), "POST",
            u"/auth/v1/token?grant_type=password"_s, signInBody(owner, password));
    };
    TestReply guess;
    for (int i = 0; i < 60 && guess.status != 429; ++i)
        guess = from(1 + i / 4, u"guess %1"_s.arg(i));
    QCOMPARE(guess.status, 429);
    QCOMPARE(from(99, kPassword).status, 429); // a new place waits...
    QCOMPARE(signIn(server, owner).status, 200); // ...the owner's own does not

    // A stranger's e-mail requests for the owner's address use up the stranger's quota only.
    const QByteArray address = json({{u"email"_s, owner}});
    QCOMPARE(sendRequestFrom(server, kStranger, "POST", u"/auth/v1/otp"_s, address).status, 200);
    const TestReply again = sendRequestFrom(server, kStranger, "POST", u"/auth/v1/otp"_s, address);
    QCOMPARE(again.status, 429);
    QVERIFY2(again.body.contains("over_email_send_rate_limit"), again.body.constData());
    QCOMPARE(sendRequest(server, "POST", u"/auth/v1/recover"_s, address).status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(mailCount(server), 2, 10000);
}

void TestHostileAuth::realtimeFanOutIsCapped()
{
    ServerProcess server;
    RestFixture rows(server);
    const QString token = QString::fromUtf8(rows.token(rows.addUser(uniqueEmail())));
    const auto bindings = [](int count) {
        QJsonArray out;
        for (int i = 0; i < count; ++i)
            out.append(binding(u"orders"_s, u"covers=eq.%1"_s.arg(i)));
        return out;
    };
    const auto refusedFor = [](RealtimeClient &client, const std::optional<PhoenixFrame> &reply) {
        const bool closed = client.next()->event == u"phx_close"_s;
        return closed && joinStatus(reply) == u"error"_s ? joinRefusal(reply) : QString();
    };

    // Bindings in one channel.
    RealtimeClient first(server, u"2.0.0"_s, server.publishableKey());
    QVERIFY(first.open());
    QCOMPARE(refusedFor(first, first.join(u"wide"_s, bindings(17), token)),
        u"Too many postgres_changes bindings in one channel: at most 16"_s);
    QCOMPARE(joinStatus(first.join(u"wide"_s, bindings(16), token)), u"ok"_s);
    QCOMPARE(first.next()->event, u"system"_s);

    // Channels on one connection.
    for (int i = 1; i < 32; ++i) {
        QCOMPARE(joinStatus(first.join(u"room%1"_s.arg(i), bindings(1), token)), u"ok"_s);
        QCOMPARE(first.next()->event, u"system"_s);
    }
    QCOMPARE(refusedFor(first, first.join(u"one-too-many"_s, bindings(1), token)),
        u"Too many channels on one connection: at most 32"_s);

    // Connections of one user.
    std::list<RealtimeClient> others;
    for (int i = 1; i < 10; ++i) {
        RealtimeClient &other = others.emplace_back(server, u"2.0.0"_s, server.publishableKey());
        QVERIFY(other.open());
        QCOMPARE(joinStatus(other.join(u"room"_s, bindings(1), token)), u"ok"_s);
    }
    RealtimeClient &last = others.emplace_back(server, u"2.0.0"_s, server.publishableKey());
    QVERIFY(last.open());
    QCOMPARE(refusedFor(last, last.join(u"room"_s, bindings(1), token)),
        u"Too many connections with channels of one user: at most 10"_s);
    // A connection that leaves its channels makes room again.
    others.front().send(u"1"_s, u"2"_s, u"realtime:room"_s, u"phx_leave"_s, {});
    QVERIFY(others.front().drainUntilHeartbeat());
    QCOMPARE(joinStatus(last.join(u"room"_s, bindings(1), token)), u"ok"_s);
}

void TestHostileAuth::malformedAddressesSendNoMail_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");
    const QStringList entries{u"signup"_s, u"resend"_s, u"recover"_s, u"register-restaurant"_s, u"join-restaurant"_s};
    const QList<std::pair<const char *, QString>> addresses{
        {"NUL", u"a\u0000@example.com"_s},
        {"envelope separators", u"x>,<evil@example.com"_s},
        {"quoted", u"\"a\"@example.com"_s},
    };
    for (const QString &entry : entries) {
        for (const auto &[name, address] : addresses)
            QTest::addRow("%s, %s", qPrintable(entry), name) << entry << address;
    }
}

void TestHostileAuth::malformedAddressesSendNoMail()
{
    QFETCH(QString, entry);
    QFETCH(QString, address);
    const ServerProcess &server = sharedServer();
    QVERIFY(server.isRunning());
    RestFixture rows(server);
    const int mailsBefore = mailCount(server);
    const int usersBefore = rows.value(u"SELECT count(*) FROM users"_s).toInt();

    TestReply reply;
    int registered = 0; // the restaurant's owner, for the join
    if (entry == u"signup" || entry == u"resend" || entry == u"recover") {
        reply = sendRequest(server, "POST", u"/auth/v1/"_s + entry,
            json({{u"type"_s, u"signup"_s}, {u"email"_s, address}, {u"password"_s, kPassword}}));
        QCOMPARE(reply.status, 400);
        QCOMPARE(authError(reply), u"validation_failed"_s);
    } else {
        QJsonObject body{{u"restaurant_name"_s, u"Da Gino"_s}, {u"owner_name"_s, u"Gino"_s}, {u"email"_s, address},
            {u"password"_s, kPassword}};
        if (entry == u"join-restaurant") {
            const Registered restaurant = registerRestaurant(server);
            body.insert(u"join_code"_s, restaurant.joinCode);
            body.insert(u"invitation_code"_s, invitationCode(server, restaurant, u"kitchen"_s));
            registered = 1;
        }
        reply = callFunction(server, entry, body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(functionError(reply), u"VALIDATION_ERROR"_s);
    }
    QCOMPARE(rows.value(u"SELECT count(*) FROM users"_s).toInt(), usersBefore + registered);
    QCOMPARE(mailCount(server), mailsBefore);
}

QTEST_GUILESS_MAIN(TestHostileAuth)
#include "tst_hostile_auth.moc"

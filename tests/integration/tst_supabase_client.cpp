#include "fake_outside_service.h"
#include "server_process.h"
#include "task_failure.h"

#include "core/errors/app_exception.h"
#include "core/supabase/realtime_client.h"
#include "core/supabase/supabase_client.h"
#include "features/restaurant/domain/restaurant_session.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

AppException failureOrNone(QCoro::Task<std::optional<AppException>> failure)
{
    return QCoro::waitFor(std::move(failure)).value_or(AppException(u"NONE"_s, u"no failure"_s));
}

// A stored session as the client keeps it, its access token running out `secondsLeft`
// from now.
QByteArray storedSession(qint64 secondsLeft)
{
    const QJsonObject session{{u"access_token"_s, u"access"_s}, {u"refresh_token"_s, u"refresh"_s},
        {u"expires_in"_s, 3600}, {u"expires_at"_s, double(QDateTime::currentSecsSinceEpoch() + secondsLeft)},
        {u"user"_s, QJsonObject{{u"id"_s, u"u1"_s}, {u"email"_s, u"a@x.io"_s}}}};
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

// An account of a restaurant of its own, signed in on `client`.
void registerAndSignIn(SupabaseClient &client, const QString &restaurant)
{
    const QString email = uniqueEmail();
    QCoro::waitFor(client.invoke(u"register-restaurant"_s,
        QJsonObject{{u"restaurant_name"_s, restaurant}, {u"owner_name"_s, u"Titolare"_s}, {u"email"_s, email},
            {u"password"_s, u"Password123!"_s}}));
    QCoro::waitFor(client.signInWithPassword(email, u"Password123!"_s));
}

} // namespace

class TestSupabaseClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signInSessionAndData();
    void failuresBecomeAppExceptions_data();
    void failuresBecomeAppExceptions();
    void noServerIsNetwork();
    void baseAddressWithOrWithoutSlash_data();
    void baseAddressWithOrWithoutSlash();
    void stalledServerFailsAsNetwork();
    void replyThatIsNotDataIsAnError_data();
    void replyThatIsNotDataIsAnError();
    void concurrentCallsShareOneRefresh();
    void sessionEndsOnlyWhenTheServerSaysSo_data();
    void sessionEndsOnlyWhenTheServerSaysSo();
    void tokenIsRenewedAheadOfItsEndWithoutCalls();
    void channelRefusedForItsTokenRejoinsOnceWithANewOne_data();
    void channelRefusedForItsTokenRejoinsOnceWithANewOne();

private:
    std::unique_ptr<ServerProcess> m_server;
    QTemporaryDir m_storeDir;
};

void TestSupabaseClient::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestSupabaseClient::signInSessionAndData()
{
    FileSessionStore store(m_storeDir.path());
    SupabaseClient client(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), store);
    QSignalSpy events(&client, &SupabaseClient::authStateChanged);
    const QString email = uniqueEmail();

    // Signed out, functions carry no bearer token and registration still works.
    const FunctionReply registered = QCoro::waitFor(client.invoke(u"register-restaurant"_s,
        QJsonObject{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario"_s}, {u"email"_s, email},
            {u"password"_s, u"Password123!"_s}}));
    QCOMPARE(registered.status, 201);

    const AuthSession session = QCoro::waitFor(client.signInWithPassword(email, u"Password123!"_s));
    QCOMPARE(session.user.email, email);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::signedIn);
    QCOMPARE(client.storageKey(), u"sb-127-auth-token"_s);
    QFile stored(m_storeDir.path() + u"/sb-127-auth-token"_s);
    QVERIFY(stored.exists());
    QCOMPARE(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The session query of the application: oldest active membership with its restaurant.
    const RestQuery membership = RestQuery(u"restaurant_members"_s, u"*, restaurants(*)"_s)
                                     .eq(u"user_id"_s, session.user.id)
                                     .eq(u"status"_s, u"active"_s)
                                     .order(u"created_at"_s, true)
                                     .limit(1);
    const std::optional<QJsonObject> row = QCoro::waitFor(client.selectMaybeSingle(membership));
    QVERIFY(row);
    const RestaurantSession restaurant = RestaurantSession::fromMap(*row);
    QCOMPARE(restaurant.member.role, MemberRole::owner);
    QCOMPARE(restaurant.restaurant.name, u"Da Mario"_s);

    // Writes with the data API's forms, values with a "+" survive the query string.
    const QJsonObject table = QCoro::waitFor(client.insertSingle(
        u"tables"_s, {{u"restaurant_id"_s, restaurant.restaurant.id}, {u"table_number"_s, 7}, {u"capacity"_s, 2}}));
    QCoro::waitFor(
        client.update(RestQuery(u"tables"_s).eq(u"id"_s, table.value(u"id"_s).toString()), {{u"capacity"_s, 6}}));
    const QJsonArray since = QCoro::waitFor(
        client.select(RestQuery(u"tables"_s, u"capacity"_s).gte(u"created_at"_s, u"2020-01-01T00:00:00+00:00"_s)));
    QCOMPARE(since.size(), 1);
    QCOMPARE(since.first().toObject().value(u"capacity"_s).toInt(), 6);

    const AuthSession refreshed = QCoro::waitFor(client.refreshSession());
    QVERIFY(refreshed.refreshToken != session.refreshToken);

    // A new client restores the stored session.
    SupabaseClient again(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), store);
    QCoro::waitFor(again.restoreSession());
    QVERIFY(again.session());
    QCOMPARE(again.session()->refreshToken, refreshed.refreshToken);

    QCoro::waitFor(client.signOut());
    QVERIFY(!client.session());
    QVERIFY(!stored.exists());
    QCOMPARE(events.last().first().value<AuthEvent>(), AuthEvent::signedOut);
}

void TestSupabaseClient::failuresBecomeAppExceptions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("wrong password") << u"signIn"_s << u"AUTH"_s << u"Email o password non corretti."_s;
    QTest::newRow("function refusal") << u"invite"_s << u"UNAUTHORIZED"_s
                                      << u"Sessione scaduta o non valida. Accedi di nuovo."_s;
    QTest::newRow("not exactly one row")
        << u"single"_s << u"NOT_FOUND"_s
        << u"La funzione o la risorsa richiesta non è disponibile sul server. Se il problema persiste, aggiorna l'app."_s;
    QTest::newRow("unknown table") << u"unknownTable"_s << u"PGRST205"_s << QString();
}

void TestSupabaseClient::failuresBecomeAppExceptions()
{
    QFETCH(QString, operation);
    QFETCH(QString, code);
    QFETCH(QString, message);

    FileSessionStore store(m_storeDir.path() + u"/failures"_s);
    SupabaseClient client(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), store);
    AppException failure(u"NONE"_s, {});
    if (operation == u"signIn")
        failure = failureOrNone(failureOf(client.signInWithPassword(uniqueEmail(), u"wrong-password"_s)));
    else if (operation == u"invite")
        failure
            = failureOrNone(failureOf(client.invoke(u"create-invitation"_s, QJsonObject{{u"role"_s, u"kitchen"_s}})));
    else if (operation == u"single")
        failure = failureOrNone(failureOf(client.selectSingle(RestQuery(u"allergens"_s).eq(u"code"_s, u"nessuno"_s))));
    else
        failure = failureOrNone(failureOf(client.select(RestQuery(u"no_such_table"_s))));
    QCOMPARE(failure.code(), code);
    if (!message.isEmpty())
        QCOMPARE(failure.message(), message);
}

void TestSupabaseClient::noServerIsNetwork()
{
    FileSessionStore store(m_storeDir.path() + u"/offline"_s);
    // A port nothing listens on: the connection is refused at once.
    SupabaseClient client(QUrl(u"http://127.0.0.1:9/"_s), u"key"_s, store);
    QCOMPARE(failureOrNone(failureOf(client.invoke(u"create-order"_s, QJsonObject()))).code(), u"NETWORK"_s);
    QCOMPARE(failureOrNone(failureOf(client.select(RestQuery(u"tables"_s)))).code(), u"NETWORK"_s);
    QCOMPARE(failureOrNone(failureOf(client.signInWithPassword(u"a@b.it"_s, u"x"_s))).code(), u"NETWORK"_s);
}

void TestSupabaseClient::baseAddressWithOrWithoutSlash_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("bare") << QString();
    QTest::newRow("one slash") << u"/"_s;
    QTest::newRow("two slashes") << u"//"_s;
}

void TestSupabaseClient::baseAddressWithOrWithoutSlash()
{
    QFETCH(QString, suffix);
    FileSessionStore store(m_storeDir.path() + u"/slash"_s);
    SupabaseClient client(QUrl(m_server->baseUrl() + suffix), m_server->publishableKey(), store);
    QCOMPARE(client.baseUrl().path(), u"/"_s);
    QCOMPARE(failureOrNone(failureOf(client.select(RestQuery(u"no_such_table"_s)))).code(), u"PGRST205"_s);
    // Reached the auth service (a refusal of the credentials, not a missing page).
    QCOMPARE(failureOrNone(failureOf(client.signInWithPassword(uniqueEmail(), u"wrong-password"_s))).code(), u"AUTH"_s);
}

void TestSupabaseClient::stalledServerFailsAsNetwork()
{
    // Accepts connections and never answers.
    QTcpServer stalled;
    QVERIFY(stalled.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&stalled, &QTcpServer::newConnection, this, [&] { held.append(stalled.nextPendingConnection()); });

    FileSessionStore store(m_storeDir.path() + u"/stalled"_s);
    SupabaseClient client(QUrl(u"http://127.0.0.1:%1"_s.arg(stalled.serverPort())), u"key"_s, store);
    client.setTransferTimeout(std::chrono::milliseconds(300));
    QCOMPARE(failureOrNone(failureOf(client.select(RestQuery(u"tables"_s)))).code(), u"NETWORK"_s);
    QCOMPARE(failureOrNone(failureOf(client.invoke(u"create-order"_s, QJsonObject()))).code(), u"NETWORK"_s);
    QVERIFY(!held.isEmpty());
}

void TestSupabaseClient::replyThatIsNotDataIsAnError_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    const QByteArray portal = "<html><body><form>Accedi alla rete Wi-Fi</form></body></html>";
    QTest::newRow("portal page for a list") << u"list"_s << QByteArray("text/html") << portal;
    QTest::newRow("portal page for at most one row") << u"maybeOne"_s << QByteArray("text/html") << portal;
    QTest::newRow("portal page for one row") << u"one"_s << QByteArray("text/html") << portal;
    QTest::newRow("object for a list") << u"list"_s << QByteArray("application/json") << QByteArray(R"({"id":1})");
    QTest::newRow("list for one row") << u"one"_s << QByteArray("application/json") << QByteArray("[]");
    QTest::newRow("empty body for a list") << u"list"_s << QByteArray("application/json") << QByteArray();
}

void TestSupabaseClient::replyThatIsNotDataIsAnError()
{
    QFETCH(QString, read);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    // Something between the program and the backend answers every request itself.
    FakeOutsideService portal;
    portal.contentType = contentType;
    portal.body = body;
    FileSessionStore store(m_storeDir.path() + u"/portal"_s);
    SupabaseClient client(QUrl(portal.baseUrl()), u"key"_s, store);
    const RestQuery query(u"tables"_s);
    const AppException failure = read == u"list" ? failureOrNone(failureOf(client.select(query)))
        : read == u"maybeOne"                     ? failureOrNone(failureOf(client.selectMaybeSingle(query)))
                                                  : failureOrNone(failureOf(client.selectSingle(query)));
    QCOMPARE(failure.code(), u"INVALID_REPLY"_s);
    QVERIFY(failure.message().startsWith(u"Risposta non valida dal server."_s));
}

void TestSupabaseClient::concurrentCallsShareOneRefresh()
{
    FileSessionStore store(m_storeDir.path() + u"/refresh"_s);
    SupabaseClient client(QUrl(m_server->baseUrl()), m_server->publishableKey(), store);
    const QString email = uniqueEmail();
    QCoro::waitFor(client.invoke(u"register-restaurant"_s,
        QJsonObject{{u"restaurant_name"_s, u"Da Gino"_s}, {u"owner_name"_s, u"Gino"_s}, {u"email"_s, email},
            {u"password"_s, u"Password123!"_s}}));
    QCoro::waitFor(client.signInWithPassword(email, u"Password123!"_s));
    QSignalSpy events(&client, &SupabaseClient::authStateChanged);

    // Each refresh token is good for one use: ten refreshes of their own would spend it
    // ten times, which the server takes for a stolen token.
    const auto refreshAll = [&]() -> QCoro::Task<QStringList> {
        std::vector<QCoro::Task<AuthSession>> running;
        running.reserve(10);
        for (int i = 0; i < 10; ++i)
            running.push_back(client.refreshSession());
        QStringList tokens;
        for (auto &task : running)
            tokens.append((co_await task).accessToken);
        co_return tokens;
    };
    const QStringList tokens = QCoro::waitFor(refreshAll());
    QCOMPARE(tokens.size(), 10);
    QCOMPARE(tokens.count(tokens.first()), 10);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::tokenRefreshed);

    // The session is still good for data and for the next refresh.
    QVERIFY(!QCoro::waitFor(client.select(RestQuery(u"restaurants"_s))).isEmpty());
    const QString current = client.session()->refreshToken;
    QVERIFY(QCoro::waitFor(client.refreshSession()).refreshToken != current);
}

void TestSupabaseClient::sessionEndsOnlyWhenTheServerSaysSo_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ends");

    const QByteArray notFound
        = R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})";
    const QByteArray badJwt = R"({"code":"bad_jwt","message":"invalid JWT"})";
    for (const bool atStart : {true, false}) {
        const char *when = atStart ? "start-up check, " : "refresh, ";
        QTest::addRow("%sinvalid grant (400)", when) << atStart << 400 << notFound << true;
        QTest::addRow("%srefused token (401)", when) << atStart << 401 << badJwt << true;
        QTest::addRow("%sserver error (500)", when) << atStart << 500 << QByteArray(R"({"message":"boom"})") << false;
        QTest::addRow("%sunavailable (503, text)", when) << atStart << 503 << QByteArray("Service Unavailable") << false;
        QTest::addRow("%srate limited (429)", when)
            << atStart << 429 << QByteArray(R"({"code":"over_request_rate_limit","message":"slow down"})") << false;
        QTest::addRow("%sno answer (time-out)", when) << atStart << 0 << QByteArray() << false;
    }
}

void TestSupabaseClient::sessionEndsOnlyWhenTheServerSaysSo()
{
    QFETCH(bool, atStart);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ends);

    FakeOutsideService auth;
    QTemporaryDir folder;
    FileSessionStore store(folder.path());
    SupabaseClient client(QUrl(auth.baseUrl()), u"key"_s, store);
    client.setTransferTimeout(std::chrono::milliseconds(300));
    store.save(client.storageKey(), storedSession(atStart ? 10 : 3600));
    const auto failWith = [&] {
        auth.silent = status == 0;
        auth.status = status;
        auth.body = body;
    };
    if (atStart) {
        failWith(); // the expiring session is refreshed at start
    } else {
        auth.body = R"({"id":"u1","email":"a@x.io"})"; // the check of a fresh one passes
    }
    QCoro::waitFor(client.restoreSession());
    QSignalSpy events(&client, &SupabaseClient::authStateChanged);
    if (!atStart) {
        QVERIFY(client.session());
        failWith();
        QCOMPARE(failureOrNone(failureOf(client.refreshSession())).code() == u"NONE", false);
    }

    QCOMPARE(!client.session(), ends);
    if (ends) {
        QVERIFY(!QFile::exists(folder.filePath(client.storageKey())));
        return;
    }
    QVERIFY(QFile::exists(folder.filePath(client.storageKey())));
    // Kept, and tried again by itself until the server answers.
    auth.silent = false;
    auth.status = 200;
    auth.body = QJsonDocument(QJsonDocument::fromJson(storedSession(3600)).object()).toJson();
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().first().value<AuthEvent>() == AuthEvent::tokenRefreshed,
        10000);
    QVERIFY(client.session());
}

void TestSupabaseClient::tokenIsRenewedAheadOfItsEndWithoutCalls()
{
    ServerProcess shortLived({u"--email-confirmation"_s, u"off"_s, u"--jwt-expiry"_s, u"8"_s});
    QVERIFY(shortLived.isRunning());
    FileSessionStore store(m_storeDir.path() + u"/renewed"_s);
    SupabaseClient client(QUrl(shortLived.baseUrl()), shortLived.publishableKey(), store);
    registerAndSignIn(client, u"Da Lina"_s);
    const qint64 firstEnd = client.session()->expiresAt;
    QCOMPARE(firstEnd - QDateTime::currentSecsSinceEpoch() <= 8, true);
    QSignalSpy events(&client, &SupabaseClient::authStateChanged);

    // Nothing is asked of the client: its timer alone renews the token before it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 8000);
    QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::tokenRefreshed);
    QVERIFY(QDateTime::currentSecsSinceEpoch() < firstEnd);
    QVERIFY(client.session()->expiresAt > firstEnd);
    QVERIFY(!QCoro::waitFor(client.select(RestQuery(u"restaurants"_s))).isEmpty());
}

void TestSupabaseClient::channelRefusedForItsTokenRejoinsOnceWithANewOne_data()
{
    QTest::addColumn<bool>("joinedBeforeTheEnd");
    // The server closes a joined channel when its token runs out.
    QTest::newRow("closed when its token ran out") << true;
    // A join with a token the server takes for expired while the client's clock does not.
    QTest::newRow("join refused for an expired token") << false;
}

void TestSupabaseClient::channelRefusedForItsTokenRejoinsOnceWithANewOne()
{
    QFETCH(bool, joinedBeforeTheEnd);

    // A member whose access token the client believes good for an hour and the server
    // for three seconds.
    FileSessionStore store(m_storeDir.path() + u"/rejoin"_s);
    SupabaseClient owner(QUrl(m_server->baseUrl()), m_server->publishableKey(), store);
    registerAndSignIn(owner, u"Da Nino"_s);
    const QString userId = owner.session()->user.id;
    const QString restaurantId = QCoro::waitFor(owner.select(RestQuery(u"restaurants"_s, u"id"_s)))
                                     .first()
                                     .toObject()
                                     .value(u"id"_s)
                                     .toString();
    const QByteArray shortToken = signedAccessToken(*m_server, userId, 3);
    QUrlQuery link;
    link.addQueryItem(u"access_token"_s, QString::fromLatin1(shortToken));
    link.addQueryItem(u"refresh_token"_s, owner.session()->refreshToken);
    link.addQueryItem(u"expires_in"_s, u"3600"_s);
    QTemporaryDir folder;
    FileSessionStore memberStore(folder.path());
    SupabaseClient member(QUrl(m_server->baseUrl()), m_server->publishableKey(), memberStore);
    QUrl callback(u"io.supabase.orvenna://login-callback"_s);
    callback.setFragment(link.toString(QUrl::FullyEncoded));
    QCoro::waitFor(member.completeSignInFromLink(callback));
    QVERIFY(member.session());
    QSignalSpy events(&member, &SupabaseClient::authStateChanged);

    const auto tokenRefused = [&] {
        return sendRequest(*m_server, "GET", u"/rest/v1/restaurants?select=id"_s, {}, shortToken).status == 401;
    };
    if (!joinedBeforeTheEnd)
        QTRY_VERIFY_WITH_TIMEOUT(tokenRefused(), 10000);

    RealtimeClient realtime(member);
    const QString filter = u"restaurant_id=eq."_s + restaurantId;
    RealtimeChannel *channel = realtime.channel(u"tables:"_s + restaurantId, {{u"*"_s, u"tables"_s, filter}});
    QSignalSpy joins(channel, &RealtimeChannel::joined);
    QSignalSpy changes(channel, &RealtimeChannel::changed);
    QSignalSpy health(channel, &RealtimeChannel::healthChanged);
    if (joinedBeforeTheEnd)
        QTRY_COMPARE_WITH_TIMEOUT(joins.count(), 1, 10000);

    // Refused or closed for its token: one refresh, then one join that holds.
    const int joinsExpected = joinedBeforeTheEnd ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(joins.count(), joinsExpected, 20000);
    QCOMPARE(channel->health(), FeedHealth::live);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::tokenRefreshed);
    const bool wasInterrupted = std::any_of(health.cbegin(), health.cend(),
        [](const QList<QVariant> &change) { return change.first().value<FeedHealth>() == FeedHealth::interrupted; });
    QVERIFY(wasInterrupted);

    // A change made now arrives, and no other join came before it.
    QCoro::waitFor(owner.insertSingle(
        u"tables"_s, {{u"restaurant_id"_s, restaurantId}, {u"table_number"_s, 9}, {u"capacity"_s, 2}}));
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 10000);
    QCOMPARE(joins.count(), joinsExpected);
    realtime.removeChannel(channel);
}

QTEST_GUILESS_MAIN(TestSupabaseClient)
#include "tst_supabase_client.moc"

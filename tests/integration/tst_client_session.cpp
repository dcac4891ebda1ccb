#include "fake_google.h"
#include "mail_outbox.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/supabase/supabase_providers.h"
#include "features/auth/data/auth_repository.h"
#include "features/restaurant/application/restaurant_providers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrlQuery>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Password123!"_s;

// Remembers what the program asked the browser to open.
class RecordingLauncher : public UrlLauncher {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// The application's reactive state on one machine, signed in through `client`.
struct Machine {
    explicit Machine(SupabaseClient &client)
    {
        container.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&client](Ref) { return &client; }));
        watching = container.watch(restaurantSessionProvider);
    }

    // The session once the current read is over.
    std::optional<RestaurantSession> session()
    {
        if (!QTest::qWaitFor([&] { return !container.read(restaurantSessionProvider).isLoading(); }, 10000))
            qWarning("The session is still being read");
        const auto value = container.read(restaurantSessionProvider);
        if (value.error())
            qWarning("%s", value.error()->what());
        return value.value().value_or(std::nullopt);
    }

    ProviderContainer container;
    Subscription watching;
};

// What a browser does with an address: one request, redirects not followed.
QUrl redirectOf(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        qWarning("No answer from %s", qPrintable(url.toString()));
    const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
    reply->deleteLater();
    return location;
}

} // namespace

// Who is signed in, in which restaurant and role, and every way of getting there.
class TestClientSession : public QObject {
    Q_OBJECT

private slots:
    void oldestActiveMembershipWins();
    void revokedMembershipLeavesNoRestaurant();
    void registrationSignsInOrAsksForTheCode_data();
    void registrationSignsInOrAsksForTheCode();
    void googleSignInCompletesFromTheCallbackLink();
    void refusals();
};

void TestClientSession::oldestActiveMembershipWins()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    StaffedRestaurant first(server);
    StaffedRestaurant second(server);
    Machine machine(first.owner());
    QCOMPARE(machine.session()->restaurant.id, first.restaurantId());

    // The server's functions never give anybody a second active membership; another
    // writer of the database might, and then the older one counts.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"direct"_s);
        db.setDatabaseName(server.dataDir() + u"/orvenna.sqlite"_s);
        QVERIFY(db.open());
        QSqlQuery insert(db);
        insert.prepare(u"INSERT INTO restaurant_members (restaurant_id, user_id, role, created_at) "
                       "VALUES (?, ?, 'kitchen', '2999-01-01T00:00:00.000Z')"_s);
        insert.addBindValue(second.restaurantId());
        insert.addBindValue(first.owner().currentUser()->id);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"direct"_s);
    machine.container.invalidate(restaurantSessionProvider);
    const std::optional<RestaurantSession> session = machine.session();
    QCOMPARE(session->restaurant.id, first.restaurantId());
    QCOMPARE(session->member.role, MemberRole::owner);
}

void TestClientSession::revokedMembershipLeavesNoRestaurant()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    StaffedRestaurant restaurant(server);
    SupabaseClient &cook = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s);
    Machine machine(cook);
    const std::optional<RestaurantSession> session = machine.session();
    QVERIFY(session);
    QCOMPARE(session->member.role, MemberRole::kitchen);

    const QJsonObject revoke{{u"restaurant_id"_s, restaurant.restaurantId()}, {u"member_id"_s, session->member.id}};
    QCoro::waitFor(restaurant.owner().invoke(u"revoke-member"_s, revoke));
    machine.container.invalidate(restaurantSessionProvider);
    QCOMPARE(machine.session(), std::nullopt);
    QVERIFY(machine.container.read(currentUserProvider)); // still signed in, just without a restaurant

    QCoro::waitFor(cook.signOut());
    QCOMPARE(machine.container.read(currentUserProvider), std::nullopt);
    QCOMPARE(machine.session(), std::nullopt);
}

void TestClientSession::registrationSignsInOrAsksForTheCode_data()
{
    QTest::addColumn<bool>("confirmation");
    QTest::newRow("confirmation off") << false;
    QTest::newRow("confirmation on") << true;
}

void TestClientSession::registrationSignsInOrAsksForTheCode()
{
    QFETCH(bool, confirmation);
    ServerProcess server({u"--email-confirmation"_s, confirmation ? u"on"_s : u"off"_s});
    FileSessionStore store(server.dataDir() + u"/client"_s);
    SupabaseClient client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), store);
    AuthRepository repository(client, std::make_shared<RecordingLauncher>());
    Machine machine(client);
    QCOMPARE(machine.session(), std::nullopt);

    const QString email = uniqueEmail();
    const RegistrationOutcome outcome = QCoro::waitFor(repository.registerRestaurant(
        u"  "_s + email.toUpper() + u' ', u" Mario "_s, kPassword, u"   "_s, u" Da Mario "_s));
    QCOMPARE(outcome.requiresEmailVerification, confirmation);
    if (confirmation) {
        QCOMPARE(client.currentUser(), std::nullopt);
        QVERIFY(store.read(QString(SupabaseClient::codeVerifierKey))); // the code request carried a challenge
        QCoro::waitFor(repository.verifySignupOtp(u' ' + signupCode(server) + u' ', email.toUpper()));
    }
    QCOMPARE(client.currentUser()->email, email);
    const std::optional<RestaurantSession> session = machine.session();
    QCOMPARE(session->restaurant.name, u"Da Mario"_s);
    QCOMPARE(session->member.role, MemberRole::owner);
}

void TestClientSession::googleSignInCompletesFromTheCallbackLink()
{
    FakeGoogle google;
    qputenv("ORVENNA_GOOGLE_CLIENT_SECRET", "shh");
    ServerProcess server(google.serverArguments());
    qunsetenv("ORVENNA_GOOGLE_CLIENT_SECRET");
    FileSessionStore store(server.dataDir() + u"/client"_s);
    SupabaseClient client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), store);
    const auto browser = std::make_shared<RecordingLauncher>();
    AuthRepository repository(client, browser);
    Machine machine(client);
    QList<AuthEvent> events;
    const Subscription feed = machine.container.watch(authStateProvider, [&] {
        if (const auto event = machine.container.read(authStateProvider).value())
            events.append(*event);
    });

    QCoro::waitFor(repository.signInWithGoogle());
    QCOMPARE(browser->opened.size(), 1);
    const QUrlQuery asked(browser->opened.first());
    QCOMPARE(asked.queryItemValue(u"redirect_to"_s, QUrl::FullyDecoded), QString(AuthRepository::signInRedirect));
    QCOMPARE(asked.queryItemValue(u"code_challenge_method"_s), u"s256"_s);

    // The browser goes to the provider and comes back to the server, which sends it
    // on to the program's link.
    const QUrl atProvider = redirectOf(browser->opened.first());
    const QString state = QUrlQuery(atProvider).queryItemValue(u"state"_s);
    const QUrl link = redirectOf(QUrl(server.baseUrl() + u"/auth/v1/callback?code=google-code&state="_s + state));
    QVERIFY2(SupabaseClient::isAuthCallback(link), qPrintable(link.toString()));

    QCoro::waitFor(repository.handleSignInCallback(link));
    QCOMPARE(client.currentUser()->email, u"gina@example.com"_s);
    QVERIFY(events.contains(AuthEvent::signedIn));
    QVERIFY(!store.read(QString(SupabaseClient::codeVerifierKey))); // spent with the exchange
    QCOMPARE(machine.session(), std::nullopt); // signed in, no restaurant yet

    // A refusal coming back from the browser reaches the event feed as an error.
    const QUrl refused(u"io.supabase.orvenna://login-callback?error=access_denied&error_description=Accesso+negato"_s);
    QVERIFY(SupabaseClient::isAuthCallback(refused));
    QVERIFY(QCoro::waitFor(failureOf(repository.handleSignInCallback(refused))));
    QVERIFY(machine.container.read(authStateProvider).error());
    QVERIFY(!SupabaseClient::isAuthCallback(QUrl(u"io.supabase.orvenna://login-callback?next=home"_s)));
    QCOMPARE(machine.session(), std::nullopt); // the session read the error started is over
}

void TestClientSession::refusals()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    StaffedRestaurant restaurant(server);
    FileSessionStore store(server.dataDir() + u"/client"_s);
    SupabaseClient client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), store);
    AuthRepository repository(client, std::make_shared<RecordingLauncher>());

    const auto failure = [](auto task) { return QCoro::waitFor(failureOf(std::move(task))); };
    const std::optional<AppException> wrongPassword
        = failure(repository.signIn(u" "_s + restaurant.ownerEmail() + u' ', u"sbagliata"_s));
    QCOMPARE(wrongPassword->code(), u"AUTH"_s);
    QCOMPARE(wrongPassword->action(), std::optional(AppErrorAction::signIn));

    const std::optional<AppException> badInvitation = failure(repository.joinRestaurant({.deviceName = u"Sala"_s,
        .email = uniqueEmail(),
        .invitationCode = u"NOPE"_s,
        .joinCode = u"ZZZZZZ"_s,
        .password = kPassword,
        .platform = u"windows"_s}));
    QVERIFY(badInvitation);
    QVERIFY(!badInvitation->message().isEmpty());

    // An owner whose restaurant still has staff cannot delete the account.
    restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s);
    AuthRepository owner(restaurant.owner(), std::make_shared<RecordingLauncher>());
    QCOMPARE(failure(owner.deleteAccount())->code(), u"OWNER_HAS_MEMBERS"_s);
    QCOMPARE(failure(owner.createRestaurantForCurrentUser(u"Mario"_s, u"Secondo"_s))->code(), u"ALREADY_MEMBER"_s);
    // Reset requests never tell whether the account exists.
    QCOMPARE(failure(repository.sendPasswordReset(u"nessuno@example.it"_s)), std::nullopt);
}

QTEST_GUILESS_MAIN(TestClientSession)
#include "tst_client_session.moc"

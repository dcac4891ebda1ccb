#include "fake_google.h"
#include "mail_outbox.h"
#include "server_process.h"

#include "auth/jwt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using orvenna::server::JwtCodec;

namespace {

const QString kPassword = u"correct horse"_s;
const QString kAppRedirect = u"io.supabase.orvenna://login-callback"_s;
const QByteArray kVerifier = QByteArray(50, 'v');

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray s256(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A browser request: no API key, redirects not followed, form bodies.
TestReply browser(const QByteArray &method, const QString &url, const QByteArray &form = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!form.isNull())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = manager.sendCustomRequest(request, method, form);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    TestReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return out;
}

TestReply signUp(const ServerProcess &server, const QString &email, const QString &password = kPassword,
    const QJsonObject &extra = {})
{
    QJsonObject body = extra;
    body.insert(u"email"_s, email);
    body.insert(u"password"_s, password);
    return sendRequest(server, "POST", u"/auth/v1/signup"_s, json(body));
}

TestReply signIn(const ServerProcess &server, const QString &email, const QString &password = kPassword,
    const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    return sendRequest(server, "POST", u"/auth/v1/token?grant_type=password"_s,
        json({{u"email"_s, email}, {u"password"_s, password}}), {}, headers);
}

TestReply refresh(const ServerProcess &server, const QString &refreshToken)
{
    return sendRequest(
        server, "POST", u"/auth/v1/token?grant_type=refresh_token"_s, json({{u"refresh_token"_s, refreshToken}}));
}

QString errorCode(const TestReply &reply)
{
    return QString::fromUtf8(reply.header("x-sb-error-code"));
}

bool isSession(const QJsonObject &reply)
{
    return reply.value(u"access_token"_s).isString() && reply.value(u"refresh_token"_s).isString()
        && reply.value(u"expires_in"_s).toInt() == 3600 && reply.value(u"token_type"_s).toString() == u"bearer";
}

QJsonObject claimsOf(const QString &accessToken)
{
    const QByteArray payload = accessToken.toLatin1().split('.').value(1);
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

QByteArray serverSecret(const ServerProcess &server)
{
    QFile file(server.dataDir() + u"/jwt_secret"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

// The auth service end to end against a real server: sign-up and confirmation,
// sign-in errors, token rotation and refusal, PKCE, recovery, Google, limits.
class TestAuth : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void signupWithConfirmationThenVerify();
    void signupWithoutConfirmationSignsIn();
    void signInAndSignUpErrors_data();
    void signInAndSignUpErrors();
    void errorBodyForms_data();
    void errorBodyForms();
    void apiKeyRequired();
    void refreshRotationAndReuse();
    void accessTokenRefusals_data();
    void accessTokenRefusals();
    void logoutEndsSessions();
    void updateUser();
    void emailLinkWithPkce();
    void recoveryThroughThePage();
    void authorizeRefusals_data();
    void authorizeRefusals();
    void googleSignIn();
    void emailRateLimit();
    void wrongPasswordsAreLimited();
    void codeLockedAfterWrongGuesses();

private:
    // Servers shared by the rows of one table, made on first use.
    std::unique_ptr<ServerProcess> m_accounts;
    std::unique_ptr<ServerProcess> m_tokens;
    QJsonObject m_tokensSession;
};

void TestAuth::cleanupTestCase()
{
    m_accounts.reset();
    m_tokens.reset();
}

void TestAuth::signupWithConfirmationThenVerify()
{
    ServerProcess server;
    const TestReply created
        = signUp(server, u"  Ada@Example.COM "_s, kPassword, {{u"data"_s, QJsonObject{{u"full_name"_s, u"Ada L"_s}}}});
    QCOMPARE(created.status, 200);
    const QJsonObject user = created.json().object();
    QVERIFY(!isSession(user));
    QCOMPARE(user.value(u"email"_s).toString(), u"ada@example.com"_s);
    QVERIFY(!user.contains(u"email_confirmed_at"_s));
    QCOMPARE(user.value(u"user_metadata"_s).toObject().value(u"full_name"_s).toString(), u"Ada L"_s);

    QCOMPARE(errorCode(signIn(server, u"ada@example.com"_s)), u"email_not_confirmed"_s);
    const QString code = signupCode(server);
    QCOMPARE(code.size(), 6);

    const auto verify = [&](const QString &token) {
        return sendRequest(server, "POST", u"/auth/v1/verify"_s,
            json({{u"type"_s, u"signup"_s}, {u"email"_s, u"ADA@example.com"_s}, {u"token"_s, token}}));
    };
    const TestReply wrong = verify(code == u"000000" ? u"111111"_s : u"000000"_s);
    QCOMPARE(wrong.status, 403);
    QCOMPARE(errorCode(wrong), u"otp_expired"_s);

    const TestReply verified = verify(code);
    QCOMPARE(verified.status, 200);
    const QJsonObject session = verified.json().object();
    QVERIFY(isSession(session));
    QVERIFY(session.value(u"user"_s).toObject().contains(u"email_confirmed_at"_s));
    QCOMPARE(verify(code).status, 403); // single use

    const QJsonObject claims = claimsOf(session.value(u"access_token"_s).toString());
    QCOMPARE(claims.value(u"iss"_s).toString().endsWith(u"/auth/v1"_s), true);
    QCOMPARE(claims.value(u"sub"_s).toString(), session.value(u"user"_s).toObject().value(u"id"_s).toString());
    QCOMPARE(claims.value(u"aud"_s).toString(), u"authenticated"_s);
    QCOMPARE(claims.value(u"role"_s).toString(), u"authenticated"_s);
    QCOMPARE(claims.value(u"aal"_s).toString(), u"aal1"_s);
    QCOMPARE(claims.value(u"email"_s).toString(), u"ada@example.com"_s);
    QCOMPARE(claims.value(u"is_anonymous"_s).toBool(true), false);
    QVERIFY(!claims.value(u"session_id"_s).toString().isEmpty());
    QCOMPARE(claims.value(u"exp"_s).toInteger() - claims.value(u"iat"_s).toInteger(), 3600);
    QCOMPARE(claims.value(u"amr"_s).toArray().first().toObject().value(u"method"_s).toString(), u"password"_s);

    const TestReply me
        = sendRequest(server, "GET", u"/auth/v1/user"_s, {}, session.value(u"access_token"_s).toString().toUtf8());
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json().object().value(u"email"_s).toString(), u"ada@example.com"_s);
    QCOMPARE(signIn(server, u"Ada@Example.com"_s).status, 200);
}

void TestAuth::signupWithoutConfirmationSignsIn()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const TestReply created = signUp(server, u"bob@example.com"_s);
    QCOMPARE(created.status, 200);
    QVERIFY(isSession(created.json().object()));
    QCOMPARE(mailCount(server), 0);
    QCOMPARE(signIn(server, u"bob@example.com"_s).status, 200);
}

void TestAuth::signInAndSignUpErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString token = u"/auth/v1/token?grant_type=password"_s;
    const QString signup = u"/auth/v1/signup"_s;
    QTest::newRow("unknown address") << token << u"nobody@example.com"_s << kPassword << 400
                                     << u"invalid_credentials"_s;
    QTest::newRow("wrong password") << token << u"confirmed@example.com"_s << u"wrong password"_s << 400
                                    << u"invalid_credentials"_s;
    QTest::newRow("wrong password, unconfirmed")
        << token << u"pending@example.com"_s << u"wrong password"_s << 400 << u"invalid_credentials"_s;
    QTest::newRow("unconfirmed") << token << u"pending@example.com"_s << kPassword << 400 << u"email_not_confirmed"_s;
    QTest::newRow("weak password") << signup << u"new@example.com"_s << u"short"_s << 422 << u"weak_password"_s;
    QTest::newRow("already registered") << signup << u"Confirmed@example.com"_s << kPassword << 422
                                        << u"user_already_exists"_s;
    QTest::newRow("bad address") << signup << u"not-an-address"_s << kPassword << 400 << u"validation_failed"_s;
}

void TestAuth::signInAndSignUpErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, code);

    if (!m_accounts) {
        m_accounts = std::make_unique<ServerProcess>();
        const ServerProcess &server = *m_accounts;
        QCOMPARE(signUp(server, u"pending@example.com"_s).status, 200);
        QCOMPARE(signUp(server, u"confirmed@example.com"_s).status, 200);
        QCOMPARE(sendRequest(server, "POST", u"/auth/v1/verify"_s,
                     json({{u"type"_s, u"signup"_s}, {u"email"_s, u"confirmed@example.com"_s},
                         {u"token"_s, signupCode(server)}}))
                     .status,
            200);
    }
    const ServerProcess &server = *m_accounts;
    const TestReply reply = sendRequest(server, "POST", path, json({{u"email"_s, email}, {u"password"_s, password}}));
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    if (code == u"weak_password")
        QVERIFY(reply.json().object().value(u"weak_password"_s).toObject().value(u"reasons"_s).isArray());
}

void TestAuth::errorBodyForms_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::newRow("2024-01-01") << true;
    QTest::newRow("legacy") << false;
}

void TestAuth::errorBodyForms()
{
    QFETCH(bool, versioned);
    ServerProcess server;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (versioned)
        headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
    const TestReply reply = signIn(server, u"nobody@example.com"_s, kPassword, headers);
    QCOMPARE(reply.status, 400);
    QCOMPARE(errorCode(reply), u"invalid_credentials"_s);
    const QJsonObject body = reply.json().object();
    if (versioned) {
        QCOMPARE(body.value(u"code"_s).toString(), u"invalid_credentials"_s);
        QCOMPARE(body.value(u"message"_s).toString(), u"Invalid login credentials"_s);
        QCOMPARE(reply.header("X-Supabase-Api-Version"), "2024-01-01");
    } else {
        QCOMPARE(body.value(u"code"_s).toInt(), 400);
        QCOMPARE(body.value(u"error_code"_s).toString(), u"invalid_credentials"_s);
        QCOMPARE(body.value(u"msg"_s).toString(), u"Invalid login credentials"_s);
        QVERIFY(reply.header("X-Supabase-Api-Version").isEmpty());
    }
}

void TestAuth::apiKeyRequired()
{
    ServerProcess server;
    const TestReply reply = sendRequest(server, "POST", u"/auth/v1/token?grant_type=password"_s,
        json({{u"email"_s, u"a@b.io"_s}, {u"password"_s, kPassword}}), {}, {{"apikey", "sb_publishable_wrong"}});
    QCOMPARE(reply.status, 401);
}

void TestAuth::refreshRotationAndReuse()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QString r0 = signUp(server, u"rot@example.com"_s).json().object().value(u"refresh_token"_s).toString();
    QVERIFY(!r0.isEmpty());

    const TestReply first = refresh(server, r0);
    QCOMPARE(first.status, 200);
    QVERIFY(isSession(first.json().object()));
    const QString r1 = first.json().object().value(u"refresh_token"_s).toString();
    QVERIFY(r1 != r0);

    // The parent of the active token again (its answer was lost): the same child.
    const TestReply again = refresh(server, r0);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json().object().value(u"refresh_token"_s).toString(), r1);

    const QString r2 = refresh(server, r1).json().object().value(u"refresh_token"_s).toString();
    QVERIFY(!r2.isEmpty() && r2 != r1);

    // An older ancestor: the session ends, and the newest token is gone with it.
    const TestReply reused = refresh(server, r0);
    QCOMPARE(reused.status, 400);
    QCOMPARE(errorCode(reused), u"refresh_token_already_used"_s);
    QCOMPARE(errorCode(refresh(server, r2)), u"refresh_token_not_found"_s);
    QCOMPARE(errorCode(refresh(server, u"never-issued"_s)), u"refresh_token_not_found"_s);

    // Another session of the same user is untouched.
    QCOMPARE(refresh(server, signIn(server, u"rot@example.com"_s).json().object().value(u"refresh_token"_s).toString())
                 .status,
        200);
}

void TestAuth::accessTokenRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("valid") << u"valid"_s << 200 << QString();
    QTest::newRow("missing") << u"missing"_s << 401 << u"no_authorization"_s;
    QTest::newRow("wrong secret") << u"wrong secret"_s << 403 << u"bad_jwt"_s;
    QTest::newRow("alg none") << u"alg none"_s << 403 << u"bad_jwt"_s;
    QTest::newRow("wrong audience") << u"wrong audience"_s << 403 << u"bad_jwt"_s;
    QTest::newRow("expired") << u"expired"_s << 403 << u"bad_jwt"_s;
    QTest::newRow("garbage") << u"garbage"_s << 403 << u"bad_jwt"_s;
}

void TestAuth::accessTokenRefusals()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, code);

    if (!m_tokens) {
        m_tokens = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
        m_tokensSession = signUp(*m_tokens, u"jwt@example.com"_s).json().object();
    }
    const ServerProcess &server = *m_tokens;
    QJsonObject claims = claimsOf(m_tokensSession.value(u"access_token"_s).toString());
    QVERIFY(!claims.isEmpty());

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QByteArray token;
    if (kind == u"valid") {
        token = JwtCodec(serverSecret(server)).sign(claims);
    } else if (kind == u"wrong secret") {
        token = JwtCodec("not the server's secret").sign(claims);
    } else if (kind == u"alg none") {
        const auto part = [](const QJsonObject &object) {
            return json(object).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        token = part({{u"alg"_s, u"none"_s}, {u"typ"_s, u"JWT"_s}}) + '.' + part(claims) + '.';
    } else if (kind == u"wrong audience") {
        claims.insert(u"aud"_s, u"anon"_s);
        token = JwtCodec(serverSecret(server)).sign(claims);
    } else if (kind == u"expired") {
        claims.insert(u"iat"_s, now - 7200);
        claims.insert(u"exp"_s, now - 3600);
        token = JwtCodec(serverSecret(server)).sign(claims);
    } else if (kind == u"garbage") {
        token = "abc.def.ghi";
    }
    const TestReply reply = sendRequest(server, "GET", u"/auth/v1/user"_s, {}, token);
    QCOMPARE(reply.status, status);
    if (!code.isEmpty())
        QCOMPARE(errorCode(reply), code);
}

void TestAuth::logoutEndsSessions()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QJsonObject a = signUp(server, u"out@example.com"_s).json().object();
    const QJsonObject b = signIn(server, u"out@example.com"_s).json().object();
    const QJsonObject c = signIn(server, u"out@example.com"_s).json().object();
    const auto logout = [&](const QJsonObject &session, const QString &scope) {
        return sendRequest(server, "POST", u"/auth/v1/logout?scope="_s + scope, {},
            session.value(u"access_token"_s).toString().toUtf8());
    };
    const auto refreshable = [&](const QJsonObject &session) {
        return refresh(server, session.value(u"refresh_token"_s).toString()).status == 200;
    };

    QCOMPARE(logout(a, u"others"_s).status, 204);
    QVERIFY(!refreshable(b));
    QVERIFY(!refreshable(c));
    const QJsonObject d = signIn(server, u"out@example.com"_s).json().object();

    QCOMPARE(logout(d, u"local"_s).status, 204);
    QVERIFY(!refreshable(d));
    const TestReply afterLogout
        = sendRequest(server, "GET", u"/auth/v1/user"_s, {}, d.value(u"access_token"_s).toString().toUtf8());
    QCOMPARE(afterLogout.status, 403);
    QCOMPARE(errorCode(afterLogout), u"session_not_found"_s);

    const TestReply noToken = sendRequest(server, "POST", u"/auth/v1/logout"_s);
    QCOMPARE(noToken.status, 401);
}

void TestAuth::updateUser()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QJsonObject session
        = signUp(server, u"put@example.com"_s, kPassword, {{u"data"_s, QJsonObject{{u"keep"_s, 1}, {u"drop"_s, 2}}}})
              .json()
              .object();
    const QByteArray bearer = session.value(u"access_token"_s).toString().toUtf8();

    const TestReply weak = sendRequest(server, "PUT", u"/auth/v1/user"_s, json({{u"password"_s, u"short"_s}}), bearer);
    QCOMPARE(weak.status, 422);
    QCOMPARE(errorCode(weak), u"weak_password"_s);

    const TestReply updated = sendRequest(server, "PUT", u"/auth/v1/user"_s,
        json({{u"password"_s, u"a brand new one"_s},
            {u"data"_s, QJsonObject{{u"drop"_s, QJsonValue::Null}, {u"full_name"_s, u"Put Tester"_s}}}}),
        bearer);
    QCOMPARE(updated.status, 200);
    const QJsonObject metadata = updated.json().object().value(u"user_metadata"_s).toObject();
    QCOMPARE(metadata, (QJsonObject{{u"keep"_s, 1}, {u"full_name"_s, u"Put Tester"_s}}));
    QCOMPARE(signIn(server, u"put@example.com"_s).status, 400);
    QCOMPARE(signIn(server, u"put@example.com"_s, u"a brand new one"_s).status, 200);
}

void TestAuth::emailLinkWithPkce()
{
    ServerProcess server;
    const TestReply created = sendRequest(server, "POST",
        u"/auth/v1/signup?redirect_to="_s + QString::fromLatin1(QUrl::toPercentEncoding(kAppRedirect)),
        json({{u"email"_s, u"pkce@example.com"_s}, {u"password"_s, kPassword},
            {u"code_challenge"_s, QString::fromLatin1(s256(kVerifier))}, {u"code_challenge_method"_s, u"s256"_s}}));
    QCOMPARE(created.status, 200);
    const QString link = captured(latestMail(server), u"(http\\S+/auth/v1/verify\\?\\S+)"_s);
    QVERIFY(!link.isEmpty());
    const QString pathAndQuery = link.mid(link.indexOf(u"/auth/v1/"_s));

    const TestReply opened = browser("GET", server.baseUrl() + pathAndQuery);
    QCOMPARE(opened.status, 302);
    const QString location = QString::fromUtf8(opened.header("Location"));
    QVERIFY2(location.startsWith(kAppRedirect + u"?code="_s), qPrintable(location));
    const QString authCode = QUrlQuery(QUrl(location)).queryItemValue(u"code"_s);

    const auto exchange = [&](const QByteArray &verifier) {
        return sendRequest(server, "POST", u"/auth/v1/token?grant_type=pkce"_s,
            json({{u"auth_code"_s, authCode}, {u"code_verifier"_s, QString::fromLatin1(verifier)}}));
    };
    const TestReply wrong = exchange(QByteArray(50, 'w'));
    QCOMPARE(wrong.status, 400);
    QCOMPARE(errorCode(wrong), u"bad_code_verifier"_s);
    const TestReply exchanged = exchange(kVerifier);
    QCOMPARE(exchanged.status, 200);
    QVERIFY(isSession(exchanged.json().object()));
    QVERIFY(exchange(kVerifier).status >= 400); // single use
    const TestReply reopened = browser("GET", server.baseUrl() + pathAndQuery); // the link is single use too
    QCOMPARE(reopened.status, 302);
    QVERIFY(reopened.header("Location").contains("error_code=otp_expired"));

    const TestReply badChallenge = signUp(server, u"other@example.com"_s, kPassword,
        {{u"code_challenge"_s, u"too-short"_s}, {u"code_challenge_method"_s, u"s256"_s}});
    QCOMPARE(badChallenge.status, 400);
}

void TestAuth::recoveryThroughThePage()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QJsonObject before = signUp(server, u"lost@example.com"_s).json().object();
    const auto recover = [&](const QString &email) {
        return sendRequest(server, "POST", u"/auth/v1/recover"_s, json({{u"email"_s, email}}));
    };
    QCOMPARE(recover(u"unknown@example.com"_s).body, "{}");
    QCOMPARE(mailCount(server), 0);
    const TestReply asked = recover(u"Lost@example.com"_s);
    QCOMPARE(asked.status, 200);
    QCOMPARE(asked.body, "{}");
    const QString token = captured(latestMail(server), u"recover-page\\?token=([A-Za-z0-9_-]+)"_s);
    QVERIFY(!token.isEmpty());
    const QString page = server.baseUrl() + u"/auth/v1/recover-page"_s;

    const TestReply form = browser("GET", page + u"?token="_s + token);
    QCOMPARE(form.status, 200);
    QVERIFY(form.body.contains("Imposta una nuova password"));
    QCOMPARE(browser("GET", page + u"?token=forged"_s).status, 403);

    const auto submit = [&](const QString &password, const QString &confirm) {
        QUrlQuery fields;
        fields.addQueryItem(u"token"_s, token);
        fields.addQueryItem(u"password"_s, password);
        fields.addQueryItem(u"password_confirm"_s, confirm);
        return browser("POST", page, fields.toString(QUrl::FullyEncoded).toUtf8());
    };
    QCOMPARE(submit(u"new secret 1"_s, u"different 1"_s).status, 422);
    QCOMPARE(submit(u"short"_s, u"short"_s).status, 422);
    const TestReply done = submit(u"new secret 1"_s, u"new secret 1"_s);
    QCOMPARE(done.status, 200);
    QVERIFY(done.body.contains("Password aggiornata."));
    QCOMPARE(submit(u"again secret"_s, u"again secret"_s).status, 403); // single use

    QCOMPARE(errorCode(signIn(server, u"lost@example.com"_s)), u"invalid_credentials"_s);
    QCOMPARE(signIn(server, u"lost@example.com"_s, u"new secret 1"_s).status, 200);
    QVERIFY(refresh(server, before.value(u"refresh_token"_s).toString()).status >= 400); // signed out
}

void TestAuth::authorizeRefusals_data()
{
    QTest::addColumn<bool>("googleConfigured");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("not configured") << false << u"provider=google&redirect_to=io.supabase.orvenna://login-callback"_s
                                    << 400 << u"Unsupported provider: provider is not enabled"_s;
    QTest::newRow("other provider") << true << u"provider=github&redirect_to=io.supabase.orvenna://login-callback"_s
                                    << 400 << u"Unsupported provider: provider is not enabled"_s;
    QTest::newRow("foreign redirect") << true << u"provider=google&redirect_to=https://evil.example/steal"_s << 400
                                      << QString();
    QTest::newRow("allowed") << true << u"provider=google&redirect_to=io.supabase.orvenna://login-callback"_s << 302
                             << QString();
}

void TestAuth::authorizeRefusals()
{
    QFETCH(bool, googleConfigured);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, message);

    QStringList arguments;
    if (googleConfigured) {
        arguments << u"--google-authorize-url"_s << u"https://accounts.example/auth"_s << u"--google-token-url"_s
                  << u"https://accounts.example/token"_s << u"--google-userinfo-url"_s
                  << u"https://accounts.example/userinfo"_s << u"--google-client-id"_s << u"client-1"_s;
        qputenv("ORVENNA_GOOGLE_CLIENT_SECRET", "shh");
    }
    ServerProcess server(arguments);
    qunsetenv("ORVENNA_GOOGLE_CLIENT_SECRET");
    const TestReply reply = browser("GET", server.baseUrl() + u"/auth/v1/authorize?"_s + query);
    QCOMPARE(reply.status, status);
    if (status == 400)
        QCOMPARE(errorCode(reply), u"validation_failed"_s);
    if (!message.isEmpty())
        QCOMPARE(reply.json().object().value(u"msg"_s).toString(), message);
    if (status == 302) {
        const QUrl location(QString::fromUtf8(reply.header("Location")));
        QCOMPARE(location.host(), u"accounts.example"_s);
        QCOMPARE(QUrlQuery(location).queryItemValue(u"client_id"_s), u"client-1"_s);
        QVERIFY(!QUrlQuery(location).queryItemValue(u"state"_s).isEmpty());
    }
}

void TestAuth::googleSignIn()
{
    FakeGoogle google;
    qputenv("ORVENNA_GOOGLE_CLIENT_SECRET", "shh");
    ServerProcess server(google.serverArguments());
    qunsetenv("ORVENNA_GOOGLE_CLIENT_SECRET");

    const TestReply started = browser("GET",
        server.baseUrl() + u"/auth/v1/authorize?provider=google&redirect_to="_s + kAppRedirect + u"&code_challenge="_s
            + QString::fromLatin1(s256(kVerifier)) + u"&code_challenge_method=s256"_s);
    QCOMPARE(started.status, 302);
    const QString state = QUrlQuery(QUrl(QString::fromUtf8(started.header("Location")))).queryItemValue(u"state"_s);

    const TestReply back = browser("GET", server.baseUrl() + u"/auth/v1/callback?code=google-code&state="_s + state);
    QCOMPARE(back.status, 302);
    const QString location = QString::fromUtf8(back.header("Location"));
    QVERIFY2(location.startsWith(kAppRedirect + u"?code="_s), qPrintable(location));
    QVERIFY(google.lastTokenRequest.contains("client_secret=shh"));
    QVERIFY(google.lastTokenRequest.contains("code=google-code"));

    const TestReply session = sendRequest(server, "POST", u"/auth/v1/token?grant_type=pkce"_s,
        json({{u"auth_code"_s, QUrlQuery(QUrl(location)).queryItemValue(u"code"_s)},
            {u"code_verifier"_s, QString::fromLatin1(kVerifier)}}));
    QCOMPARE(session.status, 200);
    const QJsonObject user = session.json().object().value(u"user"_s).toObject();
    QCOMPARE(user.value(u"email"_s).toString(), u"gina@example.com"_s);
    QCOMPARE(user.value(u"app_metadata"_s).toObject().value(u"provider"_s).toString(), u"google"_s);
    QCOMPARE(user.value(u"user_metadata"_s).toObject().value(u"full_name"_s).toString(), u"Gina Rossi"_s);
    QVERIFY(user.contains(u"email_confirmed_at"_s));

    // The state is spent.
    QCOMPARE(browser("GET", server.baseUrl() + u"/auth/v1/callback?code=google-code&state="_s + state).status, 400);
}

void TestAuth::emailRateLimit()
{
    ServerProcess server;
    const auto resend = [&](const QString &email) {
        return sendRequest(server, "POST", u"/auth/v1/resend"_s, json({{u"type"_s, u"signup"_s}, {u"email"_s, email}}));
    };
    QCOMPARE(signUp(server, u"slow@example.com"_s).status, 200);
    const TestReply tooSoon = resend(u"slow@example.com"_s);
    QCOMPARE(tooSoon.status, 429);
    QCOMPARE(errorCode(tooSoon), u"over_email_send_rate_limit"_s);
    // Unknown addresses answer the same way, so the limit reveals nothing.
    QCOMPARE(resend(u"ghost@example.com"_s).body, "{}");
    QCOMPARE(resend(u"ghost@example.com"_s).status, 429);
}

void TestAuth::wrongPasswordsAreLimited()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    QCOMPARE(signUp(server, u"target@example.com"_s).status, 200);
    TestReply reply;
    for (int i = 0; i < 40 && reply.status != 429; ++i)
        reply = signIn(server, u"target@example.com"_s, u"guess number %1"_s.arg(i));
    QCOMPARE(reply.status, 429);
    QCOMPARE(errorCode(reply), u"over_request_rate_limit"_s);
}

void TestAuth::codeLockedAfterWrongGuesses()
{
    ServerProcess server;
    QCOMPARE(signUp(server, u"guess@example.com"_s).status, 200);
    const QString code = signupCode(server);
    const auto verify = [&](const QString &token) {
        return sendRequest(server, "POST", u"/auth/v1/verify"_s,
            json({{u"type"_s, u"signup"_s}, {u"email"_s, u"guess@example.com"_s}, {u"token"_s, token}}));
    };
    for (int i = 0; i < 5; ++i) {
        const QString wrong = QString::number((code.toInt() + 1 + i) % 1000000).rightJustified(6, u'0');
        QCOMPARE(verify(wrong).status, 403);
    }
    QCOMPARE(verify(code).status, 403);
}

QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"

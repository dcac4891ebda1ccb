#include "server_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The process itself: start-up line, secrets kept private, unknown paths, body limit.
class TestServerProcess : public QObject {
    Q_OBJECT

private slots:
    void startsAndKeepsSecretsPrivate();
    void unknownPathIs404();
    void oversizedBodyIs413();
    void helpExitsZero();
    void jwtSecretComesFromTheNamedFile_data();
    void jwtSecretComesFromTheNamedFile();
    void acknowledgedWriteSurvivesKill();
};

void TestServerProcess::startsAndKeepsSecretsPrivate()
{
    ServerProcess server;
    QVERIFY(server.isRunning());
    QFile secret(server.dataDir() + u"/jwt_secret"_s);
    QVERIFY(secret.exists());
    QCOMPARE(secret.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QVERIFY(!server.errorOutput().contains(secret.open(QIODevice::ReadOnly) ? secret.readAll().trimmed() : "x"));
}

void TestServerProcess::unknownPathIs404()
{
    ServerProcess server;
    QCOMPARE(sendRequest(server, "GET", u"/nowhere"_s).status, 404);
}

void TestServerProcess::oversizedBodyIs413()
{
    ServerProcess server({u"--max-body-bytes"_s, u"1000"_s});
    const TestReply reply = sendRequest(server, "POST", u"/rest/v1/tables"_s, QByteArray(2000, 'x'));
    QCOMPARE(reply.status, 413);
    QCOMPARE(sendRequest(server, "GET", u"/nowhere"_s).status, 404); // still serving
}

void TestServerProcess::helpExitsZero()
{
    QProcess process;
    process.start(QStringLiteral(ORVENNA_SERVER_BINARY), {u"--help"_s});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().contains("--email-confirmation"));
}

void TestServerProcess::jwtSecretComesFromTheNamedFile_data()
{
    QTest::addColumn<QByteArray>("secret"); // written to the file first; empty for none
    QTest::addColumn<bool>("starts");
    QTest::newRow("shared secret") << QByteArray(48, 'k') << true;
    QTest::newRow("made on first start") << QByteArray() << true;
    QTest::newRow("too short") << QByteArray("short") << false;
}

void TestServerProcess::jwtSecretComesFromTheNamedFile()
{
    QFETCH(QByteArray, secret);
    QFETCH(bool, starts);
    QTemporaryDir shared;
    const QString path = shared.filePath(u"jwt_secret"_s);
    if (!secret.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(secret + '\n');
    }
    ServerProcess server({u"--jwt-secret-file"_s, path});
    QCOMPARE(server.isRunning(), starts);
    if (!starts)
        return;
    QVERIFY(!QFile::exists(server.dataDir() + u"/jwt_secret"_s));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray used = file.readAll().trimmed();
    if (!secret.isEmpty())
        QCOMPARE(used, secret);
    else // made by the server, for its owner alone
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // A token signed with the file's secret is this server's own.
    QVERIFY(QFile::copy(path, server.dataDir() + u"/jwt_secret"_s));
    const TestReply signedUp = sendRequest(server, "POST", u"/functions/v1/register-restaurant"_s,
        R"({"restaurant_name":"Da Mario","owner_name":"Mario","email":"titolare@example.it","password":"Password123!"})");
    QCOMPARE(signedUp.status, 201);
    const QString userId = signedUp.json().object().value(u"user_id"_s).toString();
    QVERIFY2(!userId.isEmpty(), signedUp.body.constData());
    const TestReply user = sendRequest(server, "GET", u"/auth/v1/user"_s, {}, signedAccessToken(server, userId, 600));
    QCOMPARE(user.status, 200);
}

void TestServerProcess::acknowledgedWriteSurvivesKill()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    const QByteArray account = R"({"email":"titolare@example.it","password":"Password123!"})";
    const TestReply registered = sendRequest(server, "POST", u"/functions/v1/register-restaurant"_s,
        R"({"restaurant_name":"Da Mario","owner_name":"Mario","email":"titolare@example.it","password":"Password123!"})");
    QCOMPARE(registered.status, 201);

    // No clean shutdown: the reply above was the acknowledgement.
    QVERIFY(server.killAndRestart());
    const TestReply signIn = sendRequest(server, "POST", u"/auth/v1/token?grant_type=password"_s, account);
    QCOMPARE(signIn.status, 200);
    const QByteArray token = signIn.json().object().value(u"access_token"_s).toString().toUtf8();
    const TestReply restaurants = sendRequest(server, "GET", u"/rest/v1/restaurants?select=name"_s, {}, token);
    QCOMPARE(restaurants.json().array().size(), 1);
    QCOMPARE(restaurants.json().array().first().toObject().value(u"name"_s).toString(), u"Da Mario"_s);
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"

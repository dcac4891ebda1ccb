#include "settings/data_folder.h"
#include "settings/server_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orvenna::server;

namespace {

// The settings a row checks, by flag name, as text.
QVariantMap described(const ServerSettings &s)
{
    return {
        {u"listen"_s, s.listenText()},
        {u"data-dir"_s, s.dataDir},
        {u"database"_s, s.databaseUrl},
        {u"email-confirmation"_s, s.emailConfirmation},
        {u"announce"_s, s.announceOnLan},
        {u"max-body-bytes"_s, s.http.maxBodyBytes},
        {u"idle-timeout-seconds"_s, qint64(s.http.idleTimeout.count())},
        {u"jwt-expiry"_s, s.jwtExpirySeconds},
        {u"jwt-secret-file"_s, s.jwtSecretFile},
        {u"publishable-key"_s, s.publishableKey},
        {u"redirect-allow"_s, s.redirectAllowList.join(u'|')},
        {u"stt-model"_s, s.sttModel},
        {u"stt-max-seconds"_s, s.sttMaxSeconds},
        {u"stt-api-key"_s, s.sttApiKey},
        {u"external-url"_s, s.externalUrl()},
    };
}

QProcessEnvironment environmentOf(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return environment;
}

} // namespace

// What the server is told at start: flags and variables read into settings or refused
// with the reason, and the data folder made ready with its secrets.
class TestServerSettings : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void dataFolder();
    void dataFolderRefusals_data();
    void dataFolderRefusals();
};

void TestServerSettings::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QVariantMap>("expected"); // the settings checked; empty when refused
    QTest::addColumn<QString>("refusal");

    const QStringList dir{u"--data-dir"_s, u"/srv/orvenna"_s};
    QTest::newRow("defaults") << dir << QStringList()
                              << QVariantMap{{u"listen"_s, u"127.0.0.1:54321"_s}, {u"email-confirmation"_s, true},
                                     {u"announce"_s, false}, {u"max-body-bytes"_s, qint64(1) << 20},
                                     {u"jwt-expiry"_s, qint64(3600)},
                                     {u"jwt-secret-file"_s, u"/srv/orvenna/jwt_secret"_s},
                                     {u"publishable-key"_s, QString()}, {u"stt-model"_s, u"whisper-1"_s},
                                     {u"redirect-allow"_s, u"io.supabase.orvenna://login-callback"_s},
                                     {u"external-url"_s, u"http://127.0.0.1:54321"_s}}
                              << QString();
    QTest::newRow("flags") << dir
            + QStringList{u"--listen"_s, u"[::1]:8443"_s, u"--email-confirmation"_s, u"off"_s,
                u"--idle-timeout-seconds"_s, u"5"_s, u"--redirect-allow"_s, u"a://x,,b://y"_s, u"--tls-cert"_s,
                u"c.pem"_s, u"--tls-key"_s, u"k.pem"_s}
                           << QStringList()
                           << QVariantMap{{u"listen"_s, u"[::1]:8443"_s}, {u"email-confirmation"_s, false},
                                  {u"idle-timeout-seconds"_s, qint64(5000)}, {u"redirect-allow"_s, u"a://x|b://y"_s},
                                  {u"external-url"_s, u"https://[::1]:8443"_s}}
                           << QString();
    QTest::newRow("localhost is the loopback") << dir + QStringList{u"--listen"_s, u"localhost:0"_s} << QStringList()
                                               << QVariantMap{{u"listen"_s, u"127.0.0.1:0"_s}} << QString();
    QTest::newRow("environment, flags win")
        << dir + QStringList{u"--jwt-expiry"_s, u"60"_s}
        << QStringList{u"ORVENNA_JWT_EXPIRY=120"_s, u"ORVENNA_DATABASE=postgresql://db/x"_s,
               u"ORVENNA_JWT_SECRET_FILE=/run/secret"_s, u"ORVENNA_PUBLISHABLE_KEY=sb_publishable_k"_s,
               u"ORVENNA_STT_API_KEY=stt-key"_s}
        << QVariantMap{{u"jwt-expiry"_s, qint64(60)}, {u"database"_s, u"postgresql://db/x"_s},
               {u"jwt-secret-file"_s, u"/run/secret"_s}, {u"publishable-key"_s, u"sb_publishable_k"_s},
               {u"stt-api-key"_s, QByteArray("stt-key")}}
        << QString();
    QTest::newRow("a secret is no flag") << dir + QStringList{u"--stt-api-key"_s, u"x"_s} << QStringList()
                                         << QVariantMap() << u"Unknown option 'stt-api-key'."_s;
    QTest::newRow("listen without a port") << dir + QStringList{u"--listen"_s, u"0.0.0.0"_s} << QStringList()
                                           << QVariantMap() << u"--listen expects HOST:PORT, got \"0.0.0.0\""_s;
    QTest::newRow("listen on a name") << dir << QStringList{u"ORVENNA_LISTEN=example.com:80"_s} << QVariantMap()
                                      << u"--listen expects HOST:PORT, got \"example.com:80\""_s;
    QTest::newRow("port past 65535") << dir + QStringList{u"--listen"_s, u"127.0.0.1:65536"_s} << QStringList()
                                     << QVariantMap() << u"--listen expects HOST:PORT, got \"127.0.0.1:65536\""_s;
    QTest::newRow("confirmation neither on nor off")
        << dir + QStringList{u"--email-confirmation"_s, u"yes"_s} << QStringList() << QVariantMap()
        << u"--email-confirmation expects on or off"_s;
    // Announced on the network by default only where the network can reach it.
    QTest::newRow("announced beyond loopback") << dir + QStringList{u"--listen"_s, u"0.0.0.0:54321"_s} << QStringList()
                                               << QVariantMap{{u"announce"_s, true}} << QString();
    QTest::newRow("announcement turned off")
        << dir + QStringList{u"--listen"_s, u"0.0.0.0:1"_s} << QStringList{u"ORVENNA_ANNOUNCE=off"_s}
        << QVariantMap{{u"announce"_s, false}} << QString();
    QTest::newRow("announcement neither on, off nor auto")
        << dir + QStringList{u"--announce"_s, u"yes"_s} << QStringList() << QVariantMap()
        << u"--announce expects on, off or auto"_s;
    QTest::newRow("certificate without key") << dir + QStringList{u"--tls-cert"_s, u"c.pem"_s} << QStringList()
                                             << QVariantMap() << u"--tls-cert and --tls-key go together"_s;
    QTest::newRow("limit zero") << dir + QStringList{u"--max-connections"_s, u"0"_s} << QStringList() << QVariantMap()
                                << u"--max-connections expects a number from 1 to 1048576"_s;
    QTest::newRow("limit not a number") << dir << QStringList{u"ORVENNA_HEADER_TIMEOUT_SECONDS=ten"_s} << QVariantMap()
                                        << u"--header-timeout-seconds expects a number from 1 to 3600"_s;
    QTest::newRow("token for over a week") << dir + QStringList{u"--jwt-expiry"_s, u"604801"_s} << QStringList()
                                           << QVariantMap() << u"--jwt-expiry expects a number from 1 to 604800"_s;
    QTest::newRow("recording over ten minutes")
        << dir + QStringList{u"--stt-max-seconds"_s, u"601"_s} << QStringList() << QVariantMap()
        << u"--stt-max-seconds expects a number from 1 to 600"_s;
}

void TestServerSettings::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, refusal);

    const SettingsOutcome outcome
        = parseServerSettings(QStringList{u"orvenna-server"_s} + arguments, environmentOf(environment));
    QCOMPARE(outcome.message, refusal);
    QCOMPARE(outcome.settings.has_value(), refusal.isEmpty());
    QCOMPARE(outcome.exitCode, refusal.isEmpty() ? 0 : 2);
    if (!outcome.settings)
        return;
    const QVariantMap actual = described(*outcome.settings);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(actual.value(it.key()), it.value());
}

void TestServerSettings::dataFolder()
{
    QTemporaryDir root;
    const QString dir = root.path() + u"/data/nested"_s;
    SettingsOutcome parsed = parseServerSettings({u"orvenna-server"_s, u"--data-dir"_s, dir}, {});
    QVERIFY(parsed.settings);
    QVERIFY(!QFile::exists(dir)); // reading the settings creates nothing

    ServerSettings first = *parsed.settings;
    QCOMPARE(prepareDataFolder(first), QString());
    QVERIFY(first.jwtSecret.size() >= 32);
    QVERIFY(first.publishableKey.startsWith(u"sb_publishable_"_s));
    // Owner, group and others; the "user" bits repeat whichever applies to this process.
    const QFileDevice::Permissions who(0x7077);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QCOMPARE(QFile::permissions(dir + u"/jwt_secret"_s) & who, ownerOnly);
    QCOMPARE(QFile::permissions(dir + u"/publishable_key"_s) & who, ownerOnly);

    // The next start reads the same secrets; a key stored before the prefix gains it.
    QFile key(dir + u"/publishable_key"_s);
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("legacy-key\n");
    key.close();
    ServerSettings second = *parsed.settings;
    QCOMPARE(prepareDataFolder(second), QString());
    QCOMPARE(second.jwtSecret, first.jwtSecret);
    QCOMPARE(second.publishableKey, u"sb_publishable_legacy-key"_s);

    // A key given is used as it is, and no file is made for it.
    SettingsOutcome given = parseServerSettings(
        {u"orvenna-server"_s, u"--data-dir"_s, root.path() + u"/other"_s, u"--publishable-key"_s, u"sb_k"_s}, {});
    QCOMPARE(prepareDataFolder(*given.settings), QString());
    QCOMPARE(given.settings->publishableKey, u"sb_k"_s);
    QVERIFY(!QFile::exists(root.path() + u"/other/publishable_key"_s));
}

void TestServerSettings::dataFolderRefusals_data()
{
    QTest::addColumn<QByteArray>("jwtSecret"); // written to the secret file first; empty: none
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("refusal"); // %1 is the data folder

    QTest::newRow("short secret") << QByteArray("too-short\n") << false
                                  << u"the JWT secret in %1/jwt_secret is too short: at least 32 characters"_s;
    QTest::newRow("folder is a file") << QByteArray() << true << u"cannot create the data folder %1"_s;
}

void TestServerSettings::dataFolderRefusals()
{
    QFETCH(QByteArray, jwtSecret);
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, refusal);

    QTemporaryDir root;
    const QString dir = root.path() + u"/data"_s;
    if (folderIsAFile) {
        QFile file(dir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + u"/jwt_secret"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jwtSecret);
    }
    ServerSettings settings = *parseServerSettings({u"orvenna-server"_s, u"--data-dir"_s, dir}, {}).settings;
    QCOMPARE(prepareDataFolder(settings), refusal.arg(dir));
    QVERIFY(settings.jwtSecret.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerSettings)
#include "tst_server_settings.moc"

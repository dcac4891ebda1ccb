#include "core/preferences/preference_providers.h"
#include "core/supabase/keychain_session_store.h"
#include "core/supabase/pkce.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// What the client keeps on this machine: PKCE pairs, the session and the preferences.
class TestClientStorage : public QObject {
    Q_OBJECT

private slots:
    void pkceChallengeFollowsTheStandard();
    void sessionFallsBackToAPrivateFile();
    void writesQueuedAtExitAreApplied_data();
    void writesQueuedAtExitAreApplied();
    void preferencesReachWatchers();
};

void TestClientStorage::pkceChallengeFollowsTheStandard()
{
    // The worked example of RFC 7636, appendix B.
    QCOMPARE(PkcePair::challengeOf(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
    const PkcePair first = PkcePair::generate();
    QCOMPARE(first.verifier.size(), 64);
    QCOMPARE(first.challenge, PkcePair::challengeOf(first.verifier));
    QVERIFY(first.verifier != PkcePair::generate().verifier);
}

void TestClientStorage::sessionFallsBackToAPrivateFile()
{
    // No credential store answers on a test machine: the file keeps the session, for the user only.
    QTemporaryDir folder;
    KeychainSessionStore store(u"orvenna-test-%1"_s.arg(QCoreApplication::applicationPid()), folder.path());
    store.save(u"sb-127-auth-token"_s, "{\"access_token\":\"secret\"}");
    QCOMPARE(
        QCoro::waitFor(store.load(u"sb-127-auth-token"_s)), std::optional<QByteArray>("{\"access_token\":\"secret\"}"));
    if (!store.usesCredentialStore()) {
        const QString file = folder.filePath(u"sb-127-auth-token"_s);
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    store.remove(u"sb-127-auth-token"_s);
    QCOMPARE(QCoro::waitFor(store.load(u"sb-127-auth-token"_s)), std::nullopt);
}

void TestClientStorage::writesQueuedAtExitAreApplied_data()
{
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<QList<std::optional<QByteArray>>>("writes"); // none: remove
    QTest::addColumn<std::optional<QByteArray>>("after");

    const std::optional<QByteArray> none;
    QTest::newRow("signed out, closed at once") << std::optional<QByteArray>("old") << QList{none} << none;
    QTest::newRow("signed in, closed at once")
        << none << QList{std::optional<QByteArray>("new")} << std::optional<QByteArray>("new");
    QTest::newRow("signed out and in again")
        << std::optional<QByteArray>("old") << QList{none, std::optional<QByteArray>("new")}
        << std::optional<QByteArray>("new");
}

void TestClientStorage::writesQueuedAtExitAreApplied()
{
    QFETCH(std::optional<QByteArray>, before);
    QFETCH(QList<std::optional<QByteArray>>, writes);
    QFETCH(std::optional<QByteArray>, after);

    QTemporaryDir folder;
    const QString service = u"orvenna-test-exit-%1"_s.arg(QCoreApplication::applicationPid());
    const QString key = u"sb-127-auth-token"_s;
    const auto write = [&](KeychainSessionStore &store, const std::optional<QByteArray> &value) {
        value ? store.save(key, *value) : store.remove(key);
    };
    {
        // The earlier run, which closed normally.
        KeychainSessionStore earlier(service, folder.path());
        write(earlier, before);
        earlier.flush();
    }
    {
        // This run: the writes are queued and the program closes before any event runs.
        KeychainSessionStore closing(service, folder.path());
        for (const std::optional<QByteArray> &value : writes)
            write(closing, value);
        closing.flush();
    }
    KeychainSessionStore next(service, folder.path());
    QCOMPARE(QCoro::waitFor(next.load(key)), after);
    next.remove(key);
    next.flush();
}

void TestClientStorage::preferencesReachWatchers()
{
    QTemporaryDir folder;
    const auto preferences = std::make_shared<Preferences>(folder.filePath(u"settings.ini"_s));
    ProviderContainer container;
    container.overrideWith(
        preferencesProvider, Provider<std::shared_ptr<Preferences>>([=](Ref) { return preferences; }));
    QString speech;
    const Subscription watching = container.watch(speechProviderPreferenceProvider,
        [&] { speech = container.read(speechProviderPreferenceProvider).value().value_or(QString()); });
    QTRY_COMPARE(container.read(speechProviderPreferenceProvider).value(), std::optional(u"device"_s));

    preferences->setText(speechProviderKey, u"cloud"_s);
    container.invalidate(speechProviderPreferenceProvider);
    QTRY_COMPARE(speech, u"cloud"_s);

    QCOMPARE(container.read(themeModeProvider), ThemeMode::light);
    int themeChanges = 0;
    const Subscription theme = container.watch(themeModeProvider, [&] { ++themeChanges; });
    container.set(themeModeProvider, ThemeMode::dark);
    QCOMPARE(container.read(themeModeProvider), ThemeMode::dark);
    QCOMPARE(themeChanges, 1);
}

QTEST_GUILESS_MAIN(TestClientStorage)
#include "tst_client_storage.moc"

#include "shell/single_instance.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

// A second launch hands its sign-in link to the running program.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void linkReachesTheRunningProgram_data();
    void linkReachesTheRunningProgram();
    void nobodyRunning();
    void linkAmongArguments();
};

void TestSingleInstance::linkReachesTheRunningProgram_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<bool>("taken");
    QTest::newRow("sign-in link") << QUrl(u"io.supabase.orvenna://login-callback?code=abc"_s) << true;
    QTest::newRow("another scheme") << QUrl(u"https://evil.example/steal"_s) << false;
}

void TestSingleInstance::linkReachesTheRunningProgram()
{
    QFETCH(QUrl, link);
    QFETCH(bool, taken);
    const QString name = u"orvenna-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::linkReceived);

    QVERIFY(SingleInstance(name).handOver(link));
    if (taken) {
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toUrl(), link);
    } else {
        QVERIFY(!received.wait(300));
    }
}

void TestSingleInstance::nobodyRunning()
{
    const QString name = u"orvenna-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(!SingleInstance(name).handOver(QUrl(u"io.supabase.orvenna://login-callback?code=abc"_s)));
}

void TestSingleInstance::linkAmongArguments()
{
    QCOMPARE(SingleInstance::linkIn({u"--verbose"_s, u"io.supabase.orvenna://login-callback#access_token=x"_s}),
        QUrl(u"io.supabase.orvenna://login-callback#access_token=x"_s));
    QVERIFY(SingleInstance::linkIn({u"https://example.it"_s}).isEmpty());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

#include "shell/single_instance.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

// A second launch hands its sign-in link to the running program, which comes forward.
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
    QTest::newRow("launched again, no link") << QUrl() << false;
}

void TestSingleInstance::linkReachesTheRunningProgram()
{
    QFETCH(QUrl, link);
    QFETCH(bool, taken);
    const QString name = u"orvenna-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::linkReceived);
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);

    QVERIFY(SingleInstance(name).handOver(link));
    // Every launch brings the window forward, after its link: by then the link came or never will.
    QVERIFY(raised.wait(5000));
    QCOMPARE(received.size(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(received.first().first().toUrl(), link);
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

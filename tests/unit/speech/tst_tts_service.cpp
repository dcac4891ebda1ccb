#include "scripted_speech_engine.h"

#include "features/speech/application/tts_service.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// Sets `done` once the task completes.
QCoro::Task<> flagWhenDone(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

} // namespace

class TestTtsService : public QObject {
    Q_OBJECT

private slots:
    void eachTextInterruptsTheOneBefore();
    void withoutAVoiceNothingIsSaid_data();
    void withoutAVoiceNothingIsSaid();
    void anEngineThatNeverEndsHoldsNobody();
    void anEndReportedAfterTheWaitIsOverIsHarmless();
};

void TestTtsService::eachTextInterruptsTheOneBefore()
{
    auto owned = std::make_unique<ScriptedEngine>();
    ScriptedEngine &engine = *owned;
    TtsService voice(std::move(owned));

    bool firstDone = false;
    bool secondDone = false;
    QCoro::Task<> first = flagWhenDone(voice.speak(u"Tavolo 5 in uscita."_s), firstDone);
    QVERIFY(!firstDone);
    QCoro::Task<> second = flagWhenDone(voice.speak(u"Confermato."_s), secondDone);
    QTRY_VERIFY(firstDone);
    QVERIFY(!secondDone);
    engine.endText();
    QTRY_VERIFY(secondDone);

    QCOMPARE(engine.said, QStringList({u"Tavolo 5 in uscita."_s, u"Confermato."_s}));
    QCOMPARE(engine.configurations, 1);
    QCOMPARE(engine.locale, QLocale(QLocale::Italian, QLocale::Italy));
    QCOMPARE(engine.rate, 0.0);
    QCOMPARE(engine.pitch, 0.0);
    QCOMPARE(engine.volume, 1.0);

    // stop ends the wait as well.
    bool thirdDone = false;
    QCoro::Task<> third = flagWhenDone(voice.speak(u"Ordine annullato."_s), thirdDone);
    voice.stop();
    QTRY_VERIFY(thirdDone);
}

void TestTtsService::withoutAVoiceNothingIsSaid_data()
{
    QTest::addColumn<bool>("canSpeak");
    QTest::addColumn<QString>("text");
    QTest::newRow("no engine") << false << u"Confermato."_s;
    QTest::newRow("blank text") << true << u"   "_s;
}

void TestTtsService::withoutAVoiceNothingIsSaid()
{
    QFETCH(bool, canSpeak);
    QFETCH(QString, text);
    auto owned = std::make_unique<ScriptedEngine>();
    ScriptedEngine &engine = *owned;
    engine.canSpeak = canSpeak;
    engine.hasItalian = false;
    TtsService voice(std::move(owned));

    bool done = false;
    QCoro::Task<> task = flagWhenDone(voice.speak(text), done);
    QTRY_VERIFY(done);
    QVERIFY(engine.said.isEmpty());
    QCOMPARE(engine.configurations, 1);
}

void TestTtsService::anEngineThatNeverEndsHoldsNobody()
{
    // An engine that says the text but never reports its end.
    auto owned = std::make_unique<ScriptedEngine>();
    ScriptedEngine &engine = *owned;
    QStringList patienceAskedFor;
    TtsService voice(std::move(owned), [&patienceAskedFor](const QString &text) {
        patienceAskedFor << text;
        return std::chrono::milliseconds(100);
    });

    bool done = false;
    QCoro::Task<> task = flagWhenDone(voice.speak(u"Confermato, tavolo 5 in uscita."_s), done);
    QTRY_VERIFY(done);
    QCOMPARE(engine.said, QStringList{u"Confermato, tavolo 5 in uscita."_s});
    QCOMPARE(patienceAskedFor, QStringList{u"Confermato, tavolo 5 in uscita."_s});
}

void TestTtsService::anEndReportedAfterTheWaitIsOverIsHarmless()
{
    // The board reads an order aloud and a command's confirmation cuts it short; the
    // confirmation ends before the event loop has delivered the first end. The first wait
    // must end once, and its late reports must reach nothing of it.
    auto owned = std::make_unique<ScriptedEngine>();
    ScriptedEngine &engine = *owned;
    TtsService voice(std::move(owned));

    bool firstDone = false;
    bool secondDone = false;
    {
        QCoro::Task<> first = flagWhenDone(voice.speak(u"Tavolo 5: due carbonare."_s), firstDone);
        QCoro::Task<> second = flagWhenDone(voice.speak(u"Confermato."_s), secondDone);
        engine.endText();
        QTRY_VERIFY(firstDone);
        QTRY_VERIFY(secondDone);
    }
    bool third = false;
    QCoro::Task<> last = flagWhenDone(voice.speak(u"Ordine annullato."_s), third);
    engine.endText();
    QTRY_VERIFY(third);
}

QTEST_GUILESS_MAIN(TestTtsService)
#include "tst_tts_service.moc"

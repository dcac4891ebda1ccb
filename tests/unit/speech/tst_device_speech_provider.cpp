#include "task_failure.h"

#include "features/speech/data/device_speech_to_text_provider.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// A recogniser that hears what the test tells it to.
class ScriptedRecognizer : public RecognizerEngine {
public:
    bool usable = true;
    QString reason;
    int initializations = 0;
    QList<ListenOptions> listens;
    bool listening = false;
    bool cancelled = false;

    QCoro::Task<bool> initialize() override
    {
        ++initializations;
        co_return usable;
    }
    QString unavailableReason() const override { return reason; }
    bool isListening() const override { return listening; }
    void listen(const ListenOptions &options) override
    {
        listens.append(options);
        listening = true;
    }
    void stop() override { listening = false; }
    void cancel() override
    {
        listening = false;
        cancelled = true;
    }

    // Plays steps such as "partial:una", "final:una carbonara", "status:done",
    // "error:no-speech", or "pause" (longer than the provider's silence).
    void play(const QStringList &steps)
    {
        for (const QString &step : steps) {
            const QString argument = step.section(u':', 1);
            if (step.startsWith(u"partial:"))
                emit result(argument, false);
            else if (step.startsWith(u"final:"))
                emit result(argument, true);
            else if (step.startsWith(u"status:"))
                emit status(argument);
            else if (step.startsWith(u"error:"))
                emit error(argument);
            else if (step == u"pause")
                QTest::qWait(int(DeviceSpeechToTextProvider::silence.count()) + 300);
            else
                QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
};

struct Capture {
    QStringList results; // "text|final" or "text|partial"
    QStringList errors;
};

// A provider over a scripted recogniser, with one capture started.
struct Started {
    ScriptedRecognizer *engine;
    std::unique_ptr<DeviceSpeechToTextProvider> provider;
    Capture capture;

    Started()
    {
        auto owned = std::make_unique<ScriptedRecognizer>();
        engine = owned.get();
        provider = std::make_unique<DeviceSpeechToTextProvider>(std::move(owned));
        provider->expectWords({u"carbonara"_s, u"una"_s});
        awaited(provider->start([this](const QString &message) { capture.errors << message; },
            [this](const QString &text, bool isFinal) {
                capture.results << text + (isFinal ? u"|final"_s : u"|partial"_s);
            },
            u"ignored"_s));
    }
};

} // namespace

class TestDeviceSpeechProvider : public QObject {
    Q_OBJECT

private slots:
    void finalTextOncePerStretch_data();
    void finalTextOncePerStretch();
    void errorsInItalian_data();
    void errorsInItalian();
    void listensOnceWithTheCaptureSettings();
    void unavailableRecogniser_data();
    void unavailableRecogniser();
};

void TestDeviceSpeechProvider::finalTextOncePerStretch_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("results");

    QTest::newRow("pause after partials, then done")
        << QStringList{u"partial:una"_s, u"partial:una carbonara"_s, u"pause"_s, u"status:done"_s}
        << QStringList{u"una|partial"_s, u"una carbonara|partial"_s, u"una carbonara|final"_s};
    QTest::newRow("recogniser's final, then done, then the pause")
        << QStringList{u"partial:una"_s, u"final: una carbonara "_s, u"status:done"_s, u"pause"_s}
        << QStringList{u"una|partial"_s, u"una carbonara|final"_s};
    QTest::newRow("stops hearing before the pause")
        << QStringList{u"partial:due birre"_s, u"status:notListening"_s, u"pause"_s, u"status:done"_s}
        << QStringList{u"due birre|partial"_s, u"due birre|final"_s};
    QTest::newRow("other statuses end nothing")
        << QStringList{u"partial:una"_s, u"status:listening"_s}
        << QStringList{u"una|partial"_s};
    QTest::newRow("only white space") << QStringList{u"partial:  "_s, u"pause"_s, u"final: "_s, u"status:done"_s}
                                      << QStringList{u"  |partial"_s};
    QTest::newRow("new words after a final make a new stretch")
        << QStringList{u"partial:una"_s, u"final:una"_s, u"partial:una carbonara"_s, u"status:done"_s}
        << QStringList{u"una|partial"_s, u"una|final"_s, u"una carbonara|partial"_s, u"una carbonara|final"_s};
}

void TestDeviceSpeechProvider::finalTextOncePerStretch()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, results);

    Started started;
    started.engine->play(steps);
    QCOMPARE(started.capture.results, results);
    QVERIFY(started.capture.errors.isEmpty());
}

void TestDeviceSpeechProvider::errorsInItalian_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("no speech") << u"no-speech"_s << u"Nessun parlato rilevato. Riprova."_s;
    QTest::newRow("no microphone") << u"audio-capture"_s << u"Microfono non disponibile."_s;
    QTest::newRow("refused") << u"service-not-allowed"_s << u"Permesso microfono negato dal browser."_s;
    QTest::newRow("language") << u"language-not-supported"_s
                              << u"Lingua italiana non supportata dal riconoscimento vocale."_s;
    QTest::newRow("unknown code") << u"xyz"_s << u"Errore riconoscimento vocale: xyz"_s;
}

void TestDeviceSpeechProvider::errorsInItalian()
{
    QFETCH(QString, code);
    QFETCH(QString, message);

    Started started;
    // The words before the error are dropped: no final text follows it.
    started.engine->play({u"partial:una"_s, u"error:"_s + code, u"status:done"_s});
    QCOMPARE(started.capture.errors, QStringList{message});
    QCOMPARE(started.capture.results, QStringList{u"una|partial"_s});
}

void TestDeviceSpeechProvider::listensOnceWithTheCaptureSettings()
{
    Started started;
    QCOMPARE(started.engine->listens.size(), 1);
    const ListenOptions &options = started.engine->listens.first();
    QVERIFY(options.partialResults);
    QCOMPARE(options.pauseFor, std::chrono::milliseconds(3000));
    QCOMPARE(options.listenFor, std::chrono::milliseconds(300000));
    QCOMPARE(options.expectedWords, QStringList({u"carbonara"_s, u"una"_s}));

    // A second start while the recogniser still listens only takes the new callbacks.
    QStringList second;
    awaited(started.provider->start(
        [](const QString &) {}, [&second](const QString &text, bool) { second << text; }, std::nullopt));
    QCOMPARE(started.engine->listens.size(), 1);
    QCOMPARE(started.engine->initializations, 1);
    started.engine->play({u"final:due"_s});
    QCOMPARE(second, QStringList{u"due"_s});
    QCOMPARE(started.capture.results, QStringList());

    awaited(started.provider->dispose());
    QVERIFY(started.engine->cancelled);
}

void TestDeviceSpeechProvider::unavailableRecogniser_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    const QString notInstalled = u"Riconoscimento vocale offline non installato: manca il modello italiano."_s;
    QTest::newRow("engine says why") << notInstalled << notInstalled;
    QTest::newRow("engine does not say")
        << QString() << u"Riconoscimento vocale non disponibile su questo dispositivo."_s;
}

void TestDeviceSpeechProvider::unavailableRecogniser()
{
    QFETCH(QString, reason);
    QFETCH(QString, message);

    auto owned = std::make_unique<ScriptedRecognizer>();
    ScriptedRecognizer &engine = *owned;
    engine.usable = false;
    engine.reason = reason;
    DeviceSpeechToTextProvider provider(std::move(owned));

    QCOMPARE(QCoro::waitFor(provider.initialize()), false);
    QCOMPARE(provider.unavailableReason(), reason);
    const std::optional<AppException> failure = QCoro::waitFor(
        failureOf(provider.start([](const QString &) {}, [](const QString &, bool) {}, std::nullopt)));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QVERIFY(engine.listens.isEmpty());

    // A refusal is not remembered: once the recogniser can be used, the next try succeeds.
    engine.usable = true;
    QCOMPARE(QCoro::waitFor(provider.initialize()), true);
    QCOMPARE(provider.unavailableReason(), QString());
    QCOMPARE(engine.initializations, 3);
}

QTEST_GUILESS_MAIN(TestDeviceSpeechProvider)
#include "tst_device_speech_provider.moc"

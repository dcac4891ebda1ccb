#include "server_process.h"
#include "staffed_restaurant.h"
#include "stand_in_backend.h"
#include "task_failure.h"

#include "features/speech/data/cloud_speech_to_text_provider.h"
#include "features/speech/data/microphone.h"
#include "features/speech/data/wav_file_writer.h"

#include <QFile>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// Records without a microphone: on stop it writes half a second of silence, or nothing.
// `endByItself` plays the recording's own end, at the speaker's silence or at its length.
class ScriptedRecorder : public AudioRecorder {
public:
    bool permitted = true;
    bool writesFile = true;
    std::optional<QString> recording;
    std::optional<QString> lastFile;
    std::chrono::milliseconds longest{0};

    bool hasPermission() const override { return permitted; }
    void start(const QString &path, std::chrono::milliseconds length) override
    {
        recording = path;
        longest = length;
    }
    std::optional<QString> stop() override
    {
        if (!recording)
            return std::nullopt;
        if (writesFile) {
            WavFileWriter file(*recording, speechAudioFormat());
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(16000, '\0'));
        }
        lastFile = std::exchange(recording, std::nullopt);
        return lastFile;
    }
    void dispose() override { }

    void endByItself(bool atLimit) { emit ended(atLimit); }
};

struct Heard {
    QStringList results; // "text|final"
    QStringList errors;
};

// One capture as the voice screens run it, whose `stop` comes twice at once (the timer's
// and the user's).
void captureOnce(CloudSpeechToTextProvider &provider, const QString &restaurantId, Heard &heard)
{
    awaited(provider.start([&heard](const QString &message) { heard.errors << message; },
        [&heard](const QString &text, bool isFinal) { heard.results << text + (isFinal ? u"|final"_s : u"|"_s); },
        restaurantId));
    QCoro::Task<> first = provider.stop();
    QCoro::Task<> second = provider.stop();
    awaited(std::move(first));
    awaited(std::move(second));
}

} // namespace

class TestCloudSpeech : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void transcription_data();
    void transcription();
    void withoutPermissionNothingStarts();
    void startRefusals_data();
    void startRefusals();
    void recordingEndsByItselfWithinTheServersLimit_data();
    void recordingEndsByItselfWithinTheServersLimit();

private:
    FakeOutsideService m_transcriber;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
};

void TestCloudSpeech::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(
        QStringList{u"--email-confirmation"_s, u"off"_s, u"--stt-url"_s, m_transcriber.url()});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
}

void TestCloudSpeech::transcription_data()
{
    QTest::addColumn<bool>("standInBackend"); // the real server never answers these rows' way
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("transcribed") << false << true << 200 << QByteArray(R"({"text":" due carbonare "})")
                                 << QStringList{u"due carbonare|final"_s} << QStringList();
    QTest::newRow("nothing heard") << false << true << 200 << QByteArray(R"({"text":" "})") << QStringList()
                                   << QStringList{u"Nessun parlato riconosciuto. Riprova parlando più vicino al "
                                                  u"microfono."_s};
    QTest::newRow("transcription service fails") << false << true << 500 << QByteArray(R"({"error":"x"})")
                                                 << QStringList() << QStringList{u"Trascrizione non riuscita."_s};
    QTest::newRow("200 without text") << true << true << 200 << QByteArray(R"({"language":"it"})")
                                      << QStringList{u"|final"_s} << QStringList();
    QTest::newRow("200 with null text") << true << true << 200 << QByteArray(R"({"text":null})")
                                        << QStringList{u"|final"_s} << QStringList();
    QTest::newRow("200, body not an object") << true << true << 200 << QByteArray(R"(["due carbonare"])")
                                             << QStringList() << QStringList{u"Trascrizione non riuscita."_s};
    QTest::newRow("500") << true << true << 500 << QByteArray(R"({"error":"boom"})") << QStringList()
                         << QStringList{u"Errore del server. Riprova tra poco."_s};
    QTest::newRow("recording left no file") << true << false << 200 << QByteArray(R"({"text":"x"})") << QStringList()
                                            << QStringList{u"Registrazione audio non trovata."_s};
}

void TestCloudSpeech::transcription()
{
    QFETCH(bool, standInBackend);
    QFETCH(bool, recorded);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, results);
    QFETCH(QStringList, errors);

    StandInBackend standIn;
    FakeOutsideService &backend = standIn.service;
    backend.fixedAnswers.insert("transcription-limits", R"({"max_seconds":24})");
    SupabaseClient &client = standInBackend ? standIn.client : m_restaurant->owner();
    const QString restaurantId = standInBackend ? u"r-1"_s : m_restaurant->restaurantId();
    FakeOutsideService &answering = standInBackend ? backend : m_transcriber;
    answering.status = status;
    answering.body = body;
    const qsizetype before = answering.requests();

    auto owned = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder &recorder = *owned;
    recorder.writesFile = recorded;
    CloudSpeechToTextProvider provider(client, std::make_unique<AudioCaptureService>(std::move(owned)));
    QVERIFY(QCoro::waitFor(provider.initialize()));

    Heard heard;
    captureOnce(provider, restaurantId, heard);
    QCOMPARE(heard.results, results);
    QCOMPARE(heard.errors, errors);
    QVERIFY(recorder.lastFile);
    QVERIFY2(!QFile::exists(*recorder.lastFile), qPrintable(*recorder.lastFile));
    // Sent once, although stopped twice; nothing at all without a recording.
    QCOMPARE(answering.requests() - before, recorded ? 1 : 0);
    if (!recorded)
        return;
    if (standInBackend) {
        const QByteArray sent = backend.received();
        QVERIFY2(sent.contains(R"({"restaurant_id":"r-1","audio_base64":"UklGR)")
                && sent.endsWith(R"(","mime_type":"audio/wav","language":"it"})"),
            sent.right(200).constData());
    } else {
        QVERIFY(m_transcriber.received().contains("RIFF"));
    }
}

void TestCloudSpeech::withoutPermissionNothingStarts()
{
    auto owned = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder &recorder = *owned;
    recorder.permitted = false;
    CloudSpeechToTextProvider provider(m_restaurant->owner(), std::make_unique<AudioCaptureService>(std::move(owned)));

    QCOMPARE(QCoro::waitFor(provider.initialize()), false);
    const std::optional<AppException> failure = QCoro::waitFor(
        failureOf(provider.start([](const QString &) {}, [](const QString &, bool) {}, m_restaurant->restaurantId())));
    QVERIFY(failure);
    QCOMPARE(failure->code(), u"MIC_PERMISSION"_s);
    QCOMPARE(failure->message(), u"Permesso microfono negato."_s);
    QVERIFY(!recorder.recording);
}

void TestCloudSpeech::startRefusals_data()
{
    QTest::addColumn<bool>("serverTranscribes"); // started with --stt-url
    QTest::addColumn<QByteArray>("limits"); // empty: the real server's
    QTest::addColumn<QString>("message");

    QTest::newRow("server without transcription")
        << false << QByteArray() << u"Riconoscimento vocale non configurato su questo server."_s;
    QTest::newRow("limits not an object") << true << QByteArray(R"([24])") << u"Risposta server non valida."_s;
    QTest::newRow("limits without a length")
        << true << QByteArray(R"({"max_seconds":"24"})") << u"Risposta server non valida."_s;
}

void TestCloudSpeech::startRefusals()
{
    QFETCH(bool, serverTranscribes);
    QFETCH(QByteArray, limits);
    QFETCH(QString, message);

    // Another server, without transcription, or a stand-in that answers the limits its way.
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<StaffedRestaurant> restaurant;
    StandInBackend standIn;
    SupabaseClient *client = &standIn.client;
    QString restaurantId = u"r-1"_s;
    if (limits.isEmpty()) {
        QVERIFY(!serverTranscribes);
        server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
        QVERIFY(server->isRunning());
        restaurant = std::make_unique<StaffedRestaurant>(*server);
        client = &restaurant->owner();
        restaurantId = restaurant->restaurantId();
    } else {
        standIn.service.fixedAnswers.insert("transcription-limits", limits);
    }

    auto owned = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder &recorder = *owned;
    CloudSpeechToTextProvider provider(*client, std::make_unique<AudioCaptureService>(std::move(owned)));
    const std::optional<AppException> failure
        = QCoro::waitFor(failureOf(provider.start([](const QString &) {}, [](const QString &, bool) {}, restaurantId)));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    // Nothing was recorded that could not be sent.
    QVERIFY(!recorder.recording);
}

void TestCloudSpeech::recordingEndsByItselfWithinTheServersLimit_data()
{
    QTest::addColumn<bool>("atLimit");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("the speaker fell silent") << false << QStringList();
    QTest::newRow("the server's longest recording")
        << true << QStringList{u"Registrazione interrotta dopo 24 secondi, il massimo che il server accetta."_s};
}

void TestCloudSpeech::recordingEndsByItselfWithinTheServersLimit()
{
    QFETCH(bool, atLimit);
    QFETCH(QStringList, notices);

    auto owned = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder &recorder = *owned;
    CloudSpeechToTextProvider provider(m_restaurant->owner(), std::make_unique<AudioCaptureService>(std::move(owned)));
    QStringList heardNotices;
    connect(&provider, &SpeechToTextProvider::notice, this, [&](const QString &text) { heardNotices << text; });
    m_transcriber.status = 200;
    m_transcriber.body = R"({"text":"una carbonara senza cipolla"})";
    Heard heard;
    awaited(provider.start([&heard](const QString &message) { heard.errors << message; },
        [&heard](const QString &text, bool isFinal) { heard.results << text + (isFinal ? u"|final"_s : u"|"_s); },
        m_restaurant->restaurantId()));
    // The server takes --stt-max-seconds (30) but its 1 MiB body holds only 24 s in Base64.
    QCOMPARE(recorder.longest, std::chrono::milliseconds(24000));

    recorder.endByItself(atLimit);
    QTRY_COMPARE(heard.results, QStringList{u"una carbonara senza cipolla|final"_s});
    QCOMPARE(heard.errors, QStringList());
    QCOMPARE(heardNotices, notices);
    QVERIFY(!recorder.recording);
}

QTEST_GUILESS_MAIN(TestCloudSpeech)
#include "tst_cloud_speech.moc"

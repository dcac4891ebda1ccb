#include "fake_outside_service.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "features/speech/data/cloud_speech_to_text_provider.h"
#include "features/speech/data/microphone.h"
#include "features/speech/data/wav_file_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// Records without a microphone: on stop it writes half a second of silence, or nothing.
class ScriptedRecorder : public AudioRecorder {
public:
    bool permitted = true;
    bool writesFile = true;
    std::optional<QString> recording;
    std::optional<QString> lastFile;

    bool hasPermission() const override { return permitted; }
    void start(const QString &path) override { recording = path; }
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
    void dispose() override {}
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
    QTest::newRow("200 with null text")
        << true << true << 200 << QByteArray(R"({"text":null})") << QStringList{u"|final"_s} << QStringList();
    QTest::newRow("200, body not an object") << true << true << 200 << QByteArray(R"(["due carbonare"])")
                                             << QStringList() << QStringList{u"Trascrizione non riuscita."_s};
    QTest::newRow("500") << true << true << 500 << QByteArray(R"({"error":"boom"})") << QStringList()
                         << QStringList{u"Errore del server. Riprova tra poco."_s};
    QTest::newRow("recording left no file") << true << false << 200 << QByteArray(R"({"text":"x"})")
                                            << QStringList() << QStringList{u"Registrazione audio non trovata."_s};
}

void TestCloudSpeech::transcription()
{
    QFETCH(bool, standInBackend);
    QFETCH(bool, recorded);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, results);
    QFETCH(QStringList, errors);

    FakeOutsideService backend;
    QTemporaryDir sessions;
    FileSessionStore store(sessions.path());
    SupabaseClient standIn(QUrl(backend.baseUrl()), u"key"_s, store);
    SupabaseClient &client = standInBackend ? standIn : m_restaurant->owner();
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
    CloudSpeechToTextProvider provider(
        m_restaurant->owner(), std::make_unique<AudioCaptureService>(std::move(owned)));

    QCOMPARE(QCoro::waitFor(provider.initialize()), false);
    const std::optional<AppException> failure = QCoro::waitFor(failureOf(provider.start(
        [](const QString &) {}, [](const QString &, bool) {}, m_restaurant->restaurantId())));
    QVERIFY(failure);
    QCOMPARE(failure->code(), u"MIC_PERMISSION"_s);
    QCOMPARE(failure->message(), u"Permesso microfono negato."_s);
    QVERIFY(!recorder.recording);
}

QTEST_GUILESS_MAIN(TestCloudSpeech)
#include "tst_cloud_speech.moc"

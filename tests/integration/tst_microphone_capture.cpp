#include "fake_outside_service.h"
#include "scripted_speech_source.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "features/menu/domain/menu_catalog.h"
#include "features/speech/application/voice_order_controller.h"
#include "features/speech/data/audio_capture_service.h"
#include "features/speech/data/audio_recorder.h"
#include "features/speech/data/cloud_speech_to_text_provider.h"
#include "features/speech/data/voice_order_repository.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// What a PCM WAV file holds, read from its header and samples.
struct WavSummary {
    QString problem; // empty when the header is a consistent PCM one
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    double seconds = 0;
    double rms = 0; // of 16-bit samples, 0 to 32767
};

WavSummary summarize(const QByteArray &wav)
{
    WavSummary summary;
    const auto u32 = [&wav](qsizetype at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    const auto u16 = [&wav](qsizetype at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data") {
        summary.problem = u"not a plain PCM WAV header"_s;
        return summary;
    }
    summary.channels = u16(22);
    summary.sampleRate = int(u32(24));
    summary.bitsPerSample = u16(34);
    const quint32 dataBytes = u32(40);
    if (u16(20) != 1 || u32(4) != wav.size() - 8 || dataBytes != wav.size() - 44
        || u32(28) != quint32(summary.sampleRate * summary.channels * summary.bitsPerSample / 8)) {
        summary.problem = u"sizes or rates in the header do not match"_s;
        return summary;
    }
    const qsizetype samples = dataBytes / 2;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double sample = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        sum += sample * sample;
    }
    summary.seconds = double(samples) / summary.channels / summary.sampleRate;
    summary.rms = samples > 0 ? std::sqrt(sum / double(samples)) : 0;
    return summary;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The WAV file in the multipart request the transcription service received.
QByteArray uploadedRecording(const QByteArray &received)
{
    const qsizetype start = received.indexOf("RIFF");
    return start < 0 ? QByteArray() : received.mid(start, received.indexOf("\r\n--", start) - start);
}

// The spoken order, as a WAV file of espeak-ng's Italian voice.
const QString kOrder = u"Due carbonare e una birra al tavolo cinque"_s;

} // namespace

// Records the microphone for real: a private PulseAudio server (see with_pulseaudio)
// plays a spoken order into a sink whose monitor is the default input, and the recording
// goes through the server's transcription to a voice order's draft lines.
class TestMicrophoneCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsWhatIsPlayed();
    void spokenOrderBecomesDraftLines();
    void recordingEndsByItself_data();
    void recordingEndsByItself();

private:
    // Plays the spoken order into the sink and waits for its end.
    void playOrder();

    QTemporaryDir m_folder;
    QString m_spoken;
    double m_spokenSeconds = 0;
};

void TestMicrophoneCapture::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("No PulseAudio server, so no microphone to record from: with_pulseaudio starts one where pulseaudio is "
              "installed (scripts/setup installs it).");
    m_spoken = m_folder.filePath(u"order.wav"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"it"_s, u"-w"_s, m_spoken, kOrder}), 0);
    const WavSummary spoken = summarize(contentsOf(m_spoken));
    QVERIFY2(spoken.problem.isEmpty(), qPrintable(spoken.problem));
    m_spokenSeconds = spoken.seconds;
    QVERIFY(m_spokenSeconds > 1);
}

void TestMicrophoneCapture::playOrder()
{
    // The recording is under way before the first word.
    QTest::qWait(300);
    QProcess player;
    player.start(u"paplay"_s, {m_spoken});
    QVERIFY(player.waitForStarted());
    // The events keep flowing meanwhile: the recording is written on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 30000);
    QCOMPARE(player.exitCode(), 0);
    QTest::qWait(300);
}

void TestMicrophoneCapture::recordsWhatIsPlayed()
{
    AudioCaptureService capture(makeMicrophoneRecorder());
    QVERIFY(QCoro::waitFor(capture.hasPermission()));
    const QString path = awaited(capture.start(std::chrono::seconds(60)));
    QVERIFY2(QRegularExpression(u"^"_s + QRegularExpression::escape(QDir::toNativeSeparators(QDir::tempPath()))
                 + QRegularExpression::escape(QDir::separator()) + u"voice_\\d{13}\\.wav$"_s)
                 .match(path)
                 .hasMatch(),
        qPrintable(path));
    playOrder();
    QCOMPARE(awaited(capture.stop()), std::optional<QString>(path));

    const WavSummary recorded = summarize(contentsOf(path));
    QVERIFY2(recorded.problem.isEmpty(), qPrintable(recorded.problem));
    QCOMPARE(recorded.sampleRate, 16000);
    QCOMPARE(recorded.channels, 1);
    QCOMPARE(recorded.bitsPerSample, 16);
    QVERIFY2(recorded.rms > 300, qPrintable(u"RMS %1: silence"_s.arg(recorded.rms)));
    // As long as what was played, give or take the pauses around it.
    QVERIFY2(recorded.seconds > m_spokenSeconds * 0.8 && recorded.seconds < m_spokenSeconds + 3,
        qPrintable(u"%1 s recorded for %2 s played"_s.arg(recorded.seconds).arg(m_spokenSeconds)));

    capture.dispose();
    QVERIFY(!QFile::exists(path));
}

void TestMicrophoneCapture::spokenOrderBecomesDraftLines()
{
    FakeOutsideService transcriber;
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--stt-url"_s, transcriber.url()});
    QVERIFY(server.isRunning());
    StaffedRestaurant restaurant(server);
    const auto [table, dish] = restaurant.addTableAndDish(3);
    const MenuItem carbonara = MenuItem::fromMap(dish);
    auto microphone = std::make_shared<CloudSpeechToTextProvider>(
        restaurant.owner(), std::make_unique<AudioCaptureService>(makeMicrophoneRecorder()));
    // The recording ends by itself once the order has been said.
    VoiceOrderController controller(
        OneMicrophone{microphone}, std::make_shared<VoiceOrderRepository>(restaurant.owner()));

    QCoro::Task<> recording = controller.record({carbonara}, restaurant.restaurantId(), table);
    playOrder();
    QCoro::waitFor(std::move(recording));
    const std::optional<AppException> &error = controller.state().error;
    QVERIFY2(!error, qPrintable(error ? error->toString() : QString()));
    QCOMPARE(controller.state().phase(), VoiceOrderState::Phase::result);
    QCOMPARE(controller.state().transcript, u"due carbonare"_s);
    const QList<DraftLine> lines = controller.buildDraftLines(MenuCatalog{{}, {carbonara}});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().menuItem.id, carbonara.id);
    QCOMPARE(lines.first().quantity, 2);

    // The stand-in got the recording itself, with the order in it, once.
    QCOMPARE(transcriber.requests(), 1);
    const WavSummary sent = summarize(uploadedRecording(transcriber.received()));
    QVERIFY2(sent.problem.isEmpty(), qPrintable(sent.problem));
    QVERIFY2(sent.rms > 300, qPrintable(u"RMS %1: silence"_s.arg(sent.rms)));
}

void TestMicrophoneCapture::recordingEndsByItself_data()
{
    QTest::addColumn<QString>("speech");
    QTest::addColumn<bool>("atLimit"); // longer than the server takes

    QTest::newRow("an order, then silence") << u"una carbonara senza cipolla"_s << false;
    QStringList sentences;
    for (int table = 1; table <= 12; ++table)
        sentences << u"al tavolo %1 due carbonare senza pepe, una margherita con bufala e una birra media"_s.arg(table);
    QTest::newRow("forty seconds of speech") << sentences.join(u", "_s) << true;
}

void TestMicrophoneCapture::recordingEndsByItself()
{
    QFETCH(QString, speech);
    QFETCH(bool, atLimit);

    const QString spoken = m_folder.filePath(u"speech.wav"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"it"_s, u"-w"_s, spoken, speech}), 0);
    const double speechSeconds = summarize(contentsOf(spoken)).seconds;
    QVERIFY2(!atLimit || speechSeconds > 35, qPrintable(QString::number(speechSeconds)));

    // The server's defaults: --stt-max-seconds 30, of which a 1 MiB body holds 24 s.
    FakeOutsideService transcriber;
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--stt-url"_s, transcriber.url()});
    QVERIFY(server.isRunning());
    StaffedRestaurant restaurant(server);
    QElapsedTimer clock;
    qint64 endedAt = -1;
    auto recorder = makeMicrophoneRecorder();
    connect(recorder.get(), &AudioRecorder::ended, this, [&] { endedAt = clock.elapsed(); });
    CloudSpeechToTextProvider microphone(
        restaurant.owner(), std::make_unique<AudioCaptureService>(std::move(recorder)));
    bool hearing = false;
    QStringList notices;
    connect(&microphone, &SpeechToTextProvider::hearing, this, [&] { hearing = true; });
    connect(&microphone, &SpeechToTextProvider::notice, this, [&](const QString &text) { notices << text; });
    QStringList heard;
    awaited(microphone.start([&](const QString &message) { heard << u"!"_s + message; },
        [&](const QString &text, bool isFinal) { heard << text + (isFinal ? u"|final"_s : u""_s); },
        restaurant.restaurantId()));
    // Nothing is said before the microphone really listens.
    QTRY_VERIFY(hearing);

    QProcess player;
    qint64 speechEndedAt = -1;
    connect(&player, &QProcess::finished, this, [&] { speechEndedAt = clock.elapsed(); });
    clock.start();
    player.start(u"paplay"_s, {spoken});
    QVERIFY(player.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 60000);
    QCOMPARE(heard, QStringList{u"due carbonare|final"_s});
    QVERIFY(endedAt > 0);

    const WavSummary sent = summarize(uploadedRecording(transcriber.received()));
    QVERIFY2(sent.problem.isEmpty(), qPrintable(sent.problem));
    QVERIFY2(sent.rms > 300, qPrintable(u"RMS %1: silence"_s.arg(sent.rms)));
    if (atLimit) {
        QCOMPARE(sent.seconds, 24.0);
        QCOMPARE(
            notices, QStringList{u"Registrazione interrotta dopo 24 secondi, il massimo che il server accetta."_s});
        player.kill();
        player.waitForFinished();
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(speechEndedAt > 0, 10000);
    qInfo("speech ended at %lld ms, the recording at %lld ms", speechEndedAt, endedAt);
    // Not before the speech ended, and soon after it.
    QVERIFY2(endedAt > speechEndedAt - 300 && endedAt < speechEndedAt + 2500,
        qPrintable(u"speech ended at %1 ms, the recording at %2 ms"_s.arg(speechEndedAt).arg(endedAt)));
    QVERIFY2(sent.seconds > speechSeconds * 0.8 && sent.seconds < speechSeconds + 3,
        qPrintable(u"%1 s sent for %2 s said"_s.arg(sent.seconds).arg(speechSeconds)));
    QVERIFY(notices.isEmpty());
}

QTEST_GUILESS_MAIN(TestMicrophoneCapture)
#include "tst_microphone_capture.moc"

#include "features/speech/data/speech_end_detector.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRate = 16000;

// 16-bit mono samples from steps such as "tone:3000:800" (a 440 Hz tone of that amplitude
// for 800 ms), "noise:2000:500" (random samples within that amplitude) or "quiet:1500".
QByteArray signalOf(const QStringList &steps)
{
    QByteArray samples;
    QRandomGenerator random(7);
    for (const QString &step : steps) {
        const QStringList parts = step.split(u':');
        const bool quiet = parts.first() == u"quiet";
        const int amplitude = quiet ? 0 : parts.value(1).toInt();
        const int count = parts.last().toInt() * kRate / 1000;
        for (int i = 0; i < count; ++i) {
            double value = 0;
            if (parts.first() == u"tone")
                value = amplitude * std::sin(2 * std::numbers::pi * 440 * i / kRate);
            else if (parts.first() == u"noise")
                value = random.bounded(2 * amplitude + 1) - amplitude;
            char bytes[2];
            qToLittleEndian(qint16(value), bytes);
            samples.append(bytes, 2);
        }
    }
    return samples;
}

} // namespace

// The end of what was said, found on the audio's level.
class TestSpeechEndDetector : public QObject {
    Q_OBJECT

private slots:
    void endOfSpeech_data();
    void endOfSpeech();
};

void TestSpeechEndDetector::endOfSpeech_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("endsAtMs"); // -1: never

    QTest::newRow("speech, then silence") << QStringList{u"quiet:300"_s, u"tone:3000:1200"_s, u"quiet:3000"_s} << 3000;
    QTest::newRow("pauses between words do not end it")
        << QStringList{u"tone:3000:500"_s, u"quiet:1000"_s, u"tone:3000:500"_s, u"quiet:2000"_s} << 3500;
    QTest::newRow("a silence just short of it") << QStringList{u"tone:3000:800"_s, u"quiet:1400"_s} << -1;
    QTest::newRow("silence alone") << QStringList{u"quiet:10000"_s} << -1;
    QTest::newRow("a click is no speech") << QStringList{u"quiet:500"_s, u"tone:20000:40"_s, u"quiet:5000"_s} << -1;
    QTest::newRow("a whisper under the floor") << QStringList{u"tone:300:2000"_s, u"quiet:3000"_s} << -1;
    QTest::newRow("speech over a kitchen's hum")
        << QStringList{u"noise:2000:2000"_s, u"tone:12000:1000"_s, u"noise:2000:3000"_s} << 4500;
    QTest::newRow("a hum alone") << QStringList{u"noise:2000:10000"_s} << -1;
}

void TestSpeechEndDetector::endOfSpeech()
{
    QFETCH(QStringList, steps);
    QFETCH(int, endsAtMs);

    const QByteArray samples = signalOf(steps);
    // Fed in pieces of odd sizes, as a device hands them over: the answer is the same.
    for (const int piece : {160, 1234, 7}) {
        SpeechEndDetector detector(kRate);
        qsizetype fed = 0;
        while (fed < samples.size() && !detector.ended()) {
            const qsizetype size = std::min<qsizetype>(2 * piece, samples.size() - fed);
            detector.feed(QByteArrayView(samples).sliced(fed, size));
            fed += size;
        }
        const int endedAtMs = detector.ended() ? int(fed / 2 * 1000 / kRate) : -1;
        if (endsAtMs < 0) {
            QCOMPARE(endedAtMs, -1);
            continue;
        }
        // Within one frame (20 ms) and one piece of where 1.5 s of quiet is complete.
        QVERIFY2(std::abs(endedAtMs - endsAtMs) <= 20 + piece * 1000 / kRate,
            qPrintable(u"piece %1: ended at %2 ms"_s.arg(piece).arg(endedAtMs)));
    }
}

QTEST_GUILESS_MAIN(TestSpeechEndDetector)
#include "tst_speech_end_detector.moc"

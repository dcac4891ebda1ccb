#include "features/speech/data/device_speech_to_text_provider.h"
#include "features/speech/data/vosk_library.h"
#include "features/speech/data/vosk_recognizer_engine.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The offline recogniser over the Vosk library that scripts/setup installs. No Italian
// model is installed here, so these cover everything up to reading one.
class TestOfflineRecognizer : public QObject {
    Q_OBJECT

private slots:
    void theInstalledLibraryLoads();
    void withoutAModelTheUserIsToldWhy_data();
    void withoutAModelTheUserIsToldWhy();
};

void TestOfflineRecognizer::theInstalledLibraryLoads()
{
    // A wrong choice in the environment falls back to the installed library.
    qputenv("ORVENNA_VOSK_LIBRARY", "/nonexistent/libvosk.so");
    QVERIFY2(loadVoskLibrary(), qPrintable(u"none of these loads: "_s + voskLibraryCandidates().join(u", "_s)));
    qunsetenv("ORVENNA_VOSK_LIBRARY");
}

void TestOfflineRecognizer::withoutAModelTheUserIsToldWhy_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("reason"); // %1 stands for the folder

    QTest::newRow("no model folder") << false
                                     << u"Riconoscimento vocale offline non installato: manca il modello italiano. "
                                        u"Scegli «Trascrizione cloud» nelle impostazioni."_s;
    QTest::newRow("a folder that is no model")
        << true << u"Riconoscimento vocale offline non disponibile: il modello italiano in %1 non si apre. "
                   u"Scegli «Trascrizione cloud» nelle impostazioni."_s;
}

void TestOfflineRecognizer::withoutAModelTheUserIsToldWhy()
{
    QFETCH(bool, folderExists);
    QFETCH(QString, reason);

    QTemporaryDir root;
    const QString folder = root.path() + (folderExists ? u""_s : u"/vosk-model-it"_s);
    qputenv("ORVENNA_VOSK_MODEL", folder.toUtf8());
    QCOMPARE(voskModelFolder(), folder);
    reason.replace(u"%1"_s, folder);

    DeviceSpeechToTextProvider provider(makeVoskRecognizerEngine());
    QCOMPARE(QCoro::waitFor(provider.initialize()), false);
    QCOMPARE(provider.unavailableReason(), reason);
    qunsetenv("ORVENNA_VOSK_MODEL");
}

QTEST_GUILESS_MAIN(TestOfflineRecognizer)
#include "tst_offline_recognizer.moc"

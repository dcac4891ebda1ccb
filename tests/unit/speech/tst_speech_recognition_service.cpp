#include "scripted_speech_provider.h"
#include "task_failure.h"

#include "core/preferences/preference_providers.h"
#include "features/speech/application/speech_providers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestSpeechRecognitionService : public QObject {
    Q_OBJECT

private slots:
    void choiceReadAtEveryCapture_data();
    void choiceReadAtEveryCapture();
};

void TestSpeechRecognitionService::choiceReadAtEveryCapture_data()
{
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QString>("provider");

    QTest::newRow("nothing stored") << QString() << u"device"_s;
    QTest::newRow("device") << u"device"_s << u"device"_s;
    QTest::newRow("cloud") << u"cloud"_s << u"cloud"_s;
    QTest::newRow("anything else") << u"Cloud"_s << u"device"_s;
}

void TestSpeechRecognitionService::choiceReadAtEveryCapture()
{
    QFETCH(QString, stored);
    QFETCH(QString, provider);

    QTemporaryDir folder;
    auto preferences = std::make_shared<Preferences>(folder.filePath(u"preferences.ini"_s));
    auto device = std::make_shared<ScriptedSpeechProvider>();
    auto cloud = std::make_shared<ScriptedSpeechProvider>();
    cloud->providerId = u"cloud"_s;
    ProviderContainer container;
    container.overrideWith(
        preferencesProvider, Provider<std::shared_ptr<Preferences>>([preferences](Ref) { return preferences; }));
    container.overrideWith(deviceSpeechProvider,
        Provider<std::shared_ptr<SpeechToTextProvider>>(
            [device](Ref) -> std::shared_ptr<SpeechToTextProvider> { return device; }));
    container.overrideWith(cloudSpeechProvider,
        Provider<std::shared_ptr<SpeechToTextProvider>>(
            [cloud](Ref) -> std::shared_ptr<SpeechToTextProvider> { return cloud; }));
    const std::shared_ptr<SpeechRecognitionService> service = container.read(speechRecognitionServiceProvider);

    if (!stored.isNull())
        preferences->setText(speechProviderKey, stored);
    QCOMPARE(awaited(service->resolveProvider())->id(), provider);

    // A new choice applies to the next capture, with the same service.
    const QString other = provider == u"cloud" ? u"device"_s : u"cloud"_s;
    preferences->setText(speechProviderKey, other);
    QCOMPARE(awaited(service->resolveProvider())->id(), other);
}

QTEST_GUILESS_MAIN(TestSpeechRecognitionService)
#include "tst_speech_recognition_service.moc"

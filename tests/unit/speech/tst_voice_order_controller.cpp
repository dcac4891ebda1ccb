#include "scripted_speech_provider.h"
#include "scripted_speech_source.h"

#include "features/speech/application/voice_order_controller.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The backend's interpreter as a test wants it: the reply read from JSON, or a failure;
// held back until released when the test looks at the interpretation in progress.
class ScriptedInterpreter : public QObject, public VoiceOrderInterpreter {
    Q_OBJECT

public:
    QByteArray reply = "{}";
    std::optional<AppException> failure;
    bool hold = false;
    QStringList transcriptions;
    std::optional<QString> tableId;

    QCoro::Task<VoiceOrderResult> parse(QString, std::optional<QString> table, QString transcription) override
    {
        transcriptions.append(transcription);
        tableId = table;
        if (hold)
            co_await qCoro(this, &ScriptedInterpreter::released);
        if (failure)
            throw *failure;
        co_return VoiceOrderResult::fromMap(QJsonDocument::fromJson(reply).object());
    }

signals:
    void released();
};

// A recogniser that says why it cannot listen.
class ExplainingProvider : public ScriptedSpeechProvider {
public:
    QString reason;
    QString unavailableReason() const override { return reason; }
};

MenuItem dish(const QString &id, const QString &name)
{
    return MenuItem{.id = id, .name = name, .price = 10};
}

const QList<MenuItem> kMenu{dish(u"d1"_s, u"Carbonara"_s), dish(u"d2"_s, u"Margherita"_s)};

// "2×Carbonara|ben cotta" for each line.
QStringList described(const QList<DraftLine> &lines)
{
    QStringList texts;
    for (const DraftLine &line : lines)
        texts.append(QString::number(line.quantity) + u"×"_s + line.menuItem.name + u'|' + line.notes);
    return texts;
}

} // namespace

class TestVoiceOrderController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void spokenOrderGoesThroughEveryPhase();
    void captureEndings_data();
    void captureEndings();
    void recordWhileListeningIsIgnored();
    void preparingUntilTheAudioFlows();
    void whatWasHeardWhenTimeRunsOutCounts();
    void quantityChangesEveryLineOfTheDish();
    void draftLines_data();
    void draftLines();
    void nothingChangesOnceDisposed();

private:
    std::unique_ptr<VoiceOrderController> controller(VoiceOrderTiming timing = {});
    void record(VoiceOrderController &voice);

    std::shared_ptr<ExplainingProvider> m_microphone;
    std::shared_ptr<ScriptedInterpreter> m_backend;
};

void TestVoiceOrderController::init()
{
    m_microphone = std::make_shared<ExplainingProvider>();
    m_backend = std::make_shared<ScriptedInterpreter>();
}

std::unique_ptr<VoiceOrderController> TestVoiceOrderController::controller(VoiceOrderTiming timing)
{
    return std::make_unique<VoiceOrderController>(
        OneMicrophone{std::shared_ptr<SpeechToTextProvider>(m_microphone)}, m_backend, timing);
}

void TestVoiceOrderController::record(VoiceOrderController &voice)
{
    voice.record(kMenu, u"r1"_s, u"t5"_s);
}

void TestVoiceOrderController::spokenOrderGoesThroughEveryPhase()
{
    const auto voice = controller();
    m_backend->hold = true;
    m_backend->reply = R"({"items":[{"menu_item_id":"d1","matched_name":"Carbonara","quantity":1,"resolved":true}]})";
    m_microphone->expected = QStringList{u"left by an earlier capture"_s};
    record(*voice);
    QCOMPARE(voice->state().phase(), VoiceOrderState::Phase::listening);
    QCOMPARE(m_microphone->starts, 1);
    QCOMPARE(m_microphone->restaurantId, u"r1"_s);
    // Dictated freely: no word is kept from the parser («senza cipolla» included).
    QCOMPARE(m_microphone->expected, QStringList());

    m_microphone->hear(u"una carbo"_s, false);
    QCOMPARE(voice->state().transcript, u"una carbo"_s);
    m_microphone->hear(u" una carbonara e due margherite "_s, true);
    QTRY_COMPARE(voice->state().phase(), VoiceOrderState::Phase::interpreting);
    QCOMPARE(voice->state().transcript, u"una carbonara e due margherite"_s);
    QCOMPARE(voice->state().preview->lines().size(), 2);
    QVERIFY(!m_microphone->capturing());
    QCOMPARE(m_backend->transcriptions, QStringList{u"una carbonara e due margherite"_s});
    QCOMPARE(m_backend->tableId, u"t5"_s);

    emit m_backend->released();
    QTRY_COMPARE(voice->state().phase(), VoiceOrderState::Phase::result);
    // A reply that does not name its interpreter was read by the deterministic one.
    QCOMPARE(voice->state().result->parser, u"deterministic"_s);
    QCOMPARE(voice->state().error, std::nullopt);

    voice->reset();
    QCOMPARE(voice->state().phase(), VoiceOrderState::Phase::idle);
    QVERIFY(voice->state().transcript.isEmpty() && !voice->state().preview);
}

void TestVoiceOrderController::captureEndings_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("heard"); // a final text, "!" + a recogniser's message, or nothing
    QTest::addColumn<bool>("backendFails");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<int>("backendCalls");
    QTest::addColumn<int>("previewLines");

    const QString empty = u"Nessun parlato riconosciuto. Riprova o usa l'inserimento manuale."_s;
    QTest::newRow("white space") << true << QString() << u"  \t "_s << false << u"EMPTY_TRANSCRIPTION"_s << empty
                                 << true << 0 << -1;
    QTest::newRow("silence") << true << QString() << QString() << false << u"EMPTY_TRANSCRIPTION"_s << empty << true
                             << 0 << -1;
    QTest::newRow("recogniser error") << true << QString() << u"!Nessun parlato rilevato. Riprova."_s << false
                                      << u"SPEECH_ERROR"_s << u"Nessun parlato rilevato. Riprova."_s << false << 0
                                      << -1;
    QTest::newRow("no microphone") << false << QString() << QString() << false << u"MIC_UNAVAILABLE"_s
                                   << u"Microfono non disponibile. Controlla i permessi di sistema."_s << false << 0
                                   << -1;
    QTest::newRow("no recogniser installed")
        << false << u"Riconoscimento vocale offline non installato."_s << QString() << false << u"MIC_UNAVAILABLE"_s
        << u"Riconoscimento vocale offline non installato."_s << false << 0 << -1;
    QTest::newRow("backend failure keeps the preview")
        << true << QString() << u"due carbonare"_s << true << u"VOICE_PARSE_FAILED"_s
        << u"Risposta server non valida."_s << false << 1 << 1;
}

void TestVoiceOrderController::captureEndings()
{
    QFETCH(bool, available);
    QFETCH(QString, reason);
    QFETCH(QString, heard);
    QFETCH(bool, backendFails);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, retry);
    QFETCH(int, backendCalls);
    QFETCH(int, previewLines);

    m_microphone->available = available;
    m_microphone->reason = reason;
    if (backendFails)
        m_backend->failure = AppException(u"VOICE_PARSE_FAILED"_s, u"Risposta server non valida."_s);
    const auto voice = controller({.finalWait = 100ms});
    record(*voice);
    if (heard.startsWith(u'!'))
        m_microphone->fail(heard.mid(1));
    else if (!heard.isNull())
        m_microphone->hear(heard, true);

    QTRY_COMPARE(voice->state().phase(), VoiceOrderState::Phase::error);
    QCOMPARE(voice->state().error->code(), code);
    QCOMPARE(voice->state().error->message(), message);
    QCOMPARE(voice->state().error->action() == AppErrorAction::retry, retry);
    QCOMPARE(m_backend->transcriptions.size(), backendCalls);
    QCOMPARE(voice->state().preview ? voice->state().preview->lines().size() : -1, previewLines);
    QVERIFY(!m_microphone->capturing());
}

void TestVoiceOrderController::recordWhileListeningIsIgnored()
{
    const auto voice = controller();
    record(*voice);
    m_microphone->hear(u"una"_s, false);
    record(*voice);
    QCOMPARE(m_microphone->starts, 1);
    QCOMPARE(voice->state().transcript, u"una"_s);
}

void TestVoiceOrderController::preparingUntilTheAudioFlows()
{
    // The offline model takes two seconds to read: nothing said meanwhile is heard.
    m_microphone->loadTime = 2s;
    const auto voice = controller();
    record(*voice);
    QCOMPARE(voice->state().phase(), VoiceOrderState::Phase::preparing);
    record(*voice);
    QTRY_COMPARE_WITH_TIMEOUT(voice->state().phase(), VoiceOrderState::Phase::listening, 10000);
    QCOMPARE(m_microphone->initializations, 1);
    QCOMPARE(m_microphone->starts, 1);
}

void TestVoiceOrderController::whatWasHeardWhenTimeRunsOutCounts()
{
    // A recogniser that delivers only once stopped, as the cloud transcribes its recording.
    m_microphone->providerId = u"cloud"_s;
    m_microphone->finalOnStop = u"una carbonara"_s;
    const auto voice = controller({.finalWait = 100ms});
    record(*voice);
    QTRY_COMPARE(voice->state().phase(), VoiceOrderState::Phase::result);
    QCOMPARE(m_backend->transcriptions, QStringList{u"una carbonara"_s});
}

void TestVoiceOrderController::quantityChangesEveryLineOfTheDish()
{
    const auto voice = controller();
    m_backend->reply = R"({"parser":"llm","corrections":["Carbonara: quantità corretta a 2"],"unresolved":["caffe"],
        "items":[{"menu_item_id":"d1","quantity":1,"resolved":true},{"menu_item_id":"d2","quantity":1,"resolved":true},
                 {"menu_item_id":"d1","quantity":2,"resolved":true,"notes":"ben cotta"}]})";
    record(*voice);
    m_microphone->hear(u"una carbonara una margherita e due carbonare ben cotte"_s, true);
    QTRY_COMPARE(voice->state().phase(), VoiceOrderState::Phase::result);

    voice->updateQuantity(u"d1"_s, 4);
    const VoiceOrderResult &result = *voice->state().result;
    QCOMPARE(result.items.at(0).quantity, 4);
    QCOMPARE(result.items.at(1).quantity, 1);
    QCOMPARE(result.items.at(2).quantity, 4);
    QCOMPARE(result.items.at(2).notes, u"ben cotta"_s);
    QCOMPARE(result.parser, u"llm"_s);
    QCOMPARE(result.unresolved, QStringList{u"caffe"_s});
    QCOMPARE(result.corrections.size(), 1);
}

void TestVoiceOrderController::draftLines_data()
{
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QByteArray>("reply"); // empty: the backend fails
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("resolved dishes of the catalog")
        << u"una margherita"_s
        << QByteArray(R"({"items":[{"menu_item_id":"d2","quantity":3,"resolved":true,"notes":"ben cotta"},
                                   {"menu_item_id":"d1","resolved":true}]})")
        << QStringList{u"3×Margherita|ben cotta"_s, u"1×Carbonara|"_s};
    QTest::newRow("only unresolved")
        << u"un caffè"_s
        << QByteArray(R"({"items":[{"menu_item_id":"d1","resolved":false,"reason":"PIATTO_NON_DISPONIBILE"}],
                          "unresolved":["caffe"]})")
        << QStringList();
    QTest::newRow("dish missing from the catalog")
        << u"una lasagna"_s << QByteArray(R"({"items":[{"menu_item_id":"d9","resolved":true}]})") << QStringList();
    QTest::newRow("resolved without a dish")
        << u"una lasagna"_s << QByteArray(R"({"items":[{"resolved":true}]})") << QStringList();
    QTest::newRow("backend failed: the preview's recognised dishes")
        << u"due carbonare senza pepe e un caffè"_s << QByteArray() << QStringList{u"2×Carbonara|"_s};
}

void TestVoiceOrderController::draftLines()
{
    QFETCH(QString, heard);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, lines);

    if (reply.isEmpty())
        m_backend->failure = AppException(u"NETWORK"_s, u"Connessione assente."_s);
    else
        m_backend->reply = reply;
    const auto voice = controller();
    record(*voice);
    m_microphone->hear(heard, true);
    QTRY_VERIFY(!voice->state().processing && (voice->state().result || voice->state().error));

    const QList<DraftLine> draft = voice->buildDraftLines(MenuCatalog{.items = kMenu});
    QCOMPARE(described(draft), lines);
    if (reply.isEmpty())
        QCOMPARE(draft.first().modifications.size(), 1);
}

void TestVoiceOrderController::nothingChangesOnceDisposed()
{
    auto voice = controller();
    record(*voice);
    QSignalSpy changes(voice.get(), &VoiceOrderController::stateChanged);
    voice->dispose();
    QVERIFY(!m_microphone->capturing());
    m_microphone->hear(u"una carbonara"_s, true);
    QTest::qWait(50);
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_backend->transcriptions.isEmpty());
}

QTEST_MAIN(TestVoiceOrderController)
#include "tst_voice_order_controller.moc"

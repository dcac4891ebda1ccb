#include "scripted_speech_engine.h"
#include "scripted_speech_provider.h"
#include "scripted_speech_source.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "stand_in_backend.h"
#include "task_failure.h"

#include "features/menu/data/menu_repository.h"
#include "features/orders/data/orders_repository.h"
#include "features/speech/application/kitchen_listen_controller.h"
#include "features/speech/application/speech_providers.h"
#include "features/speech/application/tts_service.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kNotUnderstood
    = u"Non ho capito il comando. Prova con «tavolo 5 in uscita» o «ordine 12 in preparazione»."_s;

} // namespace

// The kitchen's commands carried out by the real backend: said or typed, confirmed aloud
// only when carried out, logged newest first, one at a time.
class TestKitchenListen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedCommands_data();
    void typedCommands();
    void spokenCommandIsCarriedOutThenListeningStops();
    void theRecogniserExpectsEveryCommandWord_data();
    void theRecogniserExpectsEveryCommandWord();
    void preparingUntilTheAudioFlows();
    void replyReadingRules_data();
    void replyReadingRules();
    void logKeepsTheNewestThirty();
    void commandInFlightDropsTheNext();

private:
    // A table with one order waiting to go out.
    void orderAt(int tableNumber);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::shared_ptr<OrdersRepository> m_orders;
    std::shared_ptr<MenuRepository> m_menu;
    std::shared_ptr<ScriptedSpeechProvider> m_microphone;
    ScriptedEngine *m_voice = nullptr;
    std::unique_ptr<KitchenListenController> m_kitchen;
};

void TestKitchenListen::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    SupabaseClient &kitchen = m_restaurant->join(u"kitchen"_s, u"Cucina"_s, u"linux"_s);
    m_orders = std::make_shared<OrdersRepository>(kitchen);
    m_menu = std::make_shared<MenuRepository>(kitchen);
    // A dish on the menu from the start (with its table).
    m_restaurant->addTableAndDish(14);
}

void TestKitchenListen::init()
{
    m_microphone = std::make_shared<ScriptedSpeechProvider>();
    auto engine = std::make_unique<ScriptedEngine>();
    m_voice = engine.get();
    m_kitchen = std::make_unique<KitchenListenController>(OneMicrophone{m_microphone}, m_orders,
        std::make_shared<TtsService>(std::move(engine)), m_restaurant->restaurantId(),
        menuDishNames(m_menu, m_restaurant->restaurantId()));
}

void TestKitchenListen::cleanup()
{
    m_kitchen.reset();
}

void TestKitchenListen::orderAt(int tableNumber)
{
    const auto [table, dish] = m_restaurant->addTableAndDish(tableNumber);
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, dish.value(u"id"_s)}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    OrdersRepository owner(m_restaurant->owner());
    awaited(owner.createOrder(
        m_restaurant->restaurantId(), table, 2, QString(), items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

void TestKitchenListen::typedCommands_data()
{
    QTest::addColumn<int>("table"); // 0: no order set up
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message"); // of the newest entry
    QTest::addColumn<bool>("executed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("logged");
    QTest::addColumn<QStringList>("spoken");

    const QString out5 = u"Confermato, tavolo 5 in uscita."_s;
    const QString out6 = u"Confermato, tavolo 6 in uscita."_s;
    QTest::newRow("carried out") << 5 << QStringList{u"  Tavolo 5 in uscita "_s} << out5 << true << QString() << 1
                                 << QStringList{out5};
    QTest::newRow("not understood") << 0 << QStringList{u"fammi un caffè"_s} << kNotUnderstood << false << QString()
                                    << 1 << QStringList();
    QTest::newRow("refused") << 6 << QStringList{u"tavolo 6 in uscita"_s, u"tavolo 6 in uscita"_s}
                             << u"Questa transizione di stato non è ammessa."_s << false << u"INVALID_TRANSITION"_s << 2
                             << QStringList{out6};
    QTest::newRow("blank") << 0 << QStringList{u"   "_s} << QString() << false << QString() << 0 << QStringList();
}

void TestKitchenListen::typedCommands()
{
    QFETCH(int, table);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    QFETCH(bool, executed);
    QFETCH(QString, error);
    QFETCH(int, logged);
    QFETCH(QStringList, spoken);

    if (table)
        orderAt(table);
    for (const QString &command : commands) {
        m_kitchen->handleCommand(command);
        // The voice is the last step of a carried-out command: let it finish.
        QTRY_VERIFY(!m_kitchen->state().processing || !m_voice->said.isEmpty());
        m_voice->endText();
        QTRY_VERIFY(!m_kitchen->state().processing);
    }

    const KitchenListenState &state = m_kitchen->state();
    QCOMPARE(state.log.size(), logged);
    QCOMPARE(state.error ? state.error->code() : QString(), error);
    QCOMPARE(m_voice->said, spoken);
    if (logged) {
        QCOMPARE(state.log.first().command, commands.last().trimmed());
        QCOMPARE(state.log.first().message, message);
        QCOMPARE(state.log.first().executed, executed);
    }
}

void TestKitchenListen::spokenCommandIsCarriedOutThenListeningStops()
{
    orderAt(7);
    m_kitchen->start();
    QTRY_VERIFY(m_kitchen->state().listening && !m_kitchen->state().preparing);
    m_kitchen->start();
    QCOMPARE(m_microphone->starts, 1);

    m_microphone->hear(u"tavolo sette"_s, false);
    QCOMPARE(m_kitchen->state().partialTranscript, u"tavolo sette"_s);
    m_microphone->hear(u"tavolo sette in uscita"_s, true);
    QVERIFY(m_kitchen->state().partialTranscript.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_voice->said, QStringList{u"Confermato, tavolo 7 in uscita."_s}, 10000);
    m_voice->endText();
    QTRY_VERIFY(!m_kitchen->state().listening);
    QCOMPARE(m_kitchen->state().log.size(), 1);
    QVERIFY(m_kitchen->state().log.first().executed);
    QVERIFY(!m_microphone->capturing());
}

void TestKitchenListen::theRecogniserExpectsEveryCommandWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("command word") << u"uscita"_s;
    QTest::newRow("«è» as written") << u"è"_s;
    QTest::newRow("fourteen") << u"quattordici"_s;
    QTest::newRow("twenty-three, stressed") << u"ventitré"_s;
    QTest::newRow("a hundred and twelve") << u"centododici"_s;
    QTest::newRow("nine hundred and ninety-nine") << u"novecentonovantanove"_s;
    QTest::newRow("a dish of the menu") << u"Carbonara"_s;
}

void TestKitchenListen::theRecogniserExpectsEveryCommandWord()
{
    QFETCH(QString, word);
    m_kitchen->start();
    QTRY_VERIFY(m_microphone->starts == 1);
    QVERIFY2(m_microphone->expected.contains(word), qPrintable(m_microphone->expected.mid(0, 20).join(u", "_s)));
}

void TestKitchenListen::preparingUntilTheAudioFlows()
{
    // The offline model takes two seconds to read: a second press meanwhile starts nothing.
    m_microphone->loadTime = std::chrono::seconds(2);
    m_kitchen->start();
    QVERIFY(m_kitchen->state().listening && m_kitchen->state().preparing);
    m_kitchen->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_kitchen->state().preparing, 10000);
    QVERIFY(m_kitchen->state().listening);
    QCOMPARE(m_microphone->initializations, 1);
    QCOMPARE(m_microphone->starts, 1);

    // Switched off while preparing: the capture that was opening never starts.
    m_kitchen->stop();
    m_kitchen->start();
    m_kitchen->stop();
    QVERIFY(!m_kitchen->state().listening && !m_kitchen->state().preparing);
    m_kitchen->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_kitchen->state().preparing, 10000);
    QVERIFY(m_kitchen->state().listening);
    QCOMPARE(m_microphone->starts, 2);
}

void TestKitchenListen::replyReadingRules_data()
{
    QTest::addColumn<QByteArray>("reply"); // what a stand-in backend answers, with status 200
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("executed");
    QTest::addColumn<QString>("error");

    const QString invalid = u"Risposta server non valida."_s;
    QTest::newRow("executed, no message")
        << QByteArray(R"({"executed":true})") << u"Comando eseguito."_s << true << QString();
    QTest::newRow("no executed") << QByteArray(R"({"message":"Forno acceso."})") << u"Forno acceso."_s << false
                                 << QString();
    QTest::newRow("neither") << QByteArray("{}") << u"Comando non eseguito."_s << false << QString();
    QTest::newRow("both null") << QByteArray(R"({"executed":null,"message":null})") << u"Comando non eseguito."_s
                               << false << QString();
    QTest::newRow("executed as text") << QByteArray(R"({"executed":"true","message":"Fatto."})") << invalid << false
                                      << u"KITCHEN_COMMAND_FAILED"_s;
    QTest::newRow("message as number") << QByteArray(R"({"executed":true,"message":5})") << invalid << false
                                       << u"KITCHEN_COMMAND_FAILED"_s;
    QTest::newRow("not an object") << QByteArray(R"([true])") << invalid << false << u"KITCHEN_COMMAND_FAILED"_s;
}

void TestKitchenListen::replyReadingRules()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(bool, executed);
    QFETCH(QString, error);

    StandInBackend backend;
    backend.service.body = reply;
    auto engine = std::make_unique<ScriptedEngine>();
    ScriptedEngine &voice = *engine;
    KitchenListenController kitchen(OneMicrophone{m_microphone}, std::make_shared<OrdersRepository>(backend.client),
        std::make_shared<TtsService>(std::move(engine)), u"r-1"_s, {});

    kitchen.handleCommand(u"tavolo 5 in uscita"_s);
    QTRY_VERIFY(!kitchen.state().processing || !voice.said.isEmpty());
    voice.endText();
    QTRY_VERIFY(!kitchen.state().processing);
    QCOMPARE(kitchen.state().log.size(), 1);
    QCOMPARE(kitchen.state().log.first().message, message);
    QCOMPARE(kitchen.state().log.first().executed, executed);
    QCOMPARE(kitchen.state().error ? kitchen.state().error->code() : QString(), error);
    // Only what was carried out is said aloud.
    QCOMPARE(voice.said, executed ? QStringList{message} : QStringList());
}

void TestKitchenListen::logKeepsTheNewestThirty()
{
    for (int n = 1; n <= KitchenListenController::logLimit + 1; ++n) {
        m_kitchen->handleCommand(u"comando "_s + QString::number(n));
        QTRY_VERIFY(!m_kitchen->state().processing);
    }
    const QList<KitchenLogEntry> &log = m_kitchen->state().log;
    QCOMPARE(log.size(), KitchenListenController::logLimit);
    QCOMPARE(log.first().command, u"comando 31"_s);
    QCOMPARE(log.last().command, u"comando 2"_s);
}

void TestKitchenListen::commandInFlightDropsTheNext()
{
    m_kitchen->start();
    QTRY_VERIFY(m_kitchen->state().listening && !m_kitchen->state().preparing);
    m_kitchen->handleCommand(u"fammi un caffè"_s);
    QVERIFY(m_kitchen->state().processing);
    m_kitchen->handleCommand(u"portami il conto"_s);
    m_microphone->hear(u"tavolo 5 in uscita"_s, true);
    QTRY_VERIFY(!m_kitchen->state().processing);
    QTRY_VERIFY(!m_kitchen->state().listening);
    QCOMPARE(m_kitchen->state().log.size(), 1);
    QCOMPARE(m_kitchen->state().log.first().command, u"fammi un caffè"_s);
}

QTEST_MAIN(TestKitchenListen)
#include "tst_kitchen_listen.moc"

#include "scripted_speech_engine.h"
#include "scripted_speech_provider.h"
#include "scripted_speech_source.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "features/orders/data/orders_repository.h"
#include "features/speech/application/kitchen_listen_controller.h"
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
    void logKeepsTheNewestThirty();
    void commandInFlightDropsTheNext();

private:
    // A table with one order waiting to go out.
    void orderAt(int tableNumber);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::shared_ptr<OrdersRepository> m_orders;
    std::shared_ptr<ScriptedSpeechProvider> m_microphone;
    ScriptedEngine *m_voice = nullptr;
    std::unique_ptr<KitchenListenController> m_kitchen;
};

void TestKitchenListen::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_orders = std::make_shared<OrdersRepository>(m_restaurant->join(u"kitchen"_s, u"Cucina"_s, u"linux"_s));
}

void TestKitchenListen::init()
{
    m_microphone = std::make_shared<ScriptedSpeechProvider>();
    auto engine = std::make_unique<ScriptedEngine>();
    m_voice = engine.get();
    m_kitchen = std::make_unique<KitchenListenController>(OneMicrophone{m_microphone}, m_orders,
        std::make_shared<TtsService>(std::move(engine)), m_restaurant->restaurantId());
}

void TestKitchenListen::cleanup()
{
    m_kitchen.reset();
}

void TestKitchenListen::orderAt(int tableNumber)
{
    const auto [table, dish] = m_restaurant->addTableAndDish(tableNumber);
    const QList<QJsonObject> items{{{u"menu_item_id"_s, dish.value(u"id"_s)}, {u"quantity"_s, 1},
        {u"modifications"_s, QJsonArray()}}};
    OrdersRepository owner(m_restaurant->owner());
    awaited(owner.createOrder(m_restaurant->restaurantId(), table, 2, QString(), items,
        QUuid::createUuid().toString(QUuid::WithoutBraces)));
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
                             << u"Questa transizione di stato non è ammessa."_s << false << u"INVALID_TRANSITION"_s
                             << 2 << QStringList{out6};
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
    QTRY_VERIFY(m_kitchen->state().listening);
    QVERIFY(m_microphone->expected.contains(u"uscita"_s));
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
    QTRY_VERIFY(m_kitchen->state().listening);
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

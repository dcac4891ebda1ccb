#include "screen_harness.h"
#include "scripted_speech_engine.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/outgoing_orders_page_controller.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/message_bar.h"

#include <QJsonArray>
#include <QProcess>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// The program on another machine, in a process of its own on the same display, that
// answers commands line by line (see remote_screen.cpp).
class RemoteMachine {
public:
    ~RemoteMachine() { quit(); }

    bool start(const ServerProcess &server)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ORVENNA_REMOTE_URL"_s, server.baseUrl());
        environment.insert(u"ORVENNA_REMOTE_KEY"_s, server.publishableKey());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(ORVENNA_REMOTE_SCREEN), {u"-maxwarnings"_s, u"0"_s});
        return m_process.waitForStarted(10000);
    }

    // The answer to `command`, or nothing when the machine could not carry it out.
    std::optional<QString> ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        std::optional<QString> answer;
        // Both windows keep working while the other machine does as told.
        (void)QTest::qWaitFor(
            [&] {
                m_output.append(m_process.readAll());
                qsizetype start = 0;
                while (!answer) {
                    const qsizetype end = m_output.indexOf('\n', start);
                    if (end < 0)
                        break;
                    const QByteArray line = m_output.mid(start, end - start);
                    if (line.startsWith("@ok"))
                        answer = QString::fromUtf8(line.mid(4));
                    start = end + 1;
                }
                if (answer)
                    m_output.clear();
                return answer || m_process.state() != QProcess::Running;
            },
            60000);
        return answer;
    }

    // What the machine printed since its last answer: why it stopped, when it did.
    QByteArray output() const { return "the other machine: " + m_output; }

    void quit()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// Two machines of one restaurant against one server: the dining room's program takes an
// order, the kitchen's program, a separate process, shows and announces it, puts it out,
// and the dining room delivers it; the kitchen's board then lives through a server restart.
// Last, an order of two courses: the secondo waits on the other board until «marcia», and
// a dish the kitchen says is finished leaves the dining room's picker.
class TestTwoMachines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void orderGoesToTheKitchenAndOut();
    void kitchenCatchesUpAfterTheServerComesBack();
    void secondoWaitsForMarciaAndFinishedDishLeavesThePicker();

private:
    QString sendOrder();

    ScreenHarness m_ui;
    // What this program says, kept instead of said.
    ScriptedEngine *m_voice = nullptr;
    RemoteMachine m_kitchen;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    QString m_table;
    QString m_dish;
};

#define KITCHEN(command) QVERIFY2(m_kitchen.ask(command), m_kitchen.output().constData())

void TestTwoMachines::initTestCase()
{
    // A fixed address, so that the server comes back where the clients look for it.
    auto voice = std::make_unique<ScriptedEngine>();
    m_voice = voice.get();
    auto tts = std::make_shared<TtsService>(std::move(voice));
    QVERIFY(m_ui.start({u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())}, [tts](Program &program) {
        program.state().overrideWith(
            ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
    }));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    const auto [table, dish] = m_restaurant->addTableAndDish(5);
    m_table = table;
    m_dish = dish.value(u"id"_s).toString();
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.signInHere(m_restaurant->ownerEmail());

    QVERIFY(m_kitchen.start(m_ui.server()));
    KITCHEN(u"signin "_s + m_restaurant->ownerEmail());
    KITCHEN(u"go /kitchen"_s);
    KITCHEN(u"shown noOrders"_s);
}

void TestTwoMachines::cleanupTestCase()
{
    m_kitchen.quit();
    m_ui.stop();
}

QString TestTwoMachines::sendOrder()
{
    OrdersRepository diningRoom(m_restaurant->owner());
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, m_dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    return awaited(diningRoom.createOrder(m_restaurant->restaurantId(), m_table, 2, {}, items,
                       QUuid::createUuid().toString(QUuid::WithoutBraces)))
        .value(u"order_id"_s)
        .toString();
}

void TestTwoMachines::orderGoesToTheKitchenAndOut()
{
    // The dining room takes the order at table 5.
    m_ui.program().router().go(u"/sala?tab=1"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"table-5"_s) && m_ui.find(u"table-5"_s)->isEnabled(), 10000);
    m_ui.click(u"table-5"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"pickerAdd-Carbonara"_s), 10000);
    m_ui.click(u"pickerAdd-Carbonara"_s);
    m_ui.click(u"sendButton"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Ordine #1 inviato in cucina."_s), 10000);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));

    // The kitchen sees it and hears it, without asking.
    KITCHEN(u"shown order-#1"_s);
    const std::optional<QString> said = m_kitchen.ask(u"said"_s);
    QVERIFY2(said && said->startsWith(u"Ordine numero 1, tavolo 5, "_s), qPrintable(said.value_or(u"nothing"_s)));
    KITCHEN(u"screenshot two-machines-kitchen-board"_s);

    // Put out by the kitchen, it waits at the pass for the dining room.
    KITCHEN(u"click outgoingButton order-#1"_s);
    m_ui.program().router().go(u"/sala?tab=2"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    const QString card = u"departure-5-Ordine completo"_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.within(card, u"deliverButton"_s), 10000);
    m_ui.screenshot(u"two-machines-dining-room-outgoing"_s);

    // Delivered: it leaves the dining room's list and the kitchen's board.
    m_ui.click(m_ui.within(card, u"deliverButton"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.find(card), 10000);
    KITCHEN(u"gone order-#1"_s);
    KITCHEN(u"shown noOrders"_s);
}

void TestTwoMachines::kitchenCatchesUpAfterTheServerComesBack()
{
    sendOrder();
    KITCHEN(u"shown order-#2"_s);

    // The server goes away: the board keeps what it has and says it may be stale.
    m_ui.server().kill();
    KITCHEN(u"shown feedInterrupted"_s);
    KITCHEN(u"shown order-#2"_s);
    KITCHEN(u"screenshot two-machines-kitchen-interrupted"_s);

    // Back: the board is live again, with nothing lost, and follows new orders.
    QVERIFY(m_ui.server().start());
    KITCHEN(u"gone feedInterrupted"_s);
    KITCHEN(u"shown order-#2"_s);
    sendOrder();
    KITCHEN(u"shown order-#3"_s);
}

void TestTwoMachines::secondoWaitsForMarciaAndFinishedDishLeavesThePicker()
{
    // A primo and a secondo with gluten, from the dining room; the waiter leaves the
    // courses to the dishes' categories.
    const QString secondo = m_restaurant->addDish(u"Secondi"_s, u"Cotoletta"_s, 18.0).value(u"id"_s).toString();
    m_restaurant->linkAllergens(secondo, {u"glutine"_s});
    OrdersRepository diningRoom(m_restaurant->owner());
    // The orders of the test before go, so the board shows this one whole.
    for (const Order &order : awaited(diningRoom.fetchActiveOrders(m_restaurant->restaurantId())))
        awaited(diningRoom.cancelOrder(order.id, {}, m_restaurant->restaurantId()));
    KITCHEN(u"shown noOrders"_s);
    QList<QJsonObject> items;
    for (const QString &dish : {m_dish, secondo})
        items.append({{u"menu_item_id"_s, dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}});
    const QJsonObject sent = awaited(diningRoom.createOrder(
        m_restaurant->restaurantId(), m_table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QCOMPARE(sent.value(u"order_number"_s).toInt(), 4);

    // The other board: the red band until «Visto», the secondo dimmed and waiting, and
    // both read aloud.
    KITCHEN(u"shown allergenBand order-#4"_s);
    KITCHEN(u"shown waitingCourses order-#4"_s);
    KITCHEN(u"shown seenButton order-#4"_s);
    std::optional<QString> said = m_kitchen.ask(u"said"_s);
    QVERIFY2(said
            && said->contains(u"1 Carbonara. In attesa: 1 Cotoletta. Attenzione, allergeni: glutine."_s),
        qPrintable(said.value_or(u"nothing"_s)));
    KITCHEN(u"screenshot two-machines-kitchen-course-waiting"_s);
    KITCHEN(u"click seenButton order-#4"_s);
    KITCHEN(u"gone seenButton order-#4"_s);
    KITCHEN(u"shown allergenBand order-#4"_s);

    // «Marcia» typed in this program's listening page fires it on the other board.
    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    m_ui.click(u"tab-Ascolto"_s);
    m_ui.setText(u"commandField"_s, u"tavolo 5 marcia i secondi"_s);
    m_ui.click(u"commandSend"_s);
    const QString confirmed = u"Confermato, marciano i secondi del tavolo 5."_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_voice->said.contains(confirmed), 10000);
    m_voice->endText();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(confirmed), 10000);
    KITCHEN(u"gone waitingCourses order-#4"_s);
    said = m_kitchen.ask(u"said"_s);
    QVERIFY2(said && said->endsWith(u"Tavolo 5, marciano i secondi: 1 Cotoletta."_s),
        qPrintable(said.value_or(u"nothing"_s)));

    // «Finita la carbonara» from the kitchen: the picker here shows it unavailable at once.
    m_ui.program().router().go(u"/sala?tab=1"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    // The picker's rows are drawn again as the menu is read again.
    const auto carbonara = [this] { return m_ui.find(u"pickerDish-Carbonara"_s); };
    QTRY_VERIFY_WITH_TIMEOUT(carbonara() && carbonara()->isEnabled(), 10000);
    KITCHEN(u"click tab-Ascolto"_s);
    KITCHEN(u"type commandField finita la carbonara"_s);
    KITCHEN(u"click commandSend"_s);
    QTRY_VERIFY_WITH_TIMEOUT(carbonara() && !carbonara()->isEnabled(), 10000);
    QVERIFY(carbonara()->property("detail").toString().endsWith(u" · non disponibile"_s));
}

QTEST_MAIN(TestTwoMachines)
#include "tst_two_machines.moc"

#include "escpos_decoder.h"
#include "fake_printer.h"
#include "screen_harness.h"
#include "scripted_speech_engine.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "data/sync/sync_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/printing/presentation/kitchen_printer_controller.h"
#include "features/speech/application/speech_providers.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The kitchen printer from the screens: chosen and tested in the settings, then a
// printer out of paper shown on the board and said once, its waiting ticket printed
// when the paper is back, and «Ristampa» on a card.
class TestPrinterScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void printerIsChosenAndTestedInTheSettings();
    void paperOutShowsOnTheBoardThenTheTicketPrints();

private:
    QList<DecodedTicket> tickets() const { return decodeEscPos(m_printer.received()); }

    QTemporaryDir m_folder;
    FakePrinter m_printer;
    ScreenHarness m_ui;
    ScriptedEngine *m_voice = nullptr;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
};

void TestPrinterScreens::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_folder.filePath(u"config"_s).toUtf8());
    auto voice = std::make_unique<ScriptedEngine>();
    m_voice = voice.get();
    auto tts = std::make_shared<TtsService>(std::move(voice));
    auto database = std::make_shared<AppDatabase>(m_folder.filePath(u"local.sqlite"_s));
    QVERIFY(m_ui.start({}, [tts, database](Program &program) {
        program.state().overrideWith(
            ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
        program.state().overrideWith(
            appDatabaseProvider, Provider<std::shared_ptr<AppDatabase>>([database](Ref) { return database; }));
    }));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.signInHere(m_restaurant->ownerEmail());
}

void TestPrinterScreens::cleanupTestCase()
{
    m_ui.stop();
}

void TestPrinterScreens::printerIsChosenAndTestedInTheSettings()
{
    m_ui.program().router().go(u"/settings"_s);
    QVERIFY(m_ui.waitForPage(u"settingsPage"_s));
    auto *printer = m_ui.controller<KitchenPrinterController>(u"printerController"_s);
    QVERIFY(printer);
    QTRY_VERIFY(m_ui.find(u"printerRow"_s) && m_ui.find(u"printerRow"_s)->isVisible());
    QCOMPARE(printer->stationLine(), u"Nessun computer stampa le comande"_s);

    m_ui.click(u"printerRow"_s);
    QQuickItem *address = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (address = m_ui.findShown(u"printerAddress"_s)); }, 5000));
    address->setProperty("text", u"10.0.0.9;reboot"_s);
    m_ui.clickText(u"Stampa da questo computer"_s);
    QTRY_VERIFY(!printer->busy());
    QVERIFY(!printer->printsHere());
    QTRY_VERIFY(!m_ui.findShown(u"printerAddress"_s));

    m_ui.click(u"printerRow"_s);
    QVERIFY(QTest::qWaitFor([&] { return (address = m_ui.findShown(u"printerAddress"_s)); }, 5000));
    address->setProperty("text", m_printer.address());
    m_ui.screenshot(u"settings-printer-dialog"_s);
    m_ui.click(m_ui.findShown(u"testPrintButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 1, 10000);
    QCOMPARE(tickets().first().texts().first(), u"Stampa di prova"_s);
    QVERIFY(tickets().first().lineWith(u"àèéìòù ÀÈÉÌÒÙ « » € 12,50"_s));
    m_ui.clickText(u"Stampa da questo computer"_s);
    QTRY_VERIFY_WITH_TIMEOUT(printer->printsHere(), 10000);
    QCOMPARE(printer->stationLine(), u"Questo computer stampa le comande su "_s + m_printer.address());
    m_ui.screenshot(u"settings-printer-chosen"_s);
}

void TestPrinterScreens::paperOutShowsOnTheBoardThenTheTicketPrints()
{
    m_printer.condition = FakePrinter::Condition::paperOut;
    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));

    const auto [table, dish] = m_restaurant->addTableAndDish(4);
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, dish.value(u"id"_s)}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    OrdersRepository diningRoom(m_restaurant->join(u"dining_room"_s, u"Sala"_s, u"linux"_s));
    awaited(diningRoom.createOrder(m_restaurant->restaurantId(), table, 2, u"Più pane, grazie"_s, items,
        QUuid::createUuid().toString(QUuid::WithoutBraces)));

    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"printerBar"_s) && m_ui.find(u"printerBar"_s)->isVisible(), 15000);
    QCOMPARE(
        m_ui.find(u"printerProblem"_s)->property("text").toString(), u"Stampante senza carta · 1 comanda in attesa"_s);
    QTRY_VERIFY(m_voice->said.contains(u"Stampante senza carta"_s));
    m_ui.screenshot(u"kitchen-printer-paper-out"_s);
    QCOMPARE(tickets().size(), 1);

    // The paper is back: the next try prints the ticket and the bar goes.
    const int asked = m_printer.statusRequests();
    QTRY_VERIFY_WITH_TIMEOUT(m_printer.statusRequests() > asked, 15000);
    m_printer.condition = FakePrinter::Condition::ready;
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 2, 15000);
    QCOMPARE(tickets().last().texts().first(), u"TAVOLO 4"_s);
    QTRY_VERIFY(!m_ui.find(u"printerBar"_s)->isVisible());
    QCOMPARE(m_voice->said.count(u"Stampante senza carta"_s), 1);

    QQuickItem *reprint = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (reprint = m_ui.within(u"order-#1"_s, u"reprintButton"_s)); }, 10000));
    m_ui.screenshot(u"kitchen-printer-ready"_s);
    m_ui.click(reprint);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 3, 10000);
    QCOMPARE(tickets().last().texts().mid(0, 2), (QStringList{u"COPIA"_s, u"TAVOLO 4"_s}));
    m_voice->endText();
}

QTEST_MAIN(TestPrinterScreens)
#include "tst_printer_screens.moc"

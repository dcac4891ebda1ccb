#include "escpos_decoder.h"
#include "fake_printer.h"
#include "scripted_speech_engine.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/supabase/supabase_providers.h"
#include "data/sync/sync_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/printing/application/print_station_follower.h"
#include "features/printing/application/printing_providers.h"
#include "features/speech/application/speech_providers.h"
#include "features/speech/application/tts_service.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FakePrinter::Condition)
Q_DECLARE_METATYPE(orvenna::PrinterState)

namespace {

// A program on a machine of its own: its own state, local database and voice. Ending
// it (reset) is a program closed or killed between two orders: what it wrote to its
// file stays, nothing else does.
struct Program {
    Program(SupabaseClient &client, const QString &restaurantId, const QString &databaseFile)
        : restaurantId(restaurantId)
        , database(std::make_shared<AppDatabase>(databaseFile))
    {
        auto speech = std::make_unique<ScriptedEngine>();
        voice = speech.get();
        auto tts = std::make_shared<TtsService>(std::move(speech));
        state.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&client](Ref) { return &client; }));
        state.overrideWith(
            appDatabaseProvider, Provider<std::shared_ptr<AppDatabase>>([db = database](Ref) { return db; }));
        state.overrideWith(ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
        // A printer that does not answer within half a second counts as unreachable, and
        // waiting tickets are tried again every tenth of a second.
        state.overrideWith(networkPrinterProvider, Provider<std::shared_ptr<NetworkPrinter>>([](Ref) {
            return std::make_shared<NetworkPrinter>(
                NetworkPrinter::Patience{std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
        }));
        state.overrideWith(
            printStationProvider, FamilyProvider<std::shared_ptr<PrintStation>>([](Ref ref, QString restaurant) {
                return std::make_shared<PrintStation>(restaurant,
                    PrintStation::Services{.stations = ref.watch(printStationRepositoryProvider),
                        .printed = ref.watch(printedOrdersProvider),
                        .printer = ref.watch(networkPrinterProvider),
                        .orders = std::make_shared<OrdersRepository>(*ref.watch(supabaseClientProvider))},
                    std::chrono::milliseconds(100));
            }));
        follower = std::make_unique<PrintStationFollower>(state, restaurantId);
    }

    // A read of the orders or a sentence still under way when the program goes would
    // never end: the station's feed finishes the read it started, the voice its text.
    ~Program()
    {
        const bool read = !station().printsHere()
            || QTest::qWaitFor([this] { return !state.read(activeOrdersProvider, restaurantId).isLoading(); }, 5000);
        if (!read)
            qWarning("the orders were still being read");
        voice->endText();
        QCoreApplication::processEvents();
    }

    PrintStation &station() { return follower->station(); }

    const QString restaurantId;
    std::shared_ptr<AppDatabase> database;
    ScriptedEngine *voice = nullptr;
    ProviderContainer state;
    std::unique_ptr<PrintStationFollower> follower;
};

QStringList tablesOf(const QList<DecodedTicket> &tickets)
{
    QStringList tables;
    for (const DecodedTicket &ticket : tickets) {
        for (const QString &text : ticket.texts()) {
            if (text.startsWith(u"TAVOLO "_s))
                tables.append(text);
        }
    }
    return tables;
}

} // namespace

// Kitchen tickets of a real restaurant on a real server, printed on a printer on a
// socket: each new order once on the one print station, whatever restarts or other
// machines do; copies marked «COPIA»; a printer that cannot print keeps them waiting.
class TestKitchenPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newOrderPrintsOnceWithItsDishes();
    void stationRestartedPrintsOnlyWhatItMissed();
    void twoProgramsPrintEachOrderOnceInAll();
    void reprintIsMarkedCopy();
    void printerNotReadyKeepsTicketsWaiting_data();
    void printerNotReadyKeepsTicketsWaiting();
    void stationChosenOnAnEmptyPrinterSaysSo();
    void onlySettingsManagersChooseTheStation();

private:
    // A new order at `table` (1 to 9, each with its table from the start) of the dish,
    // with a change and a note; returns its id.
    QString orderAt(int table);
    std::unique_ptr<Program> program(SupabaseClient &client, const QString &databaseFile);
    // Makes `program` the print station on the fake printer; false (with a warning) when it fails.
    bool choose(Program &program);
    QList<DecodedTicket> tickets() const { return decodeEscPos(m_printer->received()); }

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    QHash<int, QString> m_tables;
    QJsonObject m_dish;
    std::unique_ptr<FakePrinter> m_printer;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestKitchenPrinting::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestKitchenPrinting::init()
{
    // A restaurant of its own for each test: no station chosen, no orders.
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_tables.clear();
    for (int table = 1; table <= 9; ++table) {
        const auto [id, dish] = m_restaurant->addTableAndDish(table);
        m_tables.insert(table, id);
        m_dish = dish;
    }
    m_printer = std::make_unique<FakePrinter>();
    m_folder = std::make_unique<QTemporaryDir>();
}

void TestKitchenPrinting::cleanup()
{
    m_printer.reset();
    m_restaurant.reset();
}

QString TestKitchenPrinting::orderAt(int table)
{
    const QJsonArray modifications{QJsonObject{{u"type"_s, u"REMOVE"_s}, {u"value"_s, u"cipolla"_s}}};
    const QList<QJsonObject> items{{{u"menu_item_id"_s, m_dish.value(u"id"_s)}, {u"quantity"_s, 2},
        {u"notes"_s, u"più pepe, supplemento 2 €"_s}, {u"modifications"_s, modifications}}};
    OrdersRepository owner(m_restaurant->owner());
    const QJsonObject created = QCoro::waitFor(owner.createOrder(m_restaurant->restaurantId(), m_tables.value(table), 3,
        u"Allergia: niente noci"_s, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return created.value(u"order_id"_s).toString();
}

std::unique_ptr<Program> TestKitchenPrinting::program(SupabaseClient &client, const QString &databaseFile)
{
    return std::make_unique<Program>(client, m_restaurant->restaurantId(), m_folder->filePath(databaseFile));
}

bool TestKitchenPrinting::choose(Program &program)
{
    const auto failure = QCoro::waitFor(failureOf(program.station().choose(m_printer->address())));
    if (failure)
        qWarning("%s", failure->what());
    return !failure && program.station().printsHere();
}

void TestKitchenPrinting::newOrderPrintsOnceWithItsDishes()
{
    orderAt(1); // on the board before the station was chosen: never printed
    auto station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QVERIFY(choose(*station));

    const QString first = orderAt(5);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 1, 10000);
    const DecodedTicket ticket = tickets().first();
    QVERIFY2(ticket.unknown.isEmpty(), qPrintable(ticket.unknown.join(u", "_s)));
    QCOMPARE(ticket.codePage, 19);
    QVERIFY(ticket.cut);
    QCOMPARE(ticket.texts().first(), u"TAVOLO 5"_s);
    QVERIFY(ticket.lines.first().large);
    const QString dish = u"2× "_s + m_dish.value(u"name"_s).toString();
    QVERIFY2(ticket.lineWith(dish) && ticket.lineWith(dish)->large, qPrintable(ticket.texts().join(u'|')));
    QVERIFY(ticket.lineWith(u"3 coperti"_s));
    QVERIFY(ticket.lineWith(u"  Senza cipolla"_s));
    QVERIFY(ticket.lineWith(u"  Note: più pepe, supplemento 2 €"_s));
    QVERIFY(ticket.lineWith(u"Note ordine: Allergia: niente noci"_s));

    // The first order changes (it goes out) and a second arrives: only the second prints.
    OrdersRepository owner(m_restaurant->owner());
    QCoro::waitFor(owner.markOutgoing(first, m_restaurant->restaurantId(), 5));
    orderAt(6);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 2, 10000);
    QCOMPARE(tablesOf(tickets()), (QStringList{u"TAVOLO 5"_s, u"TAVOLO 6"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(station->station().waiting(), 0, 10000);
}

void TestKitchenPrinting::stationRestartedPrintsOnlyWhatItMissed()
{
    auto station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QVERIFY(choose(*station));
    orderAt(1);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 1, 10000);

    station.reset(); // killed mid-evening
    orderAt(2);
    orderAt(3);
    station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 3, 10000);
    orderAt(4);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 4, 10000);
    QCOMPARE(tablesOf(tickets()), (QStringList{u"TAVOLO 1"_s, u"TAVOLO 2"_s, u"TAVOLO 3"_s, u"TAVOLO 4"_s}));
}

void TestKitchenPrinting::twoProgramsPrintEachOrderOnceInAll()
{
    SupabaseClient &admin = m_restaurant->join(u"admin"_s, u"Cassa"_s, u"linux"_s);
    auto first = program(m_restaurant->owner(), u"first.sqlite"_s);
    auto second = program(admin, u"second.sqlite"_s);
    QVERIFY(choose(*first));
    orderAt(1);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 1, 10000);

    // The second machine is chosen in its place; the first still believes it prints
    // until its next ticket asks the backend.
    QVERIFY(choose(*second));
    QVERIFY(first->station().printsHere());
    for (int table = 2; table <= 5; ++table)
        orderAt(table);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!first->station().printsHere(), 10000);
    // A later order that must print proves nothing else was on its way.
    orderAt(6);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 6, 10000);
    QCOMPARE(tablesOf(tickets()),
        (QStringList{u"TAVOLO 1"_s, u"TAVOLO 2"_s, u"TAVOLO 3"_s, u"TAVOLO 4"_s, u"TAVOLO 5"_s, u"TAVOLO 6"_s}));
}

void TestKitchenPrinting::reprintIsMarkedCopy()
{
    auto station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QVERIFY(choose(*station));
    orderAt(7);
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 1, 10000);

    OrdersRepository owner(m_restaurant->owner());
    const QList<Order> orders = QCoro::waitFor(owner.fetchActiveOrders(m_restaurant->restaurantId()));
    QCOMPARE(orders.size(), 1);
    station->station().reprint(orders.first());
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 2, 10000);
    const DecodedTicket copy = tickets().last();
    QCOMPARE(copy.texts().mid(0, 2), (QStringList{u"COPIA"_s, u"TAVOLO 7"_s}));
    QVERIFY(copy.lines.first().large);
    QVERIFY(!tickets().first().lineWith(u"COPIA"_s));
}

void TestKitchenPrinting::printerNotReadyKeepsTicketsWaiting_data()
{
    QTest::addColumn<FakePrinter::Condition>("condition");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<PrinterState>("state");
    QTest::addColumn<QString>("said");

    QTest::newRow("paper out") << FakePrinter::Condition::paperOut << false << PrinterState::paperOut
                               << u"Stampante senza carta"_s;
    QTest::newRow("cover open") << FakePrinter::Condition::coverOpen << false << PrinterState::coverOpen
                                << u"Coperchio della stampante aperto"_s;
    QTest::newRow("switched off") << FakePrinter::Condition::ready << true << PrinterState::unreachable
                                  << u"Stampante non raggiungibile"_s;
    QTest::newRow("connected, never answers")
        << FakePrinter::Condition::silent << false << PrinterState::unreachable << u"Stampante non raggiungibile"_s;
}

void TestKitchenPrinting::printerNotReadyKeepsTicketsWaiting()
{
    QFETCH(FakePrinter::Condition, condition);
    QFETCH(bool, switchedOff);
    QFETCH(PrinterState, state);
    QFETCH(QString, said);

    auto station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QVERIFY(choose(*station));
    m_printer->condition = condition;
    if (switchedOff)
        m_printer->stop();
    orderAt(8);
    orderAt(9);
    QTRY_COMPARE_WITH_TIMEOUT(station->station().printerState(), state, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(station->station().waiting(), 2, 10000);
    // Asked again, said once.
    const int asked = m_printer->statusRequests();
    if (!switchedOff)
        QTRY_VERIFY_WITH_TIMEOUT(m_printer->statusRequests() >= asked + 3, 10000);
    QCOMPARE(station->voice->said, QStringList{said});
    QCOMPARE(tickets().size(), 0);

    m_printer->condition = FakePrinter::Condition::ready;
    if (switchedOff)
        m_printer->start();
    QTRY_COMPARE_WITH_TIMEOUT(tickets().size(), 2, 10000);
    QCOMPARE(tablesOf(tickets()), (QStringList{u"TAVOLO 8"_s, u"TAVOLO 9"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(station->station().waiting(), 0, 10000);
    QCOMPARE(station->station().printerState(), PrinterState::ready);
    QCOMPARE(station->voice->said, QStringList{said});
}

void TestKitchenPrinting::stationChosenOnAnEmptyPrinterSaysSo()
{
    m_printer->condition = FakePrinter::Condition::paperOut;
    auto station = program(m_restaurant->owner(), u"station.sqlite"_s);
    QVERIFY(choose(*station));
    QTRY_COMPARE_WITH_TIMEOUT(station->station().printerState(), PrinterState::paperOut, 10000);
    QCOMPARE(station->voice->said, QStringList{u"Stampante senza carta"_s});
    QCOMPARE(station->station().waiting(), 0);
}

void TestKitchenPrinting::onlySettingsManagersChooseTheStation()
{
    SupabaseClient &room = m_restaurant->join(u"dining_room"_s, u"Sala"_s, u"linux"_s);
    auto owner = program(m_restaurant->owner(), u"owner.sqlite"_s);
    QVERIFY(choose(*owner));
    auto dining = program(room, u"room.sqlite"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dining->station().station().has_value(), 10000);
    const auto refused = QCoro::waitFor(failureOf(dining->station().choose(m_printer->address())));
    QVERIFY(refused);
    QCOMPARE(refused->code(), u"FORBIDDEN"_s);
    QVERIFY(!dining->station().printsHere());
    QVERIFY(QCoro::waitFor(failureOf(dining->station().choose(u"10.0.0.9;reboot"_s))));

    // Another restaurant sees no station and cannot take this one.
    StaffedRestaurant other(*m_server);
    PrintStationRepository stranger(other.owner());
    QCOMPARE(QCoro::waitFor(stranger.fetch(m_restaurant->restaurantId())).has_value(), false);
    QVERIFY(QCoro::waitFor(failureOf(stranger.choose(m_restaurant->restaurantId(), u"m"_s, u"10.0.0.9"_s))));
    PrintStationRepository stations(m_restaurant->owner());
    const auto station = QCoro::waitFor(stations.fetch(m_restaurant->restaurantId()));
    QVERIFY(station);
    QCOMPARE(station->printerAddress, m_printer->address());
}

QTEST_GUILESS_MAIN(TestKitchenPrinting)
#include "tst_kitchen_printing.moc"

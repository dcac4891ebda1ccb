#include "scripted_connectivity.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/supabase/supabase_providers.h"
#include "data/local/operation_payload.h"
#include "data/sync/sync_providers.h"
#include "features/orders/application/orders_providers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// An order taken while the server is away is kept on this machine and reaches the
// kitchen exactly once when the connection comes back; one the server keeps refusing
// is given up after its fifth refusal.
class TestOfflineOrders : public QObject {
    Q_OBJECT

private slots:
    void init();
    void orderTakenOfflineArrivesOnce();
    void refusedOrderIsGivenUpAfterFiveRefusals();

private:
    // The dining room's machine: its own state, database and network.
    struct Machine {
        QTemporaryDir folder;
        ProviderContainer state;
        std::shared_ptr<ScriptedConnectivity> network = std::make_shared<ScriptedConnectivity>();
        std::shared_ptr<AppDatabase> database;
    };

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<Machine> m_machine;
    QString m_table;
    MenuItem m_dish;
};

void TestOfflineOrders::init()
{
    m_server = std::make_unique<ServerProcess>(
        QStringList{u"--email-confirmation"_s, u"off"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    SupabaseClient &owner = m_restaurant->owner();
    QJsonObject dish;
    std::tie(m_table, dish) = m_restaurant->addTableAndDish(7);
    m_dish = MenuItem::fromMap(dish);

    m_machine = std::make_unique<Machine>();
    m_machine->database = std::make_shared<AppDatabase>(m_machine->folder.filePath(QString(AppDatabase::fileName)));
    ProviderContainer &state = m_machine->state;
    state.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&owner](Ref) { return &owner; }));
    state.overrideWith(appDatabaseProvider,
        Provider<std::shared_ptr<AppDatabase>>([database = m_machine->database](Ref) { return database; }));
    state.overrideWith(connectivityMonitorProvider,
        Provider<std::shared_ptr<ConnectivityMonitor>>([network = m_machine->network](Ref) { return network; }));
}

void TestOfflineOrders::orderTakenOfflineArrivesOnce()
{
    const QString restaurantId = m_restaurant->restaurantId();
    ProviderContainer &state = m_machine->state;
    const std::shared_ptr<OrderDraftController> draft = state.read(orderDraftControllerProvider);
    draft->selectTable(m_table, 7, 2);
    draft->addItem(m_dish);

    m_server->kill();
    m_machine->network->kinds = {ConnectionKind::none};
    const SubmitResult result = QCoro::waitFor(draft->submit(restaurantId));
    QVERIFY(result.queued);
    QCOMPARE(result.orderNumber, std::nullopt);
    QVERIFY(draft->draft().lines.isEmpty());
    const QList<PendingOperation> queued = QCoro::waitFor(m_machine->database->pendingFor(restaurantId));
    QCOMPARE(queued.size(), 1);
    const QString key = queued.first().id;

    // The restaurant's session starts while still offline: nothing is sent.
    QVERIFY(m_server->start());
    const Subscription bootstrap = state.watch(syncBootstrapProvider, restaurantId);
    QVERIFY(!state.read(isOnlineProvider));
    QTest::qWait(300);
    QVERIFY(QCoro::waitFor(m_machine->database->operation(key)));

    // The connection comes back: the order is sent with its own key, once.
    m_machine->network->report({ConnectionKind::wifi});
    QVERIFY(state.read(isOnlineProvider));
    QTRY_VERIFY_WITH_TIMEOUT(!QCoro::waitFor(m_machine->database->operation(key)), 10000);
    m_machine->network->report({ConnectionKind::ethernet, ConnectionKind::wifi});
    QTest::qWait(300);
    const QJsonArray orders = QCoro::waitFor(m_restaurant->owner().select(
        RestQuery(u"orders"_s, u"id, idempotency_key, covers"_s).eq(u"restaurant_id"_s, restaurantId)));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().toObject().value(u"idempotency_key"_s).toString(), key);
}

void TestOfflineOrders::refusedOrderIsGivenUpAfterFiveRefusals()
{
    const QString restaurantId = m_restaurant->restaurantId();
    const QString missingTable = newId();
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, m_dish.id}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    QCoro::waitFor(m_machine->database->enqueueOperation(u"refused-1"_s, restaurantId, u"create_order"_s,
        createOrderPayload(missingTable, 2, {}, items, u"refused-1"_s)));
    const std::shared_ptr<SyncService> sync = m_machine->state.read(syncServiceProvider);

    for (int run = 1; run <= 5; ++run) {
        const SyncReport report = QCoro::waitFor(sync->sync(restaurantId));
        QCOMPARE(report.failed, 1);
        const PendingOperation row = *QCoro::waitFor(m_machine->database->operation(u"refused-1"_s));
        QCOMPARE(row.attempts, run);
        QCOMPARE(row.status, run < 5 ? u"pending"_s : u"failed"_s);
        QVERIFY(!row.lastError->isEmpty());
    }
    QCOMPARE(QCoro::waitFor(sync->sync(restaurantId)).failed, 0); // given up: never sent again
}

QTEST_GUILESS_MAIN(TestOfflineOrders)
#include "tst_offline_orders.moc"

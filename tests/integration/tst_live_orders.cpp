#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"

#include <QRandomGenerator>
#include <QTest>

#include <list>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QList<Order>> countedRead(std::function<QCoro::Task<QList<Order>>()> read, int *started, int *finished)
{
    ++*started;
    QList<Order> rows = co_await read();
    ++*finished;
    co_return rows;
}

// Whether the server took a call: a refused one fails, a kitchen command it did not
// carry out replies so.
QCoro::Task<bool> taken(QCoro::Task<QJsonObject> call)
{
    try {
        const QJsonObject reply = co_await call;
        co_return reply.value(u"executed"_s).toBool(true);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> taken(QCoro::Task<> call)
{
    try {
        co_await call;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// A kitchen's list of active orders made as watchOrders makes it, its whole and row
// reads counted.
struct CountedBoard {
    CountedBoard(SupabaseClient &client, const QString &restaurantId)
        : repository(client)
        , realtime(client)
    {
        LiveSource<Order> source = repository.activeOrdersSource(restaurantId);
        source.fetchAll = [this, whole = source.fetchAll] { return countedRead(whole, &wholeStarted, &wholeFinished); };
        source.rows->fetchRows = [this, rows = source.rows->fetchRows](QStringList ids) {
            ++rowReads;
            return rows(ids);
        };
        list = std::make_unique<LiveList<Order>>(
            realtime, u"orders:"_s + restaurantId, OrdersRepository::activeOrdersBindings(restaurantId),
            std::move(source), [this](const QList<Order> &published) { items = published; },
            [](const AppException &error) { qWarning("%s", error.what()); });
    }

    OrdersRepository repository;
    RealtimeClient realtime;
    std::unique_ptr<LiveList<Order>> list;
    std::optional<QList<Order>> items;
    int wholeStarted = 0;
    int wholeFinished = 0;
    int rowReads = 0;
};

// Everything the board shows of the orders, in their order, to compare two lists.
QStringList described(const std::optional<QList<Order>> &orders)
{
    QStringList out;
    for (const Order &order : orders.value_or(QList<Order>())) {
        QStringList lines;
        for (const OrderItem &item : order.items)
            lines.append(u"%1 %2 x%3 (%4)"_s.arg(item.id)
                             .arg(int(item.status))
                             .arg(item.quantity)
                             .arg(labelsOf(item.modifications).join(u", "_s)));
        out.append(u"%1 #%2 %3 table %4 at %5: %6"_s.arg(order.id)
                       .arg(order.orderNumber)
                       .arg(orderStatusWire(order.status))
                       .arg(order.tableNumber.value_or(-1))
                       .arg(order.createdAt.toString(Qt::ISODateWithMs), lines.join(u"; "_s)));
    }
    return out;
}

// A restaurant with three tables and a dish, a dining room and a kitchen, making the
// changes a service makes.
class Service {
public:
    explicit Service(const ServerProcess &server)
        : m_restaurant(server)
        , m_dining(m_restaurant.owner())
        , m_kitchenClient(m_restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s))
        , m_kitchen(m_kitchenClient)
    {
        for (int number = 1; number <= 3; ++number) {
            const auto [table, dish] = m_restaurant.addTableAndDish(number);
            m_tables.append(table);
            m_dish = dish.value(u"id"_s).toString();
        }
    }

    const QString &restaurantId() const { return m_restaurant.restaurantId(); }
    SupabaseClient &kitchen() { return m_kitchenClient; }
    QList<Order> activeOrders() { return awaited(m_kitchen.fetchActiveOrders(restaurantId())); }

    QList<KitchenDeparture> openDepartures() { return awaited(m_dining.fetchDepartures(restaurantId())); }

    // A new order of `lines` lines at the table, each line without pepper when `modified`.
    QCoro::Task<QJsonObject> create(int tableIndex, int lines, bool modified)
    {
        const QJsonArray modifications = modified
            ? QJsonArray{QJsonObject{{u"type"_s, u"REMOVE"_s}, {u"value"_s, u"pepe"_s}, {u"price_modifier"_s, 0},
                {u"quantity_affected"_s, 1}}}
            : QJsonArray();
        QList<QJsonObject> items;
        for (int line = 0; line < lines; ++line)
            items.append({{u"menu_item_id"_s, m_dish}, {u"quantity"_s, line + 1}, {u"modifications"_s, modifications}});
        return m_dining.createOrder(restaurantId(), m_tables.at(tableIndex), 2, {}, items, newId());
    }

    bool command(const QString &said)
    {
        return QCoro::waitFor(taken(m_kitchen.sendKitchenCommand(restaurantId(), said)));
    }

    // One change of the kinds a service makes, on a random order of `active` or
    // departure of `open`, under way; whether the server took it.
    QCoro::Task<bool> randomChange(
        QRandomGenerator &random, const QList<Order> &active, const QList<KitchenDeparture> &open)
    {
        const int kind = int(random.bounded(7));
        if (kind < 2 || active.isEmpty())
            return taken(create(int(random.bounded(3)), 1 + int(random.bounded(2)), random.bounded(2) == 0));
        const Order &order = active.at(int(random.bounded(int(active.size()))));
        const QString &rid = restaurantId();
        switch (kind) {
        case 2:
            return taken(m_kitchen.sendKitchenCommand(rid, u"ordine %1 in preparazione"_s.arg(order.orderNumber)));
        case 3:
            return taken(
                m_kitchen.sendKitchenCommand(rid, u"tavolo %1 carbonara pronta"_s.arg(order.tableNumber.value_or(0))));
        case 4:
            return taken(m_kitchen.markOutgoing(order.id, rid, order.tableNumber.value_or(0)));
        case 5:
            return taken(m_kitchen.cancelOrder(order.id, {}, rid));
        default:
            return open.isEmpty() ? taken(m_kitchen.cancelOrder(order.id, {}, rid))
                                  : taken(m_dining.markDelivered(open.first().id, rid));
        }
    }

private:
    StaffedRestaurant m_restaurant;
    OrdersRepository m_dining;
    SupabaseClient &m_kitchenClient;
    OrdersRepository m_kitchen;
    QStringList m_tables;
    QString m_dish;
};

} // namespace

// Two machines of one restaurant: what the dining room orders appears on the
// kitchen's live list, follows what happens to it as a whole read would show it, and
// the list recovers by itself when the server comes back.
class TestLiveOrders : public QObject {
    Q_OBJECT

private slots:
    void orderAppearsOnTheOtherMachineAndSurvivesARestart();
    void followsRandomChangesAsAWholeReadShowsThem();
    void aChangeOfOneOrderReadsOnlyThatOrder();
    void eleventhDeviceOfOneAccountIsToldWhy();
};

void TestLiveOrders::orderAppearsOnTheOtherMachineAndSurvivesARestart()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())});
    QVERIFY(server.isRunning());
    StaffedRestaurant restaurant(server);
    SupabaseClient &dining = restaurant.owner();
    SupabaseClient &kitchen = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s);
    const QString restaurantId = restaurant.restaurantId();
    const auto [table, dishRow] = restaurant.addTableAndDish(3);
    const QString dish = dishRow.value(u"id"_s).toString();

    ProviderContainer kitchenState;
    kitchenState.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&](Ref) { return &kitchen; }));
    QList<FeedHealth> health;
    int publications = 0;
    const Subscription board = kitchenState.watch(activeOrdersProvider, restaurantId, [&] {
        const auto value = kitchenState.read(activeOrdersProvider, restaurantId);
        if (value.value()) {
            health.append(value.value()->health);
            ++publications;
        }
    });
    const auto orders = [&] {
        const auto value = kitchenState.read(activeOrdersProvider, restaurantId).value();
        return value ? value->items : QList<Order>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(health.contains(FeedHealth::live), 10000);

    OrdersRepository diningOrders(dining);
    const auto order = [&] {
        const QList<QJsonObject> items{
            QJsonObject{{u"menu_item_id"_s, dish}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
        return QCoro::waitFor(diningOrders.createOrder(restaurantId, table, 2, {}, items, newId()));
    };
    order();
    QTRY_COMPARE_WITH_TIMEOUT(orders().size(), 1, 10000);
    QCOMPARE(orders().first().tableNumber, std::optional(3));

    // The server goes away and comes back on the same address: the board says it is
    // not live, reconnects, and reads what changed meanwhile.
    QVERIFY(server.killAndRestart());
    QTRY_VERIFY_WITH_TIMEOUT(health.contains(FeedHealth::interrupted), 10000);
    order();
    QTRY_COMPARE_WITH_TIMEOUT(orders().size(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        kitchenState.read(activeOrdersProvider, restaurantId).value()->health, FeedHealth::live, 10000);
    QVERIFY(publications >= 3);
}

void TestLiveOrders::followsRandomChangesAsAWholeReadShowsThem()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    QVERIFY(server.isRunning());
    Service service(server);
    CountedBoard board(service.kitchen(), service.restaurantId());
    QTRY_VERIFY_WITH_TIMEOUT(board.items.has_value(), 10000);

    // The changes of a batch are under way together, so that they reach the board
    // while its reads run.
    QRandomGenerator random(20261217);
    int changes = 0;
    for (int batch = 0; batch < 10; ++batch) {
        const QList<Order> active = service.activeOrders();
        const QList<KitchenDeparture> open = service.openDepartures();
        std::vector<QCoro::Task<bool>> calls;
        for (int step = 0; step < 6; ++step)
            calls.push_back(service.randomChange(random, active, open));
        for (QCoro::Task<bool> &call : calls)
            changes += QCoro::waitFor(std::move(call)) ? 1 : 0;
        const QStringList truth = described(service.activeOrders());
        QTRY_COMPARE_WITH_TIMEOUT(described(board.items), truth, 10000);
    }
    QVERIFY2(changes >= 30, qPrintable(u"only %1 changes taken"_s.arg(changes)));
}

void TestLiveOrders::aChangeOfOneOrderReadsOnlyThatOrder()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    QVERIFY(server.isRunning());
    Service service(server);
    CountedBoard board(service.kitchen(), service.restaurantId());
    QTRY_COMPARE_WITH_TIMEOUT(board.list->health(), FeedHealth::live, 10000);
    QVERIFY(QCoro::waitFor(taken(service.create(0, 1, false))));
    const Order first = service.activeOrders().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(described(board.items), described(service.activeOrders()), 10000);
    QTRY_COMPARE(board.wholeFinished, board.wholeStarted);
    const int wholeReads = board.wholeStarted;
    const int rowReads = board.rowReads;

    // A new order whose lines carry modifications, one order worked and one cancelled.
    QVERIFY(QCoro::waitFor(taken(service.create(1, 2, true))));
    QVERIFY(service.command(u"ordine %1 in preparazione"_s.arg(first.orderNumber)));
    QVERIFY(service.command(u"annulla ordine %1"_s.arg(first.orderNumber)));
    QTRY_COMPARE_WITH_TIMEOUT(described(board.items), described(service.activeOrders()), 10000);
    QCOMPARE(board.wholeStarted, wholeReads);
    QVERIFY(board.rowReads > rowReads);
}

void TestLiveOrders::eleventhDeviceOfOneAccountIsToldWhy()
{
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    QVERIFY(server.isRunning());
    StaffedRestaurant restaurant(server);
    // Every board has a socket of its own, all with the owner's account.
    std::list<CountedBoard> boards;
    for (int device = 0; device < 10; ++device) {
        CountedBoard &board = boards.emplace_back(restaurant.owner(), restaurant.restaurantId());
        QTRY_COMPARE_WITH_TIMEOUT(board.list->health(), FeedHealth::live, 10000);
        QVERIFY(board.list->refusal().isEmpty());
    }
    CountedBoard &eleventh = boards.emplace_back(restaurant.owner(), restaurant.restaurantId());
    QTRY_VERIFY_WITH_TIMEOUT(!eleventh.list->refusal().isEmpty(), 10000);
    QCOMPARE(eleventh.list->health(), FeedHealth::interrupted);
    QVERIFY2(eleventh.list->refusal().startsWith(u"Troppi dispositivi collegati con questo account (al massimo 10)"_s),
        qPrintable(eleventh.list->refusal()));
    // Its rows were still read once: the board shows them, and says why they stay as they are.
    QTRY_VERIFY_WITH_TIMEOUT(eleventh.items.has_value(), 10000);
}

QTEST_GUILESS_MAIN(TestLiveOrders)
#include "tst_live_orders.moc"

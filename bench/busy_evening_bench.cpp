// A busy evening at one restaurant, with the application's own client code: three
// dining rooms send orders at a steady pace, a cook moves dishes along and sends
// orders out, a waiter at the pass delivers them, and ten kitchen boards on machines
// of their own follow activeOrdersProvider. Measured: from create-order returning to
// the order on every board's published list, from a cook's status change to every
// board, the server's CPU, and the same server's plain HTTP round trip.
//   --postgres (or BENCH_POSTGRES=1): two server processes on one PostgreSQL database,
//   the machines split between them; run under tests/postgres/with_postgres.
//   BENCH_SECONDS: how long the evening lasts (60 s).

#include "board_sightings.h"
#include "evening_menu.h"
#include "live_board.h"
#include "percentile.h"
#include "process_cpu.h"
#include "server_process.h"
#include "session_clone.h"
#include "staffed_restaurant.h"

#include "features/orders/domain/order_modification.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <list>
#include <numeric>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kBoards = 10;
constexpr int kDiningRooms = 3;
constexpr auto kOrderPace = 300ms; // per dining room
constexpr auto kKitchenPace = 200ms; // the cook's and the pass's
// Orders already on the boards when the evening is measured, and what the cook keeps
// waiting there by sending the oldest out.
constexpr int kAlreadyWaiting = 40;
constexpr int kWaitingTarget = 45;
constexpr int kMaxCallsPerTurn = 8;

// What happened, in nanoseconds of one clock.
struct Evening {
    struct Created {
        QString orderId;
        qint64 at;
        int server; // which server process the dining room talks to
    };
    struct Change {
        QString itemId;
        OrderItemStatus status;
        qint64 at;
    };
    QElapsedTimer clock;
    qint64 endsAt = 0;
    QList<Created> created; // create-order returned
    QList<Change> changes; // a cook's command returned
    int refused = 0;
    QList<int> activeSizes;

    bool over() const { return clock.nsecsElapsed() >= endsAt; }
};

// One machine of the evening, taking a turn at its pace until the evening is over.
// Turns are jittered by half either way so that machines do not march in step.
class Shift {
public:
    Shift(Evening &evening, std::chrono::milliseconds pace, quint32 seed)
        : m_evening(evening)
        , m_random(seed)
        , m_pace(pace)
    {
    }
    virtual ~Shift() = default;

    QCoro::Task<> work()
    {
        while (!m_evening.over()) {
            const qint64 started = m_evening.clock.nsecsElapsed();
            co_await turn();
            const qint64 length = qint64(double(m_pace.count()) * (0.5 + m_random.generateDouble()));
            const qint64 rest = length - (m_evening.clock.nsecsElapsed() - started) / 1000000;
            if (rest > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(rest));
        }
        m_done = true;
    }

    bool done() const { return m_done; }

protected:
    virtual QCoro::Task<> turn() = 0;

    // A call whose failure is only counted.
    QCoro::Task<> counted(QCoro::Task<> call)
    {
        try {
            co_await std::move(call);
        } catch (...) {
            ++m_evening.refused;
        }
    }

    static QCoro::Task<> allOf(std::vector<QCoro::Task<>> calls)
    {
        for (QCoro::Task<> &call : calls)
            co_await std::move(call);
    }

    Evening &m_evening;
    QRandomGenerator m_random;

private:
    std::chrono::milliseconds m_pace;
    bool m_done = false;
};

// A waiter's machine sending one order per turn: 2 to 4 dishes, one in four with a
// modification.
class DiningRoom : public Shift {
public:
    DiningRoom(SupabaseClient &client, int server, const EveningMenu &menu, const QString &restaurantId,
        Evening &evening, quint32 seed)
        : Shift(evening, kOrderPace, seed)
        , m_server(server)
        , m_orders(client)
        , m_menu(menu)
        , m_restaurantId(restaurantId)
    {
    }

    QCoro::Task<QJsonObject> send()
    {
        const EveningMenu::Table &table = m_menu.tables.at(m_random.bounded(m_menu.tables.size()));
        return m_orders.createOrder(m_restaurantId, table.id, 1 + m_random.bounded(6), {}, lines(),
            QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

protected:
    QCoro::Task<> turn() override
    {
        try {
            const QJsonObject reply = co_await send();
            m_evening.created.append(
                {reply.value(u"order_id"_s).toString(), m_evening.clock.nsecsElapsed(), m_server});
        } catch (...) {
            ++m_evening.refused;
        }
    }

private:
    QList<QJsonObject> lines()
    {
        static const QList<OrderModification> kModifications{{u"REMOVE"_s, u"cipolla"_s},
            {u"ADD"_s, u"peperoncino"_s, 0.5}, {u"VARIANT"_s, u"senza glutine"_s, 2}, {u"NOTE"_s, u"ben cotta"_s}};
        QList<QJsonObject> lines;
        QSet<qsizetype> chosen;
        const int count = 2 + m_random.bounded(3);
        while (lines.size() < count) {
            const qsizetype dish = m_random.bounded(m_menu.dishes.size());
            if (chosen.contains(dish))
                continue;
            chosen.insert(dish);
            QJsonArray modifications;
            if (m_random.bounded(4) == 0)
                modifications.append(kModifications.at(m_random.bounded(kModifications.size())).toJson());
            lines.append({{u"menu_item_id"_s, m_menu.dishes.at(dish).id}, {u"quantity"_s, 1 + m_random.bounded(2)},
                {u"modifications"_s, modifications}});
        }
        return lines;
    }

    int m_server;
    OrdersRepository m_orders;
    const EveningMenu &m_menu;
    QString m_restaurantId;
};

// What a cook says next, and the line it moves to which status.
struct Move {
    QString command;
    QString itemId;
    OrderItemStatus status;
};

// Whether `item` is the only open line of its name on its table: otherwise "tavolo N
// <dish> pronta" would not say which one.
bool onlyOneOnTable(const QList<Order> &orders, const Order &order, const OrderItem &item)
{
    for (const Order &other : orders) {
        if (other.tableId != order.tableId || other.id == order.id)
            continue;
        for (const OrderItem &line : other.items) {
            if (line.itemNameSnapshot == item.itemNameSnapshot)
                return false;
        }
    }
    return true;
}

// The cook's next step, looking from the order at `start` on and passing over those
// `leaving`: an order nobody has started goes into preparation; otherwise one of its
// dishes is ready.
std::optional<Move> nextMove(const QList<Order> &orders, qsizetype start, const QSet<QString> &leaving)
{
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const Order &order = orders.at((start + i) % orders.size());
        if (order.status >= OrderStatus::outForDelivery || leaving.contains(order.id) || !order.tableNumber)
            continue;
        for (const OrderItem &item : order.items) {
            if (item.status >= OrderItemStatus::ready)
                continue;
            if (order.status <= OrderStatus::accepted)
                return Move{u"ordine %1 in preparazione"_s.arg(order.orderNumber), item.id,
                    OrderItemStatus::inPreparation};
            if (onlyOneOnTable(orders, order, item))
                return Move{u"tavolo %1 %2 pronto"_s.arg(*order.tableNumber).arg(item.itemNameSnapshot), item.id,
                    OrderItemStatus::ready};
        }
    }
    return std::nullopt;
}

// The cook, working from a board of its own: one spoken status change per turn, and
// orders sent out: a finished one now and then, the oldest when too many wait. Several
// cooks at once: the calls of one turn overlap.
class Kitchen : public Shift {
public:
    Kitchen(SupabaseClient &client, const QString &restaurantId, Evening &evening, quint32 seed)
        : Shift(evening, kKitchenPace, seed)
        , m_board(client, restaurantId)
        , m_orders(client)
        , m_restaurantId(restaurantId)
    {
    }

    LiveBoard &board() { return m_board; }

protected:
    QCoro::Task<> turn() override
    {
        const QList<Order> orders = m_board.orders();
        m_evening.activeSizes.append(int(orders.size()));
        std::vector<QCoro::Task<>> calls = sendOut(orders);
        calls.push_back(moveOneLine(orders));
        co_await allOf(std::move(calls));
    }

private:
    QCoro::Task<> moveOneLine(QList<Order> orders)
    {
        const std::optional<Move> move
            = nextMove(orders, orders.isEmpty() ? 0 : m_random.bounded(orders.size()), m_sentOut);
        if (!move)
            co_return;
        try {
            const QJsonObject reply = co_await m_orders.sendKitchenCommand(m_restaurantId, move->command);
            if (reply.value(u"executed"_s).toBool()) {
                m_evening.changes.append({move->itemId, move->status, m_evening.clock.nsecsElapsed()});
                co_return;
            }
        } catch (...) {
        }
        ++m_evening.refused;
    }

    std::vector<QCoro::Task<>> sendOut(const QList<Order> &orders)
    {
        QList<Order> waiting;
        for (const Order &order : orders) {
            if (order.status < OrderStatus::outForDelivery && !m_sentOut.contains(order.id))
                waiting.append(order);
        }
        // Oldest first, as the board lists them.
        std::vector<QCoro::Task<>> calls;
        qsizetype excess = waiting.size() - kWaitingTarget;
        for (const Order &order : std::as_const(waiting)) {
            if (std::ssize(calls) == kMaxCallsPerTurn)
                break;
            if (excess > 0 || order.status == OrderStatus::ready) {
                m_sentOut.insert(order.id);
                calls.push_back(
                    counted(m_orders.markOutgoing(order.id, m_restaurantId, order.tableNumber.value_or(0))));
                --excess;
            }
        }
        return calls;
    }

    LiveBoard m_board;
    OrdersRepository m_orders;
    QString m_restaurantId;
    QSet<QString> m_sentOut;
};

// A waiter at the pass, delivering what the kitchen sent out.
class Pass : public Shift {
public:
    Pass(SupabaseClient &client, const QString &restaurantId, Evening &evening, quint32 seed)
        : Shift(evening, kKitchenPace, seed)
        , m_orders(client)
        , m_restaurantId(restaurantId)
    {
    }

protected:
    QCoro::Task<> turn() override
    {
        std::vector<QCoro::Task<>> calls;
        try {
            const QList<KitchenDeparture> departures = co_await m_orders.fetchDepartures(m_restaurantId);
            for (const KitchenDeparture &departure : departures) {
                if (std::ssize(calls) == kMaxCallsPerTurn)
                    break;
                if (!m_delivered.contains(departure.id)) {
                    m_delivered.insert(departure.id);
                    calls.push_back(counted(m_orders.markDelivered(departure.id, m_restaurantId)));
                }
            }
        } catch (...) {
            ++m_evening.refused;
        }
        co_await allOf(std::move(calls));
    }

private:
    OrdersRepository m_orders;
    QString m_restaurantId;
    QSet<QString> m_delivered;
};

// The plain HTTP round trip of a one-row read, four times a second while the evening runs.
class RoundTrips : public Shift {
public:
    RoundTrips(SupabaseClient &client, const QString &tableId, Evening &evening)
        : Shift(evening, 250ms, 3)
        , m_client(client)
        , m_query(RestQuery(u"tables"_s, u"id"_s).eq(u"id"_s, tableId))
    {
    }

    QCoro::Task<double> once()
    {
        QElapsedTimer clock;
        clock.start();
        co_await m_client.select(m_query);
        co_return double(clock.nsecsElapsed()) / 1e6;
    }

    const QList<double> &measuredUnderLoad() const { return m_underLoad; }

protected:
    QCoro::Task<> turn() override { m_underLoad.append(co_await once()); }

private:
    SupabaseClient &m_client;
    RestQuery m_query;
    QList<double> m_underLoad;
};

// How late this process's event loop runs a timer due every 20 ms: when it runs late,
// so do the boards' timestamps.
class LoopLag {
public:
    LoopLag()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start(kPeriodMs);
    }

    void stop() { m_timer.stop(); }
    const QList<double> &measured() const { return m_lateMs; }

private:
    static constexpr int kPeriodMs = 20;

    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_lateMs.append(double(std::max<qint64>(0, now - m_last - kPeriodMs * 1000000)) / 1e6);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<double> m_lateMs;
};

// User plus system seconds of every process that does the work, sampled together,
// and how long each waited for a core while ready to run.
struct CpuSample {
    QList<double> servers;
    QList<double> serversWaiting;
    double database = 0;
    double bench = 0;
    double benchWaiting = 0;
};

CpuSample sampleCpu(const QList<qint64> &servers, qint64 database)
{
    CpuSample sample;
    for (const qint64 pid : servers) {
        sample.servers.append(process_cpu::seconds(pid));
        sample.serversWaiting.append(process_cpu::waitingSeconds(pid));
    }
    sample.database = database ? process_cpu::treeSeconds(database) : 0;
    sample.bench = process_cpu::seconds(QCoreApplication::applicationPid());
    sample.benchWaiting = process_cpu::waitingSeconds(QCoreApplication::applicationPid());
    return sample;
}

// The 1, 5 and 15 minute load averages of the machine: other work on it slows the run.
QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

// The postmaster of the cluster at ORVENNA_TEST_POSTGRES, found by its port.
qint64 postgresServer()
{
    const QUrl url(qEnvironmentVariable("ORVENNA_TEST_POSTGRES"));
    return process_cpu::find(u"port=%1"_s.arg(url.port(5432)));
}

void printCpu(const CpuSample &before, const CpuSample &after, double wall)
{
    for (qsizetype i = 0; i < before.servers.size(); ++i) {
        const double used = after.servers.at(i) - before.servers.at(i);
        const double waited = after.serversWaiting.at(i) - before.serversWaiting.at(i);
        // Waiting is what the rest of the machine (this benchmark included) cost it.
        std::printf("server process %lld CPU: %.1f s in %.1f s = %.0f%% of one core; ready but waiting for a core "
                    "another %.1f s\n",
            static_cast<long long>(i + 1), used, wall, 100 * used / wall, waited);
    }
    if (after.database > 0)
        std::printf("PostgreSQL CPU: %.1f s = %.0f%% of one core\n", after.database - before.database,
            100 * (after.database - before.database) / wall);
    std::printf("this benchmark's process CPU: %.1f s = %.0f%% of one core; main thread ready but waiting for a "
                "core another %.1f s\n",
        after.bench - before.bench, 100 * (after.bench - before.bench) / wall, after.benchWaiting - before.benchWaiting);
}

void printLatencies(const char *what, const QList<double> &ms)
{
    if (ms.isEmpty()) {
        std::printf("%-46s none\n", what);
        return;
    }
    std::printf("%-46s p50 %7.2f ms, p95 %7.2f ms, p99 %7.2f ms (%lld)\n", what, percentile(ms, 0.50),
        percentile(ms, 0.95), percentile(ms, 0.99), static_cast<long long>(ms.size()));
}

// The latest of the boards' sightings after `at`, or none when a board never showed it;
// `each` hears every board's (by its place in `boards`).
template <typename Seen, typename Each>
std::optional<double> toEveryBoard(const std::list<BoardSightings> &boards, qint64 at, Seen seen, Each each)
{
    std::optional<double> latest = 0.0;
    qsizetype place = 0;
    for (const BoardSightings &board : boards) {
        const qsizetype here = place++;
        const std::optional<qint64> when = seen(board);
        if (!when) {
            latest.reset();
            continue;
        }
        // A board may read the change before the caller hears back.
        const double ms = double(std::max<qint64>(0, *when - at)) / 1e6;
        each(here, ms);
        if (latest)
            latest = std::max(*latest, ms);
    }
    return latest;
}

int publishedLists(const std::list<BoardSightings> &boards)
{
    return std::accumulate(
        boards.begin(), boards.end(), 0, [](int sum, const BoardSightings &b) { return sum + b.lists(); });
}

// Milliseconds from each call returning to its result on one board and on every board.
// With two server processes, a board's sightings also apart by whether it reads from
// the process the order was created on or hears of it from the other one.
struct Latencies {
    QList<double> orderToOne, orderToEvery, changeToOne, changeToEvery;
    QList<double> orderToOneSameServer, orderToOneOtherServer;
    int ordersMissed = 0, changesMissed = 0;
};

Latencies measure(const Evening &evening, const std::list<BoardSightings> &boards, const QList<int> &boardServers)
{
    Latencies out;
    for (const Evening::Created &created : evening.created) {
        const auto seen = [&](const BoardSightings &b) { return b.orderSeen(created.orderId); };
        const auto each = [&](qsizetype board, double ms) {
            out.orderToOne.append(ms);
            (boardServers.at(board) == created.server ? out.orderToOneSameServer : out.orderToOneOtherServer)
                .append(ms);
        };
        if (const auto latest = toEveryBoard(boards, created.at, seen, each))
            out.orderToEvery.append(*latest);
        else
            ++out.ordersMissed;
    }
    for (const Evening::Change &change : evening.changes) {
        const auto seen = [&](const BoardSightings &b) { return b.itemReached(change.itemId, change.status); };
        const auto each = [&](qsizetype, double ms) { out.changeToOne.append(ms); };
        if (const auto latest = toEveryBoard(boards, change.at, seen, each))
            out.changeToEvery.append(*latest);
        else
            ++out.changesMissed;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool postgres = app.arguments().contains(u"--postgres"_s) || qEnvironmentVariableIntValue("BENCH_POSTGRES");
    if (postgres && qEnvironmentVariableIsEmpty("ORVENNA_TEST_POSTGRES")) {
        std::fprintf(stderr, "--postgres needs a cluster: run under tests/postgres/with_postgres\n");
        return 1;
    }
    if (!postgres)
        qunsetenv("ORVENNA_TEST_POSTGRES");
    const int seconds = qEnvironmentVariableIsSet("BENCH_SECONDS") ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 60;

    ServerProcess first({u"--email-confirmation"_s, u"off"_s});
    if (!first.isRunning())
        return 1;
    std::unique_ptr<ServerProcess> second = postgres ? first.sibling() : nullptr;
    QList<const ServerProcess *> servers{&first};
    if (second) {
        if (!second->isRunning())
            return 1;
        servers.append(second.get());
    }
    StaffedRestaurant restaurant(first);
    const QString id = restaurant.restaurantId();
    const EveningMenu menu = seedEveningMenu(restaurant.owner(), id);

    // A machine of its own for each, on the server (of `servers`) its place falls to.
    std::list<SessionClone> clones;
    const auto serverAt = [&](int place) { return int(place % servers.size()); };
    const auto machine = [&](const QString &role, const QString &name, int server) -> SupabaseClient & {
        SupabaseClient &account = restaurant.join(role, name, u"windows"_s);
        return server == 0 ? account : clones.emplace_back(*servers.at(server), account).client();
    };

    Evening evening;
    evening.clock.start();
    std::list<BoardSightings> sightings;
    std::list<LiveBoard> boards;
    QList<int> boardServers;
    for (int i = 0; i < kBoards; ++i) {
        BoardSightings &seen = sightings.emplace_back(evening.clock);
        boardServers.append(serverAt(i));
        boards.emplace_back(machine(u"kitchen"_s, u"Cucina %1"_s.arg(i + 1), serverAt(i)), id,
            [&seen](const QList<Order> &orders) { seen.record(orders); });
    }
    std::list<DiningRoom> diningRooms;
    for (int i = 0; i < kDiningRooms; ++i) {
        SupabaseClient &client = machine(u"dining_room"_s, u"Sala %1"_s.arg(i + 1), serverAt(i));
        diningRooms.emplace_back(client, serverAt(i), menu, id, evening, 11 + i);
    }
    Kitchen kitchen(machine(u"kitchen"_s, u"Cucina chef"_s, serverAt(1)), id, evening, 7);
    Pass pass(machine(u"dining_room"_s, u"Passe"_s, serverAt(0)), id, evening, 5);
    RoundTrips roundTrips(restaurant.owner(), menu.tables.first().id, evening);

    for (LiveBoard &board : boards) {
        if (!board.waitLive(20000)) {
            std::fprintf(stderr, "a board's feed never went live\n");
            return 1;
        }
    }
    if (!kitchen.board().waitLive(20000))
        return 1;
    for (int i = 0; i < kAlreadyWaiting; ++i)
        awaited(diningRooms.front().send());
    const auto allShowing = [&] {
        return std::all_of(boards.begin(), boards.end(), [](LiveBoard &b) { return b.orders().size() >= kAlreadyWaiting; })
            && kitchen.board().orders().size() >= kAlreadyWaiting;
    };
    if (!waitUntil(allShowing, 30000)) {
        std::fprintf(stderr, "the boards never showed the orders already waiting\n");
        return 1;
    }

    QList<qint64> serverPids;
    for (const ServerProcess *server : servers)
        serverPids.append(process_cpu::find(server->dataDir(), QCoreApplication::applicationPid()));
    const qint64 database = postgres ? postgresServer() : 0;
    if (postgres && !database)
        std::fprintf(stderr, "PostgreSQL's server process was not found: its CPU is left out\n");
    const CpuSample before = sampleCpu(serverPids, database);
    const int listsBefore = publishedLists(sightings);
    const qint64 startedAt = evening.clock.nsecsElapsed();
    evening.endsAt = startedAt + qint64(seconds) * 1000000000;

    LoopLag loopLag;
    std::vector<QCoro::Task<>> actors;
    for (DiningRoom &room : diningRooms)
        actors.push_back(room.work());
    actors.push_back(kitchen.work());
    actors.push_back(pass.work());
    actors.push_back(roundTrips.work());
    const bool finished = waitUntil([&] {
        return kitchen.done() && pass.done() && roundTrips.done()
            && std::all_of(diningRooms.begin(), diningRooms.end(), [](const DiningRoom &r) { return r.done(); });
    }, (seconds + 60) * 1000);
    if (!finished) {
        std::fprintf(stderr, "the evening's machines never finished their last calls\n");
        return 1;
    }
    const CpuSample after = sampleCpu(serverPids, database);
    const int lists = publishedLists(sightings) - listsBefore;
    loopLag.stop();
    const double wall = double(evening.clock.nsecsElapsed() - startedAt) / 1e9;
    // The boards catch up with the last changes before anything is counted.
    waitUntil([] { return false; }, 3000);

    const Latencies latencies = measure(evening, sightings, boardServers);
    if (latencies.orderToEvery.isEmpty() || evening.activeSizes.isEmpty()) {
        std::fprintf(stderr, "no order reached every board\n");
        return 1;
    }

    QList<double> idle;
    for (int i = 0; i < 200; ++i)
        idle.append(awaited(roundTrips.once()));
    const double rtt = percentile(idle, 0.50);

    std::printf("busy evening on %s, %d s: %d boards, %d dining rooms, a cook, a waiter at the pass\n",
        postgres ? "PostgreSQL with two server processes" : "SQLite", seconds, kBoards, kDiningRooms);
    std::printf("orders created: %lld (%.2f/s); status changes by the cook: %lld (%.2f/s); calls refused: %d\n",
        static_cast<long long>(evening.created.size()), double(evening.created.size()) / wall,
        static_cast<long long>(evening.changes.size()), double(evening.changes.size()) / wall, evening.refused);
    const QList<int> &sizes = evening.activeSizes;
    std::printf("active orders on the cook's board: min %d, mean %.1f, max %d\n", *std::min_element(sizes.begin(), sizes.end()),
        double(std::accumulate(sizes.begin(), sizes.end(), 0)) / double(sizes.size()),
        *std::max_element(sizes.begin(), sizes.end()));
    printLatencies("create-order -> one board (each board's):", latencies.orderToOne);
    if (servers.size() > 1) {
        printLatencies("  on the dining room's own server process:", latencies.orderToOneSameServer);
        printLatencies("  on the other server process:", latencies.orderToOneOtherServer);
    }
    printLatencies("create-order -> every board (latest board):", latencies.orderToEvery);
    printLatencies("status change -> one board (each board's):", latencies.changeToOne);
    printLatencies("status change -> every board (latest board):", latencies.changeToEvery);
    std::printf("lists published by the boards: %d (%.1f/s a board)\n", lists, double(lists) / kBoards / wall);
    std::printf("never shown on some board: %d orders, %d status changes\n", latencies.ordersMissed,
        latencies.changesMissed);
    printCpu(before, after, wall);
    std::printf("this process's event loop late by: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n",
        percentile(loopLag.measured(), 0.50), percentile(loopLag.measured(), 0.95),
        percentile(loopLag.measured(), 0.99));
    std::printf("machine: %d cores, load average %s\n", QThread::idealThreadCount(), qPrintable(loadAverage()));
    std::printf("HTTP round trip of a one-row read: p50 %.2f ms idle after the evening, p50 %.2f ms during it\n", rtt,
        percentile(roundTrips.measuredUnderLoad(), 0.50));
    std::printf("busy evening p99 create->every board / HTTP round trip: %.1f x\n",
        percentile(latencies.orderToEvery, 0.99) / rtt);
    return 0;
}

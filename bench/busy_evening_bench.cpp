// A busy evening at one restaurant, with the application's own client code: three
// dining rooms send orders at a steady pace, a cook moves dishes along and sends
// orders out, a waiter at the pass delivers them, and ten kitchen boards on machines
// of their own follow activeOrdersProvider. Measured: from create-order returning to
// the order on every board's published list, from a cook's status change to every
// board, the server's CPU, and the same server's plain HTTP round trip.
//   --postgres (or BENCH_POSTGRES=1): two server processes on one PostgreSQL database,
//   the machines split between them; run under tests/postgres/with_postgres.
//   --restaurants N: N restaurants on the same server (1 by default). Among many, each is
//   a neighbourhood place: one dining room sending an order every 10 s, two boards, a cook
//   and a waiter at the pass, all on the owner's account, on machines of their own.
//   --restaurants search: 10, 20, ... restaurants, each step measured in turn, until p99
//   create -> every board of its restaurant reaches 100 ms; prints the largest N below it.
//   BENCH_SECONDS: how long the evening (each step of a search) lasts (60 s; 20 s a step).

#include "board_sightings.h"
#include "evening_menu.h"
#include "live_board.h"
#include "percentile.h"
#include "process_cpu.h"
#include "server_process.h"
#include "session_clone.h"
#include "staffed_restaurant.h"

#include "core/errors/app_exception.h"
#include "features/orders/domain/order_modification.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <numeric>
#include <optional>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kMaxCallsPerTurn = 8;
// Where a search over the number of restaurants stops: each registers from this one
// address, and registration allows a burst of 100 from one address.
constexpr int kSearchStep = 10;
constexpr int kSearchMost = 90;
constexpr double kSearchGoalMs = 100;

// How one restaurant of the evening is staffed and how busy it is.
struct Shape {
    int boards;
    int diningRooms;
    std::chrono::milliseconds orderPace; // per dining room
    std::chrono::milliseconds kitchenPace; // the cook's and the pass's
    // Orders already on the boards when the evening is measured, and what the cook keeps
    // waiting there by sending the oldest out.
    int alreadyWaiting;
    int waitingTarget;
    // Every machine with an account of its own; otherwise all on the owner's.
    bool accountPerMachine;
};

// One restaurant alone has the whole busy evening; among many, each is a neighbourhood
// place, and the cook and the pass keep the same pace relative to its orders.
Shape shapeFor(int restaurants)
{
    if (restaurants == 1)
        return {10, 3, 300ms, 200ms, 40, 45, true};
    return {2, 1, 10s, 5s, 10, 12, false};
}

// The clock of the whole run, when the evening ends, and the calls refused by what
// they were and why, so that a refusal by the server is told from the client's own.
struct Evening {
    QElapsedTimer clock;
    qint64 endsAt = 0;
    int refused = 0;
    QMap<QString, int> refusals;

    bool over() const { return clock.nsecsElapsed() >= endsAt; }

    void refuse(const QString &call, const QString &why)
    {
        ++refused;
        ++refusals[call + u": "_s + why];
    }
    void refuse(const QString &call, std::exception_ptr error) { refuse(call, AppException::from(error).toString()); }
};

// What happened at one restaurant, in nanoseconds of the evening's clock.
struct Tally {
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
    QList<Created> created; // create-order returned
    QList<Change> changes; // a cook's command returned
    QList<int> activeSizes;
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
        m_done = false;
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
    QCoro::Task<> counted(QString name, QCoro::Task<> call)
    {
        try {
            co_await std::move(call);
        } catch (...) {
            m_evening.refuse(name, std::current_exception());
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
        std::chrono::milliseconds pace, Evening &evening, Tally &tally, quint32 seed)
        : Shift(evening, pace, seed)
        , m_tally(tally)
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
            m_tally.created.append({reply.value(u"order_id"_s).toString(), m_evening.clock.nsecsElapsed(), m_server});
        } catch (...) {
            m_evening.refuse(u"create-order"_s, std::current_exception());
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

    Tally &m_tally;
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
// fired dishes is ready.
std::optional<Move> nextMove(const QList<Order> &orders, qsizetype start, const QSet<QString> &leaving)
{
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const Order &order = orders.at((start + i) % orders.size());
        if (order.status >= OrderStatus::outForDelivery || leaving.contains(order.id) || !order.tableNumber)
            continue;
        // A line of a later course waits for «marcia»: the kitchen does not make it yet,
        // and «in preparazione» leaves it as it is.
        for (const OrderItem &item : order.firedItems()) {
            if (item.status >= OrderItemStatus::ready)
                continue;
            if (order.status <= OrderStatus::accepted)
                return Move{
                    u"ordine %1 in preparazione"_s.arg(order.orderNumber), item.id, OrderItemStatus::inPreparation};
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
    Kitchen(SupabaseClient &client, const QString &restaurantId, const Shape &shape, Evening &evening, Tally &tally,
        quint32 seed)
        : Shift(evening, shape.kitchenPace, seed)
        , m_tally(tally)
        , m_waitingTarget(shape.waitingTarget)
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
        m_tally.activeSizes.append(int(orders.size()));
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
                m_tally.changes.append({move->itemId, move->status, m_evening.clock.nsecsElapsed()});
                co_return;
            }
            m_evening.refuse(u"kitchen command not carried out"_s,
                QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        } catch (...) {
            m_evening.refuse(u"kitchen command"_s, std::current_exception());
        }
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
        qsizetype excess = waiting.size() - m_waitingTarget;
        for (const Order &order : std::as_const(waiting)) {
            if (std::ssize(calls) == kMaxCallsPerTurn)
                break;
            if (excess > 0 || order.status == OrderStatus::ready) {
                m_sentOut.insert(order.id);
                calls.push_back(counted(u"mark outgoing"_s,
                    m_orders.markOutgoing(order.id, m_restaurantId, order.tableNumber.value_or(0))));
                --excess;
            }
        }
        return calls;
    }

    Tally &m_tally;
    int m_waitingTarget;
    LiveBoard m_board;
    OrdersRepository m_orders;
    QString m_restaurantId;
    QSet<QString> m_sentOut;
};

// A waiter at the pass, delivering what the kitchen sent out.
class Pass : public Shift {
public:
    Pass(SupabaseClient &client, const QString &restaurantId, std::chrono::milliseconds pace, Evening &evening,
        quint32 seed)
        : Shift(evening, pace, seed)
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
                    calls.push_back(counted(u"mark delivered"_s, m_orders.markDelivered(departure.id, m_restaurantId)));
                }
            }
        } catch (...) {
            m_evening.refuse(u"read departures"_s, std::current_exception());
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
        after.bench - before.bench, 100 * (after.bench - before.bench) / wall,
        after.benchWaiting - before.benchWaiting);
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
    // Each missed order or change: when it was made and how many of its boards showed it.
    QStringList missed;
};

// Adds one restaurant's calls, seen on its own boards, to `out`.
void measure(
    const Tally &tally, const std::list<BoardSightings> &boards, const QList<int> &boardServers, Latencies &out)
{
    for (const Tally::Created &created : tally.created) {
        const auto seen = [&](const BoardSightings &b) { return b.orderSeen(created.orderId); };
        const auto each = [&](qsizetype board, double ms) {
            out.orderToOne.append(ms);
            (boardServers.at(board) == created.server ? out.orderToOneSameServer : out.orderToOneOtherServer)
                .append(ms);
        };
        if (const auto latest = toEveryBoard(boards, created.at, seen, each)) {
            out.orderToEvery.append(*latest);
            continue;
        }
        ++out.ordersMissed;
        const auto showing = std::count_if(boards.begin(), boards.end(),
            [&](const BoardSightings &b) { return b.orderSeen(created.orderId).has_value(); });
        out.missed.append(u"order %1 created at %2 s, shown on %3 of %4 boards"_s.arg(created.orderId)
                              .arg(double(created.at) / 1e9, 0, 'f', 2)
                              .arg(showing)
                              .arg(boards.size()));
    }
    for (const Tally::Change &change : tally.changes) {
        const auto seen = [&](const BoardSightings &b) { return b.itemReached(change.itemId, change.status); };
        const auto each = [&](qsizetype, double ms) { out.changeToOne.append(ms); };
        if (const auto latest = toEveryBoard(boards, change.at, seen, each)) {
            out.changeToEvery.append(*latest);
            continue;
        }
        ++out.changesMissed;
        const auto showing = std::count_if(boards.begin(), boards.end(),
            [&](const BoardSightings &b) { return b.itemReached(change.itemId, change.status).has_value(); });
        out.missed.append(u"line %1 to status %2 at %3 s, shown on %4 of %5 boards"_s.arg(change.itemId)
                              .arg(int(change.status))
                              .arg(double(change.at) / 1e9, 0, 'f', 2)
                              .arg(showing)
                              .arg(boards.size()));
    }
}

// One restaurant of the evening with its machines, spread over the server processes
// from `firstServer` on.
class Site {
public:
    Site(const QList<const ServerProcess *> &servers, int firstServer, const Shape &shape, Evening &evening)
        : m_servers(servers)
        , m_firstServer(firstServer)
        , m_shape(shape)
        , m_restaurant(*servers.at(firstServer))
        , m_menu(seedEveningMenu(m_restaurant.owner(), m_restaurant.restaurantId()))
    {
        const QString id = m_restaurant.restaurantId();
        for (int i = 0; i < shape.boards; ++i) {
            BoardSightings &seen = m_sightings.emplace_back(evening.clock);
            m_boardServers.append(serverAt(i));
            m_boards.emplace_back(machine(u"kitchen"_s, u"Cucina %1"_s.arg(i + 1), i), id,
                [&seen](const QList<Order> &orders) { seen.record(orders); });
        }
        for (int i = 0; i < shape.diningRooms; ++i) {
            m_diningRooms.emplace_back(machine(u"dining_room"_s, u"Sala %1"_s.arg(i + 1), i), serverAt(i), m_menu, id,
                shape.orderPace, evening, m_tally, 11 + i);
        }
        m_kitchen.emplace(machine(u"kitchen"_s, u"Cucina chef"_s, 1), id, shape, evening, m_tally, 7);
        m_pass.emplace(machine(u"dining_room"_s, u"Passe"_s, 0), id, shape.kitchenPace, evening, 5);
    }

    SupabaseClient &owner() { return m_restaurant.owner(); }
    const EveningMenu &menu() const { return m_menu; }

    // Every feed live, then the orders already waiting sent and shown on every board.
    bool ready()
    {
        const auto live = [](LiveBoard &board) { return board.waitLive(20000); };
        for (LiveBoard &board : m_boards) {
            if (!live(board)) {
                std::fprintf(stderr, "a board's feed never went live: %s\n", qPrintable(board.state()));
                return false;
            }
        }
        if (!live(m_kitchen->board())) {
            std::fprintf(
                stderr, "the cook's board's feed never went live: %s\n", qPrintable(m_kitchen->board().state()));
            return false;
        }
        for (int i = 0; i < m_shape.alreadyWaiting; ++i)
            awaited(m_diningRooms.front().send());
        const auto showing = [this](LiveBoard &board) { return board.orders().size() >= m_shape.alreadyWaiting; };
        if (!waitUntil(
                [&] { return std::all_of(m_boards.begin(), m_boards.end(), showing) && showing(m_kitchen->board()); },
                30000)) {
            std::fprintf(stderr, "the boards never showed the orders already waiting\n");
            return false;
        }
        return true;
    }

    void start(std::vector<QCoro::Task<>> &actors)
    {
        m_tally = {};
        for (DiningRoom &room : m_diningRooms)
            actors.push_back(room.work());
        actors.push_back(m_kitchen->work());
        actors.push_back(m_pass->work());
    }

    bool done() const
    {
        return m_kitchen->done() && m_pass->done()
            && std::all_of(m_diningRooms.begin(), m_diningRooms.end(), [](const DiningRoom &r) { return r.done(); });
    }

    void measureInto(Latencies &out) const { measure(m_tally, m_sightings, m_boardServers, out); }
    const Tally &tally() const { return m_tally; }
    int lists() const { return publishedLists(m_sightings); }

private:
    int serverAt(int place) const { return int((m_firstServer + place) % m_servers.size()); }

    // A machine of its own for `role`, on the server its place falls to.
    SupabaseClient &machine(const QString &role, const QString &name, int place)
    {
        const int server = serverAt(place);
        if (!m_shape.accountPerMachine)
            return m_clones.emplace_back(*m_servers.at(server), m_restaurant.owner()).client();
        SupabaseClient &account = m_restaurant.join(role, name, u"windows"_s);
        return server == m_firstServer ? account : m_clones.emplace_back(*m_servers.at(server), account).client();
    }

    const QList<const ServerProcess *> &m_servers;
    int m_firstServer;
    Shape m_shape;
    StaffedRestaurant m_restaurant;
    EveningMenu m_menu;
    std::list<SessionClone> m_clones;
    Tally m_tally;
    std::list<BoardSightings> m_sightings;
    std::list<LiveBoard> m_boards;
    QList<int> m_boardServers;
    std::list<DiningRoom> m_diningRooms;
    std::optional<Kitchen> m_kitchen;
    std::optional<Pass> m_pass;
};

// Resident memory of a process in bytes, as /proc/<pid>/status tells it.
qint64 residentBytes(qint64 pid)
{
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Everything one run needs: the servers, the restaurants so far, the round trips beside.
struct Run {
    bool postgres = false;
    int seconds = 60;
    QList<const ServerProcess *> servers;
    QList<qint64> serverPids;
    qint64 database = 0;
    QList<qint64> restingRss; // each server's, before any restaurant
    Evening evening;
    std::list<Site> sites;
};

// Grows the run to `restaurants`, lets the evening run and prints what it measured;
// the p99 of create-order -> every board of its restaurant, or none when it failed.
std::optional<double> evening(Run &run, int restaurants)
{
    const Shape shape = shapeFor(restaurants);
    int pacedSeconds = 0;
    while (std::ssize(run.sites) < restaurants) {
        Site *added = nullptr;
        try {
            added = &run.sites.emplace_back(
                run.servers, int(run.sites.size()) % int(run.servers.size()), shape, run.evening);
        } catch (const std::exception &refused) {
            // Every owner signs in from this one address, whose sign-ins the server
            // limits (a burst, then one every 2 s): the next restaurant waits its turn.
            if (!QByteArray(refused.what()).contains("RATE_LIMITED") || pacedSeconds > 600)
                throw;
            waitUntil([] { return false; }, 2500);
            pacedSeconds += 3;
            continue;
        }
        Site &site = *added;
        if (!site.ready()) {
            std::fprintf(stderr, "restaurant %lld of %d was never ready\n", static_cast<long long>(run.sites.size()),
                restaurants);
            return std::nullopt;
        }
    }
    if (pacedSeconds > 0)
        std::fprintf(
            stderr, "restaurants set up at the pace of the address's sign-in limit: about %d s waited\n", pacedSeconds);
    Site &first = run.sites.front();
    RoundTrips roundTrips(first.owner(), first.menu().tables.first().id, run.evening);

    const CpuSample before = sampleCpu(run.serverPids, run.database);
    int listsBefore = 0;
    for (const Site &site : run.sites)
        listsBefore += site.lists();
    const qint64 startedAt = run.evening.clock.nsecsElapsed();
    run.evening.endsAt = startedAt + qint64(run.seconds) * 1000000000;
    run.evening.refused = 0;
    run.evening.refusals.clear();

    LoopLag loopLag;
    std::vector<QCoro::Task<>> actors;
    for (Site &site : run.sites)
        site.start(actors);
    actors.push_back(roundTrips.work());
    const bool finished = waitUntil(
        [&] {
            return roundTrips.done()
                && std::all_of(run.sites.begin(), run.sites.end(), [](const Site &site) { return site.done(); });
        },
        (run.seconds + 60) * 1000);
    if (!finished) {
        std::fprintf(stderr, "the evening's machines never finished their last calls\n");
        return std::nullopt;
    }
    const CpuSample after = sampleCpu(run.serverPids, run.database);
    QList<qint64> rss;
    for (const qint64 pid : std::as_const(run.serverPids))
        rss.append(residentBytes(pid));
    int lists = -listsBefore;
    for (const Site &site : run.sites)
        lists += site.lists();
    loopLag.stop();
    const double wall = double(run.evening.clock.nsecsElapsed() - startedAt) / 1e9;
    // The boards catch up with the last changes before anything is counted.
    waitUntil([] { return false; }, 3000);

    Latencies latencies;
    qsizetype created = 0, changes = 0;
    QList<int> sizes;
    for (const Site &site : run.sites) {
        site.measureInto(latencies);
        created += site.tally().created.size();
        changes += site.tally().changes.size();
        sizes += site.tally().activeSizes;
    }
    if (latencies.orderToEvery.isEmpty() || sizes.isEmpty()) {
        std::fprintf(stderr, "no order reached every board\n");
        return std::nullopt;
    }

    QList<double> idle;
    for (int i = 0; i < 200; ++i)
        idle.append(awaited(roundTrips.once()));
    const double rtt = percentile(idle, 0.50);

    const int boards = restaurants * shape.boards;
    std::printf("\nbusy evening on %s, %d s: %d restaurant%s, each with %d boards, %d dining room%s (an order every "
                "%.1f s each), a cook, a waiter at the pass\n",
        run.postgres ? "PostgreSQL with two server processes" : "SQLite", run.seconds, restaurants,
        restaurants == 1 ? "" : "s", shape.boards, shape.diningRooms, shape.diningRooms == 1 ? "" : "s",
        double(shape.orderPace.count()) / 1000.0);
    std::printf("orders created: %lld (%.2f/s); status changes by the cooks: %lld (%.2f/s); calls refused: %d\n",
        static_cast<long long>(created), double(created) / wall, static_cast<long long>(changes),
        double(changes) / wall, run.evening.refused);
    for (auto refusal = run.evening.refusals.cbegin(); refusal != run.evening.refusals.cend(); ++refusal)
        std::printf("  refused %d x %s\n", refusal.value(), qPrintable(refusal.key()));
    std::printf("active orders on a cook's board: min %d, mean %.1f, max %d\n",
        *std::min_element(sizes.begin(), sizes.end()),
        double(std::accumulate(sizes.begin(), sizes.end(), 0)) / double(sizes.size()),
        *std::max_element(sizes.begin(), sizes.end()));
    printLatencies("create-order -> one board (each board's):", latencies.orderToOne);
    if (run.servers.size() > 1) {
        printLatencies("  on the dining room's own server process:", latencies.orderToOneSameServer);
        printLatencies("  on the other server process:", latencies.orderToOneOtherServer);
    }
    printLatencies("create-order -> every board (latest board):", latencies.orderToEvery);
    printLatencies("status change -> one board (each board's):", latencies.changeToOne);
    printLatencies("status change -> every board (latest board):", latencies.changeToEvery);
    std::printf("lists published by the boards: %d (%.1f/s a board)\n", lists, double(lists) / boards / wall);
    std::printf(
        "never shown on some board: %d orders, %d status changes\n", latencies.ordersMissed, latencies.changesMissed);
    for (const QString &order : std::as_const(latencies.missed))
        std::printf("  %s (the evening ended at %.2f s)\n", qPrintable(order), double(run.evening.endsAt) / 1e9);
    printCpu(before, after, wall);
    qint64 grown = 0;
    for (qsizetype i = 0; i < rss.size(); ++i) {
        grown += rss.at(i) - run.restingRss.at(i);
        std::printf("server process %lld RSS: %.1f MiB (%.1f MiB at rest, before any restaurant)\n",
            static_cast<long long>(i + 1), mebibytes(rss.at(i)), mebibytes(run.restingRss.at(i)));
    }
    std::printf("server RSS grown per restaurant (all server processes): %.2f MiB\n", mebibytes(grown) / restaurants);
    std::printf("this process's event loop late by: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n",
        percentile(loopLag.measured(), 0.50), percentile(loopLag.measured(), 0.95),
        percentile(loopLag.measured(), 0.99));
    std::printf("machine: %d cores, load average %s\n", QThread::idealThreadCount(), qPrintable(loadAverage()));
    std::printf("HTTP round trip of a one-row read: p50 %.2f ms idle after the evening, p50 %.2f ms during it\n", rtt,
        percentile(roundTrips.measuredUnderLoad(), 0.50));
    const double p99 = percentile(latencies.orderToEvery, 0.99);
    std::printf("busy evening p99 create->every board / HTTP round trip: %.1f x\n", p99 / rtt);
    return p99;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    Run run;
    run.postgres = arguments.contains(u"--postgres"_s) || qEnvironmentVariableIntValue("BENCH_POSTGRES");
    if (run.postgres && qEnvironmentVariableIsEmpty("ORVENNA_TEST_POSTGRES")) {
        std::fprintf(stderr, "--postgres needs a cluster: run under tests/postgres/with_postgres\n");
        return 1;
    }
    if (!run.postgres)
        qunsetenv("ORVENNA_TEST_POSTGRES");
    const qsizetype restaurantsAt = arguments.indexOf(u"--restaurants"_s);
    const QString restaurants = restaurantsAt < 0 ? u"1"_s : arguments.value(restaurantsAt + 1);
    const bool search = restaurants == u"search";
    bool counted = false;
    const int fixed = restaurants.toInt(&counted);
    if (!search && (!counted || fixed < 1)) {
        std::fprintf(stderr, "--restaurants expects a number from 1 up, or \"search\"\n");
        return 1;
    }
    run.seconds = qEnvironmentVariableIsSet("BENCH_SECONDS") ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                                                             : (search ? 20 : 60);

    // Every restaurant's machines connect from this one loopback address, where a real
    // server sees each restaurant from an address of its own: the cap per address would
    // turn the evening's later restaurants away (503) and the machines' many connections
    // need more than the default total.
    ServerProcess first({u"--email-confirmation"_s, u"off"_s, u"--max-connections-per-address"_s, u"16000"_s,
        u"--max-connections"_s, u"16000"_s});
    if (!first.isRunning())
        return 1;
    std::unique_ptr<ServerProcess> second = run.postgres ? first.sibling() : nullptr;
    run.servers.append(&first);
    if (second) {
        if (!second->isRunning())
            return 1;
        run.servers.append(second.get());
    }
    for (const ServerProcess *server : std::as_const(run.servers)) {
        run.serverPids.append(process_cpu::find(server->dataDir(), QCoreApplication::applicationPid()));
        run.restingRss.append(residentBytes(run.serverPids.last()));
    }
    run.database = run.postgres ? postgresServer() : 0;
    if (run.postgres && !run.database)
        std::fprintf(stderr, "PostgreSQL's server process was not found: its CPU is left out\n");
    run.evening.clock.start();

    if (!search)
        return evening(run, fixed) ? 0 : 1;

    int largest = 0;
    for (int n = kSearchStep; n <= kSearchMost; n += kSearchStep) {
        const std::optional<double> p99 = evening(run, n);
        if (!p99)
            return 1;
        std::printf("%d restaurants: p99 create->every board %.1f ms\n", n, *p99);
        std::fflush(stdout);
        if (*p99 >= kSearchGoalMs)
            break;
        largest = n;
    }
    std::printf("\nlargest number of restaurants with p99 create->every board under %.0f ms on %s: %s%d (steps of "
                "%d, at most %d)\n",
        kSearchGoalMs, run.postgres ? "PostgreSQL with two server processes" : "SQLite",
        largest == kSearchMost ? "at least " : "", largest, kSearchStep, kSearchMost);
    return 0;
}

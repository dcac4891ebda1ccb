// What a stranger with a restaurant of their own can cost another restaurant on the same
// server: the victim's write (a table's capacity) and one-row read, p50 and max, first
// alone, then under each attack in turn, as ratios to the victim alone. The goal is at
// most 3x under every attack. Each attack runs in threads of its own, repeated for as
// long as the victim is measured (at least three seconds); the victim's refused requests are
// counted apart. An argument picks the attacks whose names contain it.

#include "percentile.h"
#include "realtime_fixture.h"
#include "rest_fixture.h"
#include "server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each measurement lasts at least this long, so every attack is well under way throughout.
constexpr int kRounds = 60;
constexpr qint64 kProbeMs = 3000;
const QByteArray kPassword = "Attacco-2026!";

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QHostAddress loopback(int last)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(last));
}

// Copies of an attack, each set up in a thread of its own (where its sockets live) and
// then repeated until the attackers are destroyed.
class Attackers {
public:
    using Round = std::function<void()>;

    Attackers(int copies, const std::function<Round(int copy)> &setUp)
    {
        for (int copy = 0; copy < copies; ++copy) {
            m_threads.emplace_back(QThread::create([this, setUp, copy] {
                const Round round = setUp(copy);
                ++m_ready;
                while (!m_stop) {
                    round();
                    ++m_rounds;
                }
            }));
            m_threads.back()->start();
        }
        while (m_ready < copies)
            QThread::msleep(20);
        m_rounds = 0;
    }
    ~Attackers()
    {
        m_stop = true;
        for (const auto &thread : m_threads)
            thread->wait();
    }
    int rounds() const { return m_rounds; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_ready{0};
    std::atomic<int> m_rounds{0};
    std::vector<std::unique_ptr<QThread>> m_threads;
};

struct Victim {
    const ServerProcess &server;
    QString table;
    QByteArray token;
};

struct Latencies {
    QList<double> writes, reads; // milliseconds
    int refused = 0;
};

Latencies probe(const Victim &victim)
{
    Latencies out;
    QElapsedTimer clock;
    QElapsedTimer probing;
    probing.start();
    for (int round = 0; round < kRounds || probing.elapsed() < kProbeMs; ++round) {
        clock.start();
        const TestReply write = sendRequest(victim.server, "PATCH", u"/rest/v1/tables?id=eq."_s + victim.table,
            json(QJsonObject{{u"capacity"_s, 2 + round % 6}}), victim.token);
        out.writes.append(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        const TestReply read = sendRequest(
            victim.server, "GET", u"/rest/v1/tables?select=id,capacity&id=eq."_s + victim.table, {}, victim.token);
        out.reads.append(double(clock.nsecsElapsed()) / 1e6);
        out.refused += int(write.status / 100 != 2) + int(read.status != 200);
    }
    return out;
}

QByteArray loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

void report(const char *attack, const Latencies &under, const Latencies &alone, int attackRounds)
{
    const auto max = [](const QList<double> &values) { return percentile(values, 1.0); };
    const auto p50 = [](const QList<double> &values) { return percentile(values, 0.5); };
    std::printf("%-44s write p50 %7.2f ms (%5.2fx) max %8.2f ms (%6.2fx) | read p50 %7.2f ms (%5.2fx) max %8.2f ms "
                "(%6.2fx) | refused %d | attack rounds %d\n",
        attack, p50(under.writes), p50(under.writes) / p50(alone.writes), max(under.writes),
        max(under.writes) / max(alone.writes), p50(under.reads), p50(under.reads) / p50(alone.reads), max(under.reads),
        max(under.reads) / max(alone.reads), under.refused, attackRounds);
    std::fflush(stdout);
}

// A thousand tables added to the attacker's restaurant in one write, then removed in one.
void bulkTables(const ServerProcess &server, const QString &restaurant, const QByteArray &token, int firstNumber)
{
    QJsonArray rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(QJsonObject{{u"restaurant_id"_s, restaurant}, {u"table_number"_s, firstNumber + i}});
    sendRequest(server, "POST", u"/rest/v1/tables"_s, json(rows), token);
    sendRequest(server, "DELETE",
        u"/rest/v1/tables?table_number=gte.%1&table_number=lt.%2"_s.arg(firstNumber).arg(firstNumber + 1000), {},
        token);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // One attack alone when named (a part of its name), for profiling it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&only](const char *attack) { return QString::fromUtf8(attack).contains(only); };
    ServerProcess server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    RestFixture rows(server);
    const SeededRestaurant victimRestaurant = rows.seedRestaurant(u"Da Pino"_s, u"pino@example.com"_s);
    const SeededRestaurant attacker = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const QString accomplice = rows.addUser(u"nino@example.com"_s);
    rows.addMember(attacker.restaurant, accomplice, u"admin"_s);
    const QByteArray attackerToken = rows.token(attacker.owner);
    const QByteArray accompliceToken = rows.token(accomplice);
    // 80 tables to embed in each other, and 25,000 dishes of 800-character descriptions to read.
    for (int number = 100; number < 180; ++number)
        rows.addTable(attacker.restaurant, number);
    rows.value(u"INSERT INTO menu_items (restaurant_id, category_id, name, description) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
               "SELECT ?, ?, 'Piatto ' || i, substr(hex(zeroblob(400)), 1, 800) FROM n"_s,
        {attacker.restaurant, attacker.category});
    const Victim victim{server, victimRestaurant.table1, rows.token(victimRestaurant.owner)};

    std::printf("load average before: %s\n", loadAverage().constData());
    probe(victim); // warms the server's statements and connections
    const Latencies alone = probe(victim);
    report("victim alone", alone, alone, 0);

    if (wanted("realtime filters")) {
        // Two accounts each hold every binding a user may, matching their own tables,
        // while each adds and removes a thousand tables in turn.
        Attackers attack(2, [&](int copy) -> Attackers::Round {
            const QByteArray token = copy == 0 ? attackerToken : accompliceToken;
            auto sockets = std::make_shared<std::vector<std::unique_ptr<RealtimeClient>>>(
                heavySubscriber(server, token, attacker.restaurant));
            return [&server, &attacker, token, sockets, copy] {
                bulkTables(server, attacker.restaurant, token, 10000 + copy * 5000);
                for (const auto &socket : *sockets) {
                    while (socket->next(0)) { }
                }
            };
        });
        const Latencies under = probe(victim);
        report("realtime filters: 256 bindings, 1,000 rows", under, alone, attack.rounds());
    }
    if (wanted("password checks")) {
        // Wrong sign-ins and anonymous registrations from twenty addresses.
        Attackers attack(4, [&](int copy) -> Attackers::Round {
            auto turn = std::make_shared<int>(0);
            return [&server, copy, turn] {
                const QHostAddress from = loopback(10 + copy * 5 + (*turn)++ % 5);
                sendRequestFrom(server, from, "POST", u"/auth/v1/token?grant_type=password"_s,
                    json(QJsonObject{{u"email"_s, u"gino@example.com"_s}, {u"password"_s, u"sbagliata"_s}}));
                sendRequestFrom(server, from, "POST", u"/functions/v1/register-restaurant"_s,
                    json(QJsonObject{{u"restaurant_name"_s, u"Da Gino"_s}, {u"owner_name"_s, u"Gino"_s},
                        {u"email"_s, uniqueEmail()}, {u"password"_s, QString::fromUtf8(kPassword)}}));
            };
        });
        const Latencies under = probe(victim);
        report("password checks: 20 addresses", under, alone, attack.rounds());
    }
    if (wanted("idle WebSockets")) {
        // Seven addresses each hold 120 realtime sockets that say nothing.
        Attackers attack(7, [&](int copy) -> Attackers::Round {
            auto sockets = std::make_shared<std::vector<std::unique_ptr<QTcpSocket>>>();
            for (int i = 0; i < 120; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->bind(loopback(40 + copy));
                socket->connectToHost(QHostAddress::LocalHost, server.port());
                if (!socket->waitForConnected(5000))
                    break;
                socket->write("GET /realtime/v1/websocket?apikey=" + server.publishableKey().toUtf8()
                    + "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
                socket->waitForBytesWritten(1000);
                sockets->push_back(std::move(socket));
            }
            return [sockets] { QThread::msleep(50); };
        });
        const Latencies under = probe(victim);
        report("idle WebSockets: 7 addresses x 120", under, alone, attack.rounds());
    }
    if (wanted("embed cycles")) {
        Attackers attack(4, [&](int) -> Attackers::Round {
            return [&server, attackerToken] {
                sendRequest(server, "GET",
                    u"/rest/v1/tables?select=*,restaurants(*,tables(*,restaurants(*,tables(*,restaurants(*)))))"_s, {},
                    attackerToken);
            };
        });
        const Latencies under = probe(victim);
        report("embed cycles over 80 tables", under, alone, attack.rounds());
    }
    if (wanted("large reads")) {
        Attackers attack(4, [&](int) -> Attackers::Round {
            return
                [&server, attackerToken] { sendRequest(server, "GET", u"/rest/v1/menu_items"_s, {}, attackerToken); };
        });
        const Latencies under = probe(victim);
        report("large reads: 4 x 25,000 dishes (~25 MB)", under, alone, attack.rounds());
    }
    if (wanted("bulk writes")) {
        // Two writers of a thousand tables at a time, one of 200-line orders.
        Attackers attack(3, [&](int copy) -> Attackers::Round {
            if (copy < 2)
                return [&server, &attacker, attackerToken, copy] {
                    bulkTables(server, attacker.restaurant, attackerToken, 20000 + copy * 5000);
                };
            QJsonArray lines;
            for (int i = 0; i < 200; ++i)
                lines.append(QJsonObject{{u"menu_item_id"_s, attacker.item}, {u"quantity"_s, 1}});
            return [&server, &attacker, attackerToken, lines] {
                sendRequest(server, "POST", u"/functions/v1/create-order"_s,
                    json(QJsonObject{{u"restaurant_id"_s, attacker.restaurant}, {u"table_id"_s, attacker.table1},
                        {u"covers"_s, 2}, {u"items"_s, lines}, {u"idempotency_key"_s, newId()}}),
                    attackerToken);
            };
        });
        const Latencies under = probe(victim);
        report("bulk writes: 1,000 rows and 200-line orders", under, alone, attack.rounds());
    }
    if (wanted("anonymous")) {
        // Anonymous joins as large as a message may be, on a new connection once refused.
        Attackers attack(4, [&](int) -> Attackers::Round {
            QJsonArray sixteen;
            for (int i = 0; i < 16; ++i) {
                QStringList ids;
                for (int id = 0; id < 100; ++id)
                    ids.append(newId());
                sixteen.append(QJsonObject{{u"event"_s, u"*"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, u"orders"_s},
                    {u"filter"_s, u"restaurant_id=in.("_s + ids.join(u',') + u')'}});
            }
            return [&server, sixteen] {
                RealtimeClient client(server, u"2.0.0"_s, server.publishableKey());
                if (!client.open())
                    return;
                for (int join = 0; join < 64; ++join) {
                    const std::optional<PhoenixFrame> reply
                        = client.join(u"x"_s, sixteen, server.publishableKey(), QString::number(join + 1));
                    if (!reply || reply->payload.value(u"status"_s).toString() != u"ok"_s)
                        break;
                    client.next(); // subscribed
                }
            };
        });
        const Latencies under = probe(victim);
        report("anonymous 96 KB joins", under, alone, attack.rounds());
    }
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}

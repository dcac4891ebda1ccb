// What an outsider's subscriptions cost everyone else: the time from a write to its
// change reaching a member of the restaurant, first alone, then while an account that
// works nowhere holds as many channels and bindings as the server lets one user hold,
// all matching the restaurant's changes. The ratio should stay near 1.

#include "percentile.h"
#include "realtime_fixture.h"
#include "rest_fixture.h"
#include "server_process.h"

#include "realtime/realtime_socket.h"
#include "realtime/realtime_users.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <list>

using namespace Qt::StringLiterals;
using orvenna::server::RealtimeSocket;
using orvenna::server::RealtimeUsers;

namespace {

constexpr int kRounds = 200;


QJsonArray departuresOf(const QString &restaurant, int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        out.append(QJsonObject{{u"event"_s, u"*"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, u"kitchen_departures"_s},
            {u"filter"_s, u"restaurant_id=eq."_s + restaurant}});
    }
    return out;
}

// Milliseconds from each write to the member hearing of it; empty when a change never came.
QList<double> writeToChange(const ServerProcess &server, RealtimeClient &member, const SeededRestaurant &restaurant,
    const QByteArray &ownerToken)
{
    QList<double> latencies;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        clock.start();
        sendRequest(server, "PATCH", u"/rest/v1/kitchen_departures?id=eq."_s + restaurant.departure,
            QJsonDocument(QJsonObject{{u"problem_note"_s, u"giro %1"_s.arg(round)}}).toJson(QJsonDocument::Compact),
            ownerToken);
        const std::optional<PhoenixFrame> change = member.next(10000);
        if (!change || change->event != u"postgres_changes"_s)
            return {};
        latencies.append(double(clock.nsecsElapsed()) / 1e6);
    }
    return latencies;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerProcess server;
    if (!server.isRunning())
        return 1;
    RestFixture rows(server);
    const SeededRestaurant restaurant = rows.seedRestaurant(u"Da Gino"_s, u"gino@example.com"_s);
    const QByteArray ownerToken = rows.token(restaurant.owner);
    const QString outsiderToken = QString::fromUtf8(rows.token(rows.addUser(u"nessuno@example.com"_s)));

    RealtimeClient member(server, u"2.0.0"_s, server.publishableKey());
    if (!member.open()
        || !member.join(u"departures"_s, departuresOf(restaurant.restaurant, 1), QString::fromUtf8(ownerToken))
        || member.next()->event != u"system"_s)
        return 1;
    const QList<double> alone = writeToChange(server, member, restaurant, ownerToken);

    std::list<RealtimeClient> outsider;
    for (int socket = 0; socket < RealtimeUsers::maxSocketsPerUser; ++socket) {
        RealtimeClient &client = outsider.emplace_back(server, u"2.0.0"_s, server.publishableKey());
        if (!client.open())
            return 1;
        for (int channel = 0; channel < RealtimeSocket::maxChannels; ++channel) {
            const std::optional<PhoenixFrame> reply = client.join(u"watch%1"_s.arg(channel),
                departuresOf(restaurant.restaurant, RealtimeSocket::maxBindingsPerChannel), outsiderToken);
            if (!reply || reply->payload.value(u"status"_s).toString() != u"ok"_s)
                return 1;
            client.next(); // subscribed
        }
    }
    const QList<double> watched = writeToChange(server, member, restaurant, ownerToken);
    if (alone.isEmpty() || watched.isEmpty())
        return 1;

    const double p50 = percentile(alone, 0.50), p95 = percentile(alone, 0.95);
    const double w50 = percentile(watched, 0.50), w95 = percentile(watched, 0.95);
    std::printf(
        "write -> member's change, alone (%d writes):             p50 %.2f ms, p95 %.2f ms\n", kRounds, p50, p95);
    std::printf("the same beside an outsider's %d channels x %d bindings: p50 %.2f ms, p95 %.2f ms\n",
        RealtimeUsers::maxSocketsPerUser * RealtimeSocket::maxChannels, RealtimeSocket::maxBindingsPerChannel, w50,
        w95);
    std::printf("ratio: %.2fx at p50, %.2fx at p95\n", w50 / p50, w95 / p95);
    return 0;
}

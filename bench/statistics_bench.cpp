// A week of a busy restaurant in numbers: the owner's "restaurant-statistics" call,
// counted in the database, beside downloading the same week's orders with their lines and
// departures through the data API, as a page counting them itself would have to; on the
// engine the server is started with (ORVENNA_TEST_POSTGRES for PostgreSQL).

#include "rest_fixture.h"
#include "server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDays = 7;
constexpr int kOrdersPerDay = 300;
constexpr int kRuns = 15;
const QDateTime kMonday = QDateTime::fromString(u"2026-12-06T23:00:00.000Z"_s, Qt::ISODateWithMs);

QString stored(const QDateTime &time)
{
    return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds to the whole answer, and its size; a failed answer stops the benchmark.
std::pair<double, qsizetype> timed(const ServerProcess &server, const QByteArray &method, const QString &path,
    const QByteArray &body, const QByteArray &token)
{
    QElapsedTimer clock;
    clock.start();
    const TestReply reply = sendRequest(server, method, path, body, token);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (reply.status != 200) {
        std::fprintf(
            stderr, "%s %s: %d %s\n", method.constData(), qPrintable(path), reply.status, reply.body.constData());
        std::exit(1);
    }
    return {ms, reply.body.size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ServerProcess server;
    if (!server.isRunning())
        return 1;
    RestFixture fixture(server);
    const QString restaurant = fixture.addRestaurant(u"Trattoria"_s);
    const QString owner = fixture.addUser(u"proprietario@example.it"_s);
    fixture.addMember(restaurant, owner, u"owner"_s);
    const QString table = fixture.addTable(restaurant, 1);
    const QStringList dishes{u"Carbonara"_s, u"Amatriciana"_s, u"Gricia"_s, u"Supplì"_s, u"Tiramisù"_s};
    int number = 0;
    for (int day = 0; day < kDays; ++day) {
        for (int n = 0; n < kOrdersPerDay; ++n) {
            const QDateTime ordered = kMonday.addSecs(day * 86400 + 12 * 3600 + n * 40);
            const QString order = fixture.insert(u"orders"_s,
                {{u"restaurant_id"_s, restaurant}, {u"table_id"_s, table}, {u"order_number"_s, ++number},
                    {u"status"_s, u"DELIVERED"_s}, {u"covers"_s, 2}, {u"created_at"_s, stored(ordered)}});
            for (int line = 0; line < 3; ++line) {
                fixture.insert(u"order_items"_s,
                    {{u"order_id"_s, order}, {u"restaurant_id"_s, restaurant},
                        {u"item_name_snapshot"_s, dishes.at((n + line) % dishes.size())}, {u"quantity"_s, 1 + line},
                        {u"status"_s, u"DELIVERED"_s}, {u"fired_at"_s, stored(ordered)}});
            }
            fixture.insert(u"kitchen_departures"_s,
                {{u"restaurant_id"_s, restaurant}, {u"order_id"_s, order}, {u"table_id"_s, table},
                    {u"created_at"_s, stored(ordered.addSecs(600 + n % 7 * 60))},
                    {u"delivered_at"_s, stored(ordered.addSecs(700 + n % 7 * 60))}});
        }
    }
    const QByteArray token = fixture.token(owner);
    const QByteArray body = QJsonDocument(QJsonObject{{u"restaurant_id"_s, restaurant}, {u"from"_s, stored(kMonday)},
                                              {u"to"_s, stored(kMonday.addDays(kDays))}})
                                .toJson(QJsonDocument::Compact);
    QUrlQuery download;
    download.addQueryItem(u"select"_s, u"*,order_items(*),kitchen_departures(*)"_s);
    download.addQueryItem(u"restaurant_id"_s, u"eq."_s + restaurant);
    download.addQueryItem(
        u"and"_s, u"(created_at.gte.%1,created_at.lt.%2)"_s.arg(stored(kMonday), stored(kMonday.addDays(kDays))));
    const QString downloadPath = u"/rest/v1/orders?"_s + download.toString(QUrl::FullyEncoded);

    QList<double> counted, downloaded;
    qsizetype countedBytes = 0, downloadedBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto [countMs, countSize] = timed(server, "POST", u"/functions/v1/restaurant-statistics"_s, body, token);
        const auto [downloadMs, downloadSize] = timed(server, "GET", downloadPath, {}, token);
        counted.append(countMs);
        downloaded.append(downloadMs);
        countedBytes = countSize;
        downloadedBytes = downloadSize;
    }
    std::printf("a week of %d orders in numbers (%s, medians of %d): counted by the server %.1f ms (%lld bytes), "
                "downloaded %.1f ms (%lld bytes): %.2fx\n",
        kDays * kOrdersPerDay, server.databaseUrl().isEmpty() ? "SQLite" : "PostgreSQL", kRuns, median(counted),
        static_cast<long long>(countedBytes), median(downloaded), static_cast<long long>(downloadedBytes),
        median(counted) / median(downloaded));
    return 0;
}

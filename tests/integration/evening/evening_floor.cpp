#include "evening_floor.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Password123!"_s;
// Longer than a stalled server keeps a call waiting in the tests, shorter than the
// program's own 30 s, so that a stall costs the evening seconds rather than minutes.
constexpr int kCallTimeoutMs = 4000;

} // namespace

EveningFloor::EveningFloor(int tokenSeconds)
    : m_tokenSeconds(tokenSeconds)
{
    m_clock.start();
}

bool EveningFloor::open(QString *problem)
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s, u"--jwt-expiry"_s,
        QString::number(m_tokenSeconds), u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())});
    if (!m_server->isRunning()) {
        *problem = u"the server did not start"_s;
        return false;
    }
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    std::tie(m_table, m_dish) = m_restaurant->addTableAndDish(5);
    const QString cook = m_restaurant->join(u"kitchen"_s, u"Cucina"_s, u"linux"_s).currentUser()->email;
    m_proxy = std::make_unique<FaultProxy>(m_server->port());

    if (!m_kitchen.start(u"kitchen"_s, stationEnvironment(u"kitchen"_s, cook))
        || !m_dining.start(u"dining"_s, stationEnvironment(u"dining"_s, m_restaurant->ownerEmail()))) {
        *problem = u"a station did not start"_s;
        return false;
    }
    for (StationProcess *station : {&m_kitchen, &m_dining}) {
        if (!station->waitFor([](const QString &line) { return line == u"ready"; }, 60000)) {
            *problem = QString::fromUtf8(station->errors());
            return false;
        }
    }
    return true;
}

QProcessEnvironment EveningFloor::stationEnvironment(const QString &folder, const QString &email) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"ORVENNA_STATION_URL"_s, m_proxy->baseUrl());
    environment.insert(u"ORVENNA_STATION_KEY"_s, m_server->publishableKey());
    environment.insert(u"ORVENNA_STATION_EMAIL"_s, email);
    environment.insert(u"ORVENNA_STATION_PASSWORD"_s, kPassword);
    environment.insert(u"ORVENNA_STATION_DATA"_s, m_folders.filePath(folder));
    environment.insert(u"ORVENNA_STATION_TIMEOUT_MS"_s, QString::number(kCallTimeoutMs));
    environment.insert(u"ORVENNA_STATION_TABLE"_s, m_table);
    environment.insert(u"ORVENNA_STATION_TABLE_NUMBER"_s, u"5"_s);
    environment.insert(u"ORVENNA_STATION_DISH"_s, QString::fromUtf8(QJsonDocument(m_dish).toJson(QJsonDocument::Compact)));
    return environment;
}

std::optional<StationProcess::Line> EveningFloor::order(const QString &note)
{
    const qsizetype from = m_dining.lines().size();
    m_dining.send(u"order "_s + note);
    return m_dining.waitFor([&](const QString &line) { return line.section(u' ', 1, 1) == note; }, 30000, from);
}

std::optional<qint64> EveningFloor::seenAt(const QString &note, int timeoutMs)
{
    const std::optional<StationProcess::Line> seen
        = m_kitchen.waitFor([&](const QString &line) { return line == u"seen "_s + note; }, timeoutMs);
    return seen ? std::optional(seen->atMs) : std::nullopt;
}

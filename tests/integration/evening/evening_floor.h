#pragma once

#include "fault_proxy.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "station_process.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A restaurant's evening on real programs: orvenna-server started with a short access
// token lifetime on a fixed port, a fault proxy in front of it, and two machines that
// reach the server only through the proxy: the kitchen's board (a cook) and the dining
// room (the owner taking orders), each a process of its own.
class EveningFloor {
public:
    explicit EveningFloor(int tokenSeconds);

    // Starts everything and waits until both machines are signed in and open; false,
    // with the reason in `problem`, when something did not come up.
    bool open(QString *problem);

    ServerProcess &server() { return *m_server; }
    FaultProxy &proxy() { return *m_proxy; }
    StationProcess &kitchen() { return m_kitchen; }
    StationProcess &dining() { return m_dining; }
    StaffedRestaurant &restaurant() { return *m_restaurant; }
    qint64 now() const { return m_clock.elapsed(); }

    // The dining room sends an order carrying `note`: its outcome ("sent NOTE", "queued
    // NOTE" or "refused NOTE CODE"), none when the dining room did not answer.
    std::optional<StationProcess::Line> order(const QString &note);
    // When the board first showed the order carrying `note`, none within the time.
    std::optional<qint64> seenAt(const QString &note, int timeoutMs);

private:
    QProcessEnvironment stationEnvironment(const QString &folder, const QString &email) const;

    int m_tokenSeconds;
    QElapsedTimer m_clock;
    QTemporaryDir m_folders;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<FaultProxy> m_proxy;
    StationProcess m_kitchen{QStringLiteral("kitchen"), m_clock};
    StationProcess m_dining{QStringLiteral("dining room"), m_clock};
    QString m_table;
    QJsonObject m_dish;
};

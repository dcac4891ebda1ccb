#pragma once

#include <QJsonObject>
#include <QString>

namespace orvenna {

// The restaurant's one print station ("print_stations", one row per restaurant): the
// machine that prints the kitchen tickets, and the printer it prints on.
struct PrintStationRecord {
    QString restaurantId;
    // The id the station keeps in its own local database, not a user or a device row:
    // two programs signed in as the same person on two machines stay two stations.
    QString machineId;
    QString printerAddress;

    static PrintStationRecord fromMap(const QJsonObject &row);
};

} // namespace orvenna

#pragma once

#include <QJsonObject>
#include <QString>

namespace orvenna {

// One row of "restaurants". Optional fields of the wrong type read as their
// defaults (logged): every page reads the restaurant at open.
struct Restaurant {
    QString id;
    QString name;
    QString joinCode;
    QString timezone = QStringLiteral("Europe/Rome");
    QJsonObject settings;

    // Waiting-time thresholds of kitchen departures, in whole minutes, from
    // settings.outgoing_thresholds; 3 and 6 when not set, or when set to something
    // that is not a number (logged).
    int warningMinutes() const;
    int dangerMinutes() const;

    static Restaurant fromMap(const QJsonObject &row);
};

} // namespace orvenna

#pragma once

#include <QJsonObject>
#include <QString>

namespace orvenna {

// One row of "restaurants".
struct Restaurant {
    QString id;
    QString name;
    QString joinCode;
    QString timezone = QStringLiteral("Europe/Rome");
    QJsonObject settings;

    // Waiting-time thresholds of kitchen departures, in whole minutes, from
    // settings.outgoing_thresholds; 3 and 6 when not set. A threshold that is
    // set but is not a number throws RecordFormatError.
    int warningMinutes() const;
    int dangerMinutes() const;

    static Restaurant fromMap(const QJsonObject &row);
};

} // namespace orvenna

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace orvenna {

// One stretch of a ticket's life measured over a period: how many tickets it was
// measured on, and the median and 90th percentile in seconds (by nearest rank).
struct TicketTime {
    int count = 0;
    int medianSeconds = 0;
    int p90Seconds = 0;

    static TicketTime fromMap(const QJsonObject &row);
};

struct DishSales {
    QString name;
    int quantity = 0;
};

// A dish's time in the kitchen, from its «marcia» to the pass.
struct DishTime {
    QString name;
    TicketTime time;
};

// A day or a week of service as the server counted it, cancelled orders left out.
struct ServiceStatistics {
    static constexpr int hoursInDay = 24;

    int orders = 0;
    int covers = 0;
    TicketTime toOutgoing; // order → first dish at the pass
    TicketTime toDelivered; // at the pass → at the table, per departure
    TicketTime toTable; // order → last departure handed over, orders served in full
    // Orders by the hour of the day they came in, from midnight: always 24 values.
    QList<int> ordersPerHour;
    QList<DishSales> topDishes; // most sold first
    QList<DishTime> slowestDishes; // slowest median first

    static ServiceStatistics fromMap(const QJsonObject &row);
};

} // namespace orvenna

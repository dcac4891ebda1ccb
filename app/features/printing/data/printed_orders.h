#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppDatabase;

// The print station's own record, in the local database, of the orders it has done
// with: printed, or already on the board when it became the station. An order in it is
// never printed again by itself, across restarts and lost connections; only «Ristampa»
// prints it again. Also the id this machine goes by as a print station.
class PrintedOrders {
public:
    explicit PrintedOrders(std::shared_ptr<AppDatabase> database);

    // Which of these orders are in the record.
    QCoro::Task<QSet<QString>> recordedAmong(QString restaurantId, QList<QString> orderIds);
    // Puts the orders in the record; those already there stay as they were.
    QCoro::Task<> record(QString restaurantId, QList<QString> orderIds);
    // A random id made on the first call and kept in the file from then on.
    QCoro::Task<QString> machineId();

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace orvenna

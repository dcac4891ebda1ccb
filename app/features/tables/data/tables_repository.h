#pragma once

#include "features/tables/domain/restaurant_table.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvenna {

class SupabaseClient;

// Reads, creates and changes the restaurant's tables. Each failure leaves as an AppException.
class TablesRepository {
public:
    explicit TablesRepository(SupabaseClient &client);

    // In number order, 1 first, as the room is walked.
    QCoro::Task<QList<RestaurantTable>> fetchTables(QString restaurantId);
    QCoro::Task<RestaurantTable> createTable(QString restaurantId, int number, int capacity);
    // Writes only the values given; the others stay as stored.
    QCoro::Task<> updateTable(
        QString tableId, std::optional<int> number, std::optional<int> capacity, std::optional<bool> active);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna

#pragma once

#include "features/statistics/domain/service_statistics.h"
#include "features/statistics/domain/statistics_period.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// The figures of a period, counted by the backend's "restaurant-statistics" for the
// restaurant's owner. Each failure leaves as an AppException.
class StatisticsRepository {
public:
    explicit StatisticsRepository(SupabaseClient &client);

    QCoro::Task<ServiceStatistics> fetch(QString restaurantId, StatisticsPeriod period);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna

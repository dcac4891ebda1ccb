#include "features/statistics/data/statistics_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

StatisticsRepository::StatisticsRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<ServiceStatistics> StatisticsRepository::fetch(QString restaurantId, StatisticsPeriod period)
{
    ORVENNA_AS_APP_EXCEPTION({
        // The bounds travel as instants: the server counts hours from the first one, our midnight.
        const QJsonObject body{{u"restaurant_id"_s, restaurantId},
            {u"from"_s, period.from().toUTC().toString(Qt::ISODateWithMs)},
            {u"to"_s, period.to().toUTC().toString(Qt::ISODateWithMs)}};
        const FunctionReply reply = co_await m_client.invoke(u"restaurant-statistics"_s, body);
        if (reply.status != 200)
            throw AppException::fromData(reply.body, reply.status);
        co_return ServiceStatistics::fromMap(reply.body.toObject());
    })
}

} // namespace orvenna

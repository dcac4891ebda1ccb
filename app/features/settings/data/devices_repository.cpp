#include "features/settings/data/devices_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/json/records_of.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

DevicesRepository::DevicesRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<DeviceRecord>> DevicesRepository::fetch(QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery query
        = RestQuery(u"devices"_s).eq(u"restaurant_id"_s, restaurantId).order(u"last_seen_at"_s, false);
    co_return recordsOf<DeviceRecord>(co_await m_client.select(query));
})}

QCoro::Task<> DevicesRepository::revoke(QString deviceId)
{
    ORVENNA_AS_APP_EXCEPTION({
        const RestQuery device = RestQuery(u"devices"_s).eq(u"id"_s, deviceId);
        // "2025-01-31T18:04:05.123Z"
        const QJsonObject change{{u"revoked_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        co_await m_client.update(device, change);
    })
}

} // namespace orvenna

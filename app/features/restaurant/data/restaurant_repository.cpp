#include "features/restaurant/data/restaurant_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

RestaurantRepository::RestaurantRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<> RestaurantRepository::updateName(QString restaurantId, QString name){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery restaurant = RestQuery(u"restaurants"_s).eq(u"id"_s, restaurantId);
    const QJsonObject change{{u"name"_s, name.trimmed()}};
    co_await m_client.update(restaurant, change);
})}

QCoro::Task<> RestaurantRepository::updateSettings(QString restaurantId, QJsonObject settings)
{
    ORVENNA_AS_APP_EXCEPTION({
        const RestQuery restaurant = RestQuery(u"restaurants"_s).eq(u"id"_s, restaurantId);
        const QJsonObject change{{u"settings"_s, settings}};
        co_await m_client.update(restaurant, change);
    })
}

} // namespace orvenna

#include "features/restaurant/data/restaurant_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

RestaurantRepository::RestaurantRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<std::optional<RestaurantSession>> RestaurantRepository::fetchSession(QString userId)
{
    ORVENNA_AS_APP_EXCEPTION({
        const RestQuery membership = RestQuery(u"restaurant_members"_s, u"*, restaurants(*)"_s)
                                         .eq(u"user_id"_s, userId)
                                         .eq(u"status"_s, u"active"_s)
                                         .order(u"created_at"_s, true)
                                         .limit(1);
        const std::optional<QJsonObject> row = co_await m_client.selectMaybeSingle(membership);
        if (!row)
            co_return std::nullopt;
        co_return RestaurantSession::fromMap(*row);
    })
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

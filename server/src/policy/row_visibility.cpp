#include "policy/row_visibility.h"

#include "policy/memberships.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

bool mayReadRow(ServerContext &context, const Caller &caller, const QString &table, const QJsonObject &record)
{
    if (!caller.signedIn())
        return false;
    const QString restaurantId =
        table == u"restaurants" ? record.value(u"id"_s).toString() : record.value(u"restaurant_id"_s).toString();
    if (restaurantId.isEmpty())
        return false;
    for (const Membership &membership : activeMemberships(context.db, caller.userId)) {
        if (membership.restaurantId == restaurantId)
            return true;
    }
    return false;
}

} // namespace orvenna::server

#include "functions/function_failure.h"
#include "functions/functions.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Everything of a restaurant, children before parents, so no restricting key stands in
// the way; the rest goes with the restaurant row by cascade.
void deleteRestaurant(Database &db, const QString &restaurantId)
{
    static const QStringList tables
        = {u"order_events"_s, u"kitchen_departures"_s, u"order_item_modifications"_s, u"order_items"_s, u"orders"_s,
            u"voice_transcriptions"_s, u"idempotency_records"_s, u"menu_items"_s, u"restaurants"_s};
    for (const QString &table : tables) {
        const QString column = table == u"restaurants" ? u"id"_s : u"restaurant_id"_s;
        db.exec(u"DELETE FROM \"%1\" WHERE \"%2\" = ?"_s.arg(table, column), {restaurantId});
    }
}

} // namespace

// Closes the caller's account. An owner who still has staff must revoke them first;
// an owner alone takes the restaurant with them.
FunctionReply deleteAccount(FunctionCall &call)
{
    Database &db = call.rows.db();
    const QList<Membership> memberships = activeMemberships(db, call.caller.userId);
    QStringList ownedRestaurants;
    for (const Membership &membership : memberships) {
        if (membership.role != u"owner")
            continue;
        const SqlResult others = db.exec(
            u"SELECT COUNT(*) FROM restaurant_members WHERE restaurant_id = ? AND status = 'active' AND user_id <> ?"_s,
            {membership.restaurantId, call.caller.userId});
        if (others.scalar().toInt() > 0)
            throw FunctionFailure(409, u"OWNER_HAS_MEMBERS"_s,
                u"Ci sono ancora dipendenti attivi: revoca il loro accesso prima di eliminare l'account."_s);
        ownedRestaurants.append(membership.restaurantId);
    }
    for (const QString &restaurantId : ownedRestaurants)
        deleteRestaurant(db, restaurantId);
    // Sessions, refresh tokens, profile, memberships and devices go with the user.
    call.rows.remove(u"users"_s, call.caller.userId);
    call.context.sessions.forgetUser(call.caller.userId);
    return {200, {{u"deleted"_s, true}}};
}

} // namespace orvenna::server

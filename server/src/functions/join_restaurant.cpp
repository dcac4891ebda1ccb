#include "functions/account_errors.h"
#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/memberships_setup.h"

#include "auth/auth_errors.h"
#include "auth/password_hash.h"
#include "auth/user_accounts.h"
#include "http/http_server.h"
#include "store/stored_values.h"

#include <QJsonArray>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failInvitation()
{
    throw FunctionFailure(403, u"INVITATION_INVALID"_s, u"Invito non valido o scaduto."_s);
}

// The caller, or the account the body names: created when new, else its password must
// match and it must work nowhere yet. A wrong password and an account that cannot join
// get one answer, and both count as failed sign-ins, so this function tells nothing
// about a password that the sign-in limits would not let anyone learn. The password was
// checked, or hashed for the new account, before the transaction (prepareJoining).
QString joiningUser(FunctionCall &call)
{
    if (call.caller.signedIn())
        return call.caller.userId;
    const QString email = normalizeEmail(call.text("email"));
    const QString place = clientPlace(call.request.peer);
    Database &db = call.rows.db();
    if (const std::optional<UserRecord> existing = findUserByEmail(db, email)) {
        // Checked against this very hash, or the account changed meanwhile.
        const bool passwordMatches
            = call.password.matches && !call.password.checked.isEmpty() && existing->passwordHash == call.password.checked;
        const bool worksElsewhere = hasActiveMembership(db, existing->id);
        if (!passwordMatches || worksElsewhere) {
            call.context.signIns.recordFailure(place, email);
            throw FunctionFailure(403, u"JOIN_FAILED"_s,
                u"Email o password non corretti, oppure l'account appartiene già a un ristorante."_s);
        }
        call.context.signIns.recordSuccess(place, email);
        return existing->id;
    }
    if (call.password.hash.isEmpty()) // the account it was checked against is gone
        throw FunctionFailure(409, u"CONFLICT"_s, u"Operazione in conflitto con un'altra: riprova."_s);
    try {
        // The owner's invitation vouches for the newcomer, who signs in right after joining.
        QList<RowChange> changes;
        const QString id = createUser(db, email, call.password.hash, true, {}, &changes);
        call.rows.noteChanges(changes);
        return id;
    } catch (const AuthError &error) {
        failAccount(error, u"JOIN_FAILED"_s);
    }
}

} // namespace

QCoro::Task<> prepareJoining(FunctionCall &call)
{
    if (call.caller.signedIn())
        co_return;
    const QString email = normalizeEmail(call.text("email"));
    const QJsonValue password = call.body.value(u"password"_s);
    if (!password.isString() || password.toString().isEmpty())
        failValidation(u"Campo \"password\" mancante."_s);
    if (!call.context.signIns.allows(clientPlace(call.request.peer), email))
        throw FunctionFailure(429, u"RATE_LIMITED"_s, u"Troppe richieste: attendi un minuto e riprova."_s);
    if (const std::optional<UserRecord> existing = findUserByEmail(call.rows.db(), email)) {
        call.password.checked = existing->passwordHash;
        call.password.matches = co_await call.passwordMatches(existing->passwordHash, password.toString());
        co_return;
    }
    try {
        requireNewAccount(email, password.toString());
    } catch (const AuthError &error) {
        failAccount(error, u"JOIN_FAILED"_s);
    }
    call.password.hash = co_await call.passwordHashOf(password.toString());
}

FunctionReply joinRestaurant(FunctionCall &call)
{
    const QString joinCode = call.text("join_code").toUpper();
    const QList<QJsonObject> restaurants = call.rows.select(u"restaurants"_s, u"join_code = ?"_s, {joinCode});
    if (restaurants.isEmpty())
        throw FunctionFailure(404, u"RESTAURANT_NOT_FOUND"_s, u"Codice ristorante non valido."_s);
    const QString restaurantId = restaurants.first().value(u"id"_s).toString();

    const std::optional<QString> invitationCode = call.optionalText("invitation_code");
    if (!invitationCode)
        throw FunctionFailure(403, u"INVITATION_REQUIRED"_s, u"Serve un codice invito."_s);
    const QList<QJsonObject> invitations = call.rows.select(
        u"invitations"_s, u"code_hash = ?"_s, {QString::fromLatin1(secretDigest(invitationCode->toUpper().toUtf8()))});
    if (invitations.isEmpty())
        failInvitation();
    const QJsonObject invitation = invitations.first();
    if (invitation.value(u"restaurant_id"_s).toString() != restaurantId
        || invitation.value(u"expires_at"_s).toString() <= timestampNow()
        || invitation.value(u"uses"_s).toInt() >= invitation.value(u"max_uses"_s).toInt())
        failInvitation();

    const QString userId = joiningUser(call);
    if (hasActiveMembership(call.rows.db(), userId))
        throw FunctionFailure(409, u"ALREADY_MEMBER"_s, u"Appartieni già a un ristorante."_s);

    const QString role = invitation.value(u"role"_s).toString();
    QJsonArray permissions = defaultPermissions(role);
    for (const QJsonValue &extra : invitation.value(u"permissions"_s).toArray()) {
        if (!permissions.contains(extra))
            permissions.append(extra);
    }
    const QJsonObject member = call.rows.insert(u"restaurant_members"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"user_id"_s, userId}, {u"role"_s, role}, {u"permissions"_s, permissions},
            {u"status"_s, u"active"_s}});
    call.rows.update(
        u"invitations"_s, invitation.value(u"id"_s).toString(), {{u"uses"_s, invitation.value(u"uses"_s).toInt() + 1}});
    call.rows.insert(u"devices"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"user_id"_s, userId},
            {u"device_name"_s, call.text("device_name", false)}, {u"platform"_s, call.text("platform", false)},
            {u"last_seen_at"_s, timestampNow()}});
    return {200, {{u"restaurant_id"_s, restaurantId}, {u"member_id"_s, member.value(u"id"_s)}, {u"role"_s, role}}};
}

} // namespace orvenna::server

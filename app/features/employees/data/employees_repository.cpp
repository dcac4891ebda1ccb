#include "features/employees/data/employees_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/json/record_reader.h"
#include "core/supabase/supabase_client.h"

#include <QHash>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The user ids of the membership rows, each once, in order of first appearance.
QStringList userIdsOf(const QJsonArray &memberships)
{
    QStringList ids;
    for (const QJsonValue &row : memberships) {
        const QJsonValue userId = row.toObject().value(u"user_id"_s);
        if (userId.isNull() || userId.isUndefined())
            continue;
        const QString id = jsonValueText(userId);
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace

EmployeesRepository::EmployeesRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<RestaurantMember>> EmployeesRepository::fetchMembers(QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery membersQuery
        = RestQuery(u"restaurant_members"_s).eq(u"restaurant_id"_s, restaurantId).order(u"created_at"_s, false);
    const QJsonArray memberships = co_await m_client.select(membersQuery);

    // Profiles live in their own table; one more read brings the names and e-mails.
    QHash<QString, QJsonObject> profiles;
    const QStringList userIds = userIdsOf(memberships);
    if (!userIds.isEmpty()) {
        const RestQuery profilesQuery = RestQuery(u"profiles"_s, u"id, full_name, email"_s).in(u"id"_s, userIds);
        const QJsonArray rows = co_await m_client.select(profilesQuery);
        for (const QJsonValue &row : rows)
            profiles.insert(jsonValueText(row.toObject().value(u"id"_s)), row.toObject());
    }

    QList<RestaurantMember> members;
    members.reserve(memberships.size());
    for (const QJsonValue &row : memberships) {
        QJsonObject membership = row.toObject();
        const auto profile = profiles.constFind(jsonValueText(membership.value(u"user_id"_s)));
        membership.insert(u"profiles"_s, profile == profiles.cend() ? QJsonValue() : QJsonValue(*profile));
        members.append(RestaurantMember::fromMap(membership));
    }
    co_return members;
})}

namespace {

// A write of the staff that met another one at the database: the catalogue's sentence
// for a conflict speaks of orders.
AppException staffFailure(const FunctionReply &reply)
{
    const AppException failure = AppException::fromData(reply.body, reply.status);
    if (failure.code() != u"CONFLICT")
        return failure;
    return AppException(failure.code(), u"Lo staff è cambiato nel frattempo: ricarica la pagina e riprova."_s,
        failure.details(), AppErrorAction::retry);
}

} // namespace

QCoro::Task<QString> EmployeesRepository::invite(QString restaurantId, MemberRole role){ORVENNA_AS_APP_EXCEPTION({
    const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"role"_s, memberRoleWire(role)},
        {u"permissions"_s, QJsonArray()}, {u"expires_in_hours"_s, 48}, {u"max_uses"_s, 1}};
    const FunctionReply reply = co_await m_client.invoke(u"create-invitation"_s, body);
    if (reply.status != 200 && reply.status != 201)
        throw staffFailure(reply);
    const QJsonValue code = reply.body.toObject().value(u"invitation_code"_s);
    if (!code.isString())
        throw AppException(u"INVITE_FAILED"_s, u"Codice invito non restituito."_s, reply.body);
    co_return code.toString();
})}

QCoro::Task<> EmployeesRepository::revoke(QString memberId, QString restaurantId)
{
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"member_id"_s, memberId}};
        const FunctionReply reply = co_await m_client.invoke(u"revoke-member"_s, body);
        if (reply.status != 200)
            throw staffFailure(reply);
    })
}

} // namespace orvenna

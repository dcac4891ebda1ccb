#include "features/restaurant/domain/member_role.h"

namespace orvenna {

MemberRole parseMemberRole(const QJsonValue &wire)
{
    const QString text = wire.toString();
    if (text == u"owner")
        return MemberRole::owner;
    if (text == u"admin")
        return MemberRole::admin;
    if (text == u"kitchen")
        return MemberRole::kitchen;
    return MemberRole::diningRoom;
}

QString memberRoleWire(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return QStringLiteral("owner");
    case MemberRole::admin:
        return QStringLiteral("admin");
    case MemberRole::diningRoom:
        return QStringLiteral("dining_room");
    case MemberRole::kitchen:
        return QStringLiteral("kitchen");
    }
    return QStringLiteral("dining_room");
}

QString memberRoleLabel(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return QStringLiteral("Proprietario");
    case MemberRole::admin:
        return QStringLiteral("Amministratore");
    case MemberRole::diningRoom:
        return QStringLiteral("Sala");
    case MemberRole::kitchen:
        return QStringLiteral("Cucina");
    }
    return {};
}

bool entersDiningRoom(MemberRole role)
{
    return role != MemberRole::kitchen;
}

bool entersKitchen(MemberRole role)
{
    return role != MemberRole::diningRoom;
}

} // namespace orvenna

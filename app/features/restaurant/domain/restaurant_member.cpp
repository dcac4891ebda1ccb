#include "features/restaurant/domain/restaurant_member.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

bool RestaurantMember::hasPermission(const QString &permission) const
{
    return role == MemberRole::owner || permissions.contains(permission);
}

QString RestaurantMember::displayName() const
{
    if (fullName && !fullName->trimmed().isEmpty())
        return *fullName;
    if (email && !email->trimmed().isEmpty())
        return *email;
    return userId;
}

RestaurantMember RestaurantMember::fromMap(const QJsonObject &row)
{
    // Every page reads the member at open: a mistyped optional field (a permission
    // list that is not a list) reads as its default, which grants nothing.
    const RecordReader r = RecordReader(row, "RestaurantMember").forgiving();
    r.requiredText("restaurant_id"_L1); // must be there, but the session already knows the restaurant
    const RecordReader profile = r.embedded("profiles"_L1);
    return {
        .id = r.requiredText("id"_L1),
        .userId = r.requiredText("user_id"_L1),
        .role = parseMemberRole(row.value("role"_L1)),
        .permissions = r.textList("permissions"_L1),
        .status = r.text("status"_L1, u"active"_s),
        .fullName = profile.optionalText("full_name"_L1),
        .email = profile.optionalText("email"_L1),
    };
}

} // namespace orvenna

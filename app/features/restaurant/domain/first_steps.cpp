#include "features/restaurant/domain/first_steps.h"

#include <algorithm>

namespace orvenna {

bool hasOtherActiveStaff(const QList<RestaurantMember> &members, const QString &ownerUserId)
{
    return std::any_of(members.begin(), members.end(),
        [&](const RestaurantMember &member) { return member.userId != ownerUserId && member.isActive(); });
}

} // namespace orvenna

#pragma once

#include "features/restaurant/domain/restaurant_member.h"

#include <QList>
#include <QString>

namespace orvenna {

// What a new restaurant's owner has set up so far: tables, dishes, somebody else on
// the staff, and a first order sent.
struct FirstSteps {
    bool tables = false;
    bool dishes = false;
    bool staff = false;
    bool orders = false;

    int done() const { return int(tables) + int(dishes) + int(staff) + int(orders); }
    static constexpr int count = 4;
    bool complete() const { return done() == count; }
};

// The staff step counts active members other than the owner looking at it.
bool hasOtherActiveStaff(const QList<RestaurantMember> &members, const QString &ownerUserId);

} // namespace orvenna

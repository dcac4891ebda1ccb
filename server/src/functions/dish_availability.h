#pragma once

#include "functions/function_call.h"
#include "policy/memberships.h"

#include <QString>

namespace orvenna::server {

// «Finita la carbonara», «di nuovo disponibile la carbonara»: the dish the cook names is
// taken off, or put back, for every waiter at once. Returns the sentence to speak; two
// dishes that fit the name equally get a question back.
QString setDishAvailable(FunctionCall &call, const Membership &member, const QString &spokenDish, bool available);

} // namespace orvenna::server

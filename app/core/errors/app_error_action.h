#pragma once

#include <QString>

namespace orvenna {

// The action a failure suggests to the user. The numeric order is relied on by
// the screens that dispatch on it.
enum class AppErrorAction {
    retry = 0,
    openOrders,
    chooseTable,
    openMenu,
    manageStaff,
    contactOwner,
    signIn,
};

// The Italian label of the button that offers the action.
QString appErrorActionLabel(AppErrorAction action);

} // namespace orvenna

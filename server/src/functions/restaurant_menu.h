#pragma once

#include "functions/function_call.h"

#include "features/menu/domain/menu_item.h"

#include <QList>

namespace orvenna::server {

// The restaurant's dishes as the speech parser knows them, in the menu's name order.
QList<MenuItem> restaurantMenu(FunctionCall &call, const QString &restaurantId);

} // namespace orvenna::server

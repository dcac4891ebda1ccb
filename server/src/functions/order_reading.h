#pragma once

#include "functions/function_call.h"

#include <QJsonObject>
#include <QString>

namespace orvenna::server {

// An order as the kitchen hears it, read from its rows: the same sentence the board
// speaks, with every dish, change, note and the allergens of its dishes.
QString spokenOrder(FunctionCall &call, const QJsonObject &order);

} // namespace orvenna::server

#pragma once

#include "auth/caller.h"
#include "server_context.h"

#include <QJsonObject>
#include <QString>

namespace orvenna::server {

// Whether the caller may read this row of this table: the read rule of the row
// policies applied to one row (used to filter realtime deliveries).
bool mayReadRow(ServerContext &context, const Caller &caller, const QString &table, const QJsonObject &record);

} // namespace orvenna::server

#pragma once

#include "store/database.h"

namespace orvenna::server {

// Applies, in version order and each in its own transaction, the migrations of the
// database's dialect that it has not seen yet. Returns how many were applied.
int migrate(Database &db);

} // namespace orvenna::server

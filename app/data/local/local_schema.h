#pragma once

class QSqlDatabase;

namespace orvenna {

inline constexpr int localSchemaVersion = 2;

// Brings an open connection to the current schema: a new file (version 0) gets
// every table; a file of an earlier version gets what the versions after it add; a file
// already at the current version is left alone. A later version is refused. Throws AppException on failure.
void prepareLocalSchema(QSqlDatabase &database);

} // namespace orvenna

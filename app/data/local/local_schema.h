#pragma once

class QSqlDatabase;

namespace orvenna {

inline constexpr int localSchemaVersion = 1;

// Brings an open connection to the current schema: a new file (version 0) gets
// every table; a file already at the current version is left alone. Any other
// version is refused. Throws AppException on failure.
void prepareLocalSchema(QSqlDatabase &database);

} // namespace orvenna

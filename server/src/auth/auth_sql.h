#pragma once

#include "store/database.h"

#include <QString>

namespace orvenna::server {

// Select expressions that read uuid, json and timestamp columns as text on both
// engines (SQLite already stores them as text). `column` is a fixed name of ours.
QString asText(const Database &db, const QString &column);
QString asTimestamp(const Database &db, const QString &column);

// Current time, and `seconds` from now, in the stored form "YYYY-MM-DDTHH:MM:SS.mmmZ".
QString timestampNow();
QString timestampIn(qint64 seconds);

// A new random id for a row we insert ourselves.
QString newUuid();

} // namespace orvenna::server

#pragma once

#include "store/database.h"

#include <QDateTime>
#include <QString>

namespace orvenna::server {

// Timestamps are stored and sent as "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC on both engines:
// the same text whoever wrote it, so it compares and sorts as the instants do.
QString storedTimestamp(const QDateTime &time);
// The current time, and `seconds` from now, in that form.
QString timestampNow();
QString timestampIn(qint64 seconds);

// Select expressions that read uuid, json and timestamp columns as text on both
// engines (SQLite already stores them as text). `ref` is a fixed name of ours or a
// quoted column reference, never the client's text.
QString asText(Dialect dialect, const QString &ref);
QString asTimestamp(Dialect dialect, const QString &ref);
inline QString asText(const Database &db, const QString &ref)
{
    return asText(db.dialect(), ref);
}
inline QString asTimestamp(const Database &db, const QString &ref)
{
    return asTimestamp(db.dialect(), ref);
}

// A new random id for a row we insert ourselves.
QString newUuid();

} // namespace orvenna::server

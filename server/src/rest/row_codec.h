#pragma once

#include "store/database.h"
#include "store/schema_catalog.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace orvenna::server {

// The timestamp in the canonical stored form "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC), or a
// null string when the text is not a timestamp. Accepts ISO-8601 with "T" or a space,
// any fraction, "Z", "+HH", "+HHMM" or "+HH:MM"; no zone means UTC.
QString canonicalTimestamp(const QString &text);

// The value as compact JSON text.
QString jsonText(const QJsonValue &value);

// How a column is read in a SELECT list, so every engine yields the same text forms.
QString selectExpression(const QString &alias, const Column &column, Dialect dialect);
// A bound parameter for a value of this column (typed on PostgreSQL).
QString placeholder(const Column &column, Dialect dialect);
// The expression as a value of this column's type (itself on SQLite).
QString castExpression(const QString &expression, const Column &column, Dialect dialect);

// A stored value as the JSON the client receives.
QJsonValue decodeValue(const QVariant &value, const Column &column);
// A JSON value from a request body as the value to bind; throws RestError 22P02.
QVariant encodeJson(const QJsonValue &value, const Column &column, Dialect dialect);
// A filter value from the query string as the value to bind; throws RestError 22P02.
QVariant encodeText(const QString &text, const Column &column, Dialect dialect);

} // namespace orvenna::server

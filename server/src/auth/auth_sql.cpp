#include "auth/auth_sql.h"

#include <QDateTime>
#include <QUuid>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QString asText(const Database &db, const QString &column)
{
    return db.dialect() == Dialect::postgres ? column + u"::text"_s : column;
}

QString asTimestamp(const Database &db, const QString &column)
{
    if (db.dialect() == Dialect::sqlite)
        return column;
    return u"to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"_s.arg(column);
}

QString timestampNow()
{
    return timestampIn(0);
}

QString timestampIn(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODateWithMs);
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace orvenna::server

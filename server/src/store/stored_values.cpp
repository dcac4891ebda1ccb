#include "store/stored_values.h"

#include <QUuid>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QString storedTimestamp(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

QString timestampNow()
{
    return storedTimestamp(QDateTime::currentDateTimeUtc());
}

QString timestampIn(qint64 seconds)
{
    return storedTimestamp(QDateTime::currentDateTimeUtc().addSecs(seconds));
}

QString asText(Dialect dialect, const QString &ref)
{
    return dialect == Dialect::postgres ? ref + u"::text"_s : ref;
}

QString asTimestamp(Dialect dialect, const QString &ref)
{
    if (dialect == Dialect::sqlite)
        return ref;
    return u"to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"_s.arg(ref);
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace orvenna::server

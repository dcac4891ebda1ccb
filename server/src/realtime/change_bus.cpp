#include "realtime/change_bus.h"

#include "store/stored_values.h"

namespace orvenna::server {

QList<RowChange> rowChanges(const QString &table, const QString &type, const QStringList &ids,
    const QHash<QString, QJsonObject> &records, const QHash<QString, QJsonObject> &oldRecords)
{
    const QString committed = timestampNow();
    QList<RowChange> changes;
    changes.reserve(ids.size());
    for (const QString &id : ids)
        changes.append(RowChange{table, type, records.value(id), oldRecords.value(id), committed});
    return changes;
}

} // namespace orvenna::server

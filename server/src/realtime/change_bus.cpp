#include "realtime/change_bus.h"

#include "store/stored_values.h"

namespace orvenna::server {

void ChangeBus::publishRows(const QString &table, const QString &type, const QStringList &ids,
    const QHash<QString, QJsonObject> &records, const QHash<QString, QJsonObject> &oldRecords)
{
    const QString committed = timestampNow();
    for (const QString &id : ids)
        publish(RowChange{table, type, records.value(id), oldRecords.value(id), committed});
}

} // namespace orvenna::server

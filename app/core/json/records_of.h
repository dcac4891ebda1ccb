#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace orvenna {

// Each row of a read through Record::fromMap, in the order received; the first row
// that fails to read fails the whole list.
template <typename Record> QList<Record> recordsOf(const QJsonArray &rows)
{
    QList<Record> out;
    out.reserve(rows.size());
    for (const QJsonValue &row : rows)
        out.append(Record::fromMap(row.toObject()));
    return out;
}

} // namespace orvenna

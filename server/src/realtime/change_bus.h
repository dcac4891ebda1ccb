#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orvenna::server {

// One committed change of a row, as realtime subscribers receive it.
struct RowChange {
    QString table;
    QString type; // "INSERT", "UPDATE" or "DELETE"
    QJsonObject record; // the row after the change (none for DELETE)
    QJsonObject oldRecord; // the row before (UPDATE, DELETE); subscribers get only its key on DELETE
    QString commitTimestamp;
};

// What one committed write did to each of its rows, in the order of `ids`, all with the
// commit time of now; `records` and `oldRecords` hold the rows after and before by id.
QList<RowChange> rowChanges(const QString &table, const QString &type, const QStringList &ids,
    const QHash<QString, QJsonObject> &records, const QHash<QString, QJsonObject> &oldRecords);

// Every write made through the server is published here after its transaction
// commits; the realtime layer forwards it to the channels that may see it.
class ChangeBus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A change made by this process.
    void publish(const RowChange &change)
    {
        emit changed(change);
        emit publishedHere(change);
    }
    // The changes of one committed write, in order.
    void publishAll(const QList<RowChange> &changes)
    {
        for (const RowChange &change : changes)
            publish(change);
    }
    // A change another server process made on the same database.
    void deliverFromElsewhere(const RowChange &change) { emit changed(change); }

signals:
    void changed(const orvenna::server::RowChange &change);
    void publishedHere(const orvenna::server::RowChange &change);
};

} // namespace orvenna::server

#pragma once

#include "realtime/change_bus.h"
#include "store/database.h"
#include "store/schema_catalog.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace orvenna::server {

// The rows a server function reads and writes, by table name and column names of
// ours (never a client's). Every write is noted as a change, published by the
// caller once the transaction has committed.
class RowWriter {
public:
    RowWriter(Database &db, const SchemaCatalog &schema);

    QJsonObject insert(const QString &table, const QJsonObject &values);
    // Several rows in one statement, returned in the order given. Every row names the
    // same columns, the key among them.
    QList<QJsonObject> insertAll(const QString &table, const QList<QJsonObject> &rows);
    // Sets `values` on the row with this id; returns the row after the change.
    QJsonObject update(const QString &table, const QString &id, const QJsonObject &values);
    void remove(const QString &table, const QString &id);

    std::optional<QJsonObject> byId(const QString &table, const QString &id);
    // The rows with these ids that exist, by id, in one statement.
    QHash<QString, QJsonObject> byIds(const QString &table, const QStringList &ids);
    // Rows of `table` meeting `where`, a condition of ours with "?" placeholders.
    QList<QJsonObject> select(
        const QString &table, const QString &where, const QVariantList &params = {}, const QString &orderBy = {});

    const QList<RowChange> &changes() const { return m_changes; }
    // Changes made by helpers that write on their own (account creation).
    void noteChanges(const QList<RowChange> &changes) { m_changes.append(changes); }
    Database &db() const { return m_db; }

private:
    const TableSchema &tableOf(const QString &table) const;
    QString columnsOf(const TableSchema &table) const;
    QJsonObject decodeRow(const TableSchema &table, const QVariantList &row) const;
    void note(const QString &table, const QString &type, const QJsonObject &record, const QJsonObject &old);

    Database &m_db;
    const SchemaCatalog &m_schema;
    QList<RowChange> m_changes;
};

} // namespace orvenna::server

#pragma once

#include "store/database.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna::server {

enum class ColumnType { uuid, text, integer, real, boolean, timestamp, json };

struct Column {
    QString name;
    ColumnType type = ColumnType::text;
    bool nullable = true;
    bool hasDefault = false;
};

struct ForeignKey {
    QString column;
    QString refTable;
    QString refColumn;
};

struct TableSchema {
    QString name;
    QList<Column> columns; // in declaration order
    QStringList primaryKey;
    QList<ForeignKey> foreignKeys;

    const Column *column(const QString &name) const;
};

// The tables and columns as the database declares them, read once at start. Every
// identifier a request names is checked against it before it reaches SQL.
class SchemaCatalog {
public:
    static SchemaCatalog load(Database &db);

    const TableSchema *table(const QString &name) const;
    QStringList tableNames() const { return m_tables.keys(); }

private:
    QHash<QString, TableSchema> m_tables;
};

QString columnTypeName(ColumnType type); // the PostgreSQL name ("uuid", "timestamptz", …)

} // namespace orvenna::server

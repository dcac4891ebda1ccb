#include "store/schema_catalog.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

ColumnType typeFromDeclaration(const QString &declared)
{
    const QString t = declared.toLower();
    if (t == u"uuid")
        return ColumnType::uuid;
    if (t == u"integer" || t == u"bigint" || t == u"smallint")
        return ColumnType::integer;
    if (t == u"double precision" || t == u"real" || t == u"numeric")
        return ColumnType::real;
    if (t == u"boolean")
        return ColumnType::boolean;
    if (t == u"timestamptz" || t == u"timestamp with time zone")
        return ColumnType::timestamp;
    if (t == u"jsonb" || t == u"json")
        return ColumnType::json;
    return ColumnType::text;
}

void loadSqlite(Database &db, QHash<QString, TableSchema> &tables)
{
    const SqlResult names
        = db.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
    for (const QVariantList &row : names.rows) {
        TableSchema table{.name = row.value(0).toString()};
        // Table names come from the database itself, never from a request.
        const QString quoted = u'"' + table.name + u'"';
        for (const QVariantList &c : db.exec(u"PRAGMA table_info("_s + quoted + u')').rows) {
            table.columns.append(Column{.name = c.value(1).toString(),
                .type = typeFromDeclaration(c.value(2).toString()),
                .nullable = c.value(3).toInt() == 0 && c.value(5).toInt() == 0,
                .hasDefault = !c.value(4).isNull()});
            if (c.value(5).toInt() > 0)
                table.primaryKey.append(c.value(1).toString());
        }
        for (const QVariantList &f : db.exec(u"PRAGMA foreign_key_list("_s + quoted + u')').rows) {
            table.foreignKeys.append(ForeignKey{.column = f.value(3).toString(),
                .refTable = f.value(2).toString(),
                .refColumn = f.value(4).toString()});
        }
        tables.insert(table.name, table);
    }
}

void loadPostgres(Database &db, QHash<QString, TableSchema> &tables)
{
    const SqlResult columns = db.exec(u"SELECT table_name, column_name, data_type, is_nullable, column_default "
                                      "FROM information_schema.columns WHERE table_schema = 'public' "
                                      "ORDER BY table_name, ordinal_position"_s);
    for (const QVariantList &c : columns.rows) {
        TableSchema &table = tables[c.value(0).toString()];
        table.name = c.value(0).toString();
        table.columns.append(Column{.name = c.value(1).toString(),
            .type = typeFromDeclaration(c.value(2).toString()),
            .nullable = c.value(3).toString() == u"YES",
            .hasDefault = !c.value(4).isNull()});
    }
    const SqlResult keys
        = db.exec(u"SELECT tc.constraint_type, kcu.table_name, kcu.column_name, ccu.table_name, ccu.column_name "
                  "FROM information_schema.table_constraints tc "
                  "JOIN information_schema.key_column_usage kcu "
                  "  ON tc.constraint_name = kcu.constraint_name AND tc.table_schema = kcu.table_schema "
                  "JOIN information_schema.constraint_column_usage ccu "
                  "  ON tc.constraint_name = ccu.constraint_name AND tc.table_schema = ccu.table_schema "
                  "WHERE tc.table_schema = 'public' AND tc.constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY') "
                  "ORDER BY kcu.table_name, kcu.ordinal_position"_s);
    for (const QVariantList &k : keys.rows) {
        TableSchema &table = tables[k.value(1).toString()];
        if (k.value(0).toString() == u"PRIMARY KEY")
            table.primaryKey.append(k.value(2).toString());
        else
            table.foreignKeys.append(ForeignKey{.column = k.value(2).toString(),
                .refTable = k.value(3).toString(),
                .refColumn = k.value(4).toString()});
    }
}

} // namespace

const Column *TableSchema::column(const QString &name) const
{
    for (const Column &c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

SchemaCatalog SchemaCatalog::load(Database &db)
{
    SchemaCatalog catalog;
    if (db.dialect() == Dialect::sqlite)
        loadSqlite(db, catalog.m_tables);
    else
        loadPostgres(db, catalog.m_tables);
    return catalog;
}

const TableSchema *SchemaCatalog::table(const QString &name) const
{
    const auto found = m_tables.constFind(name);
    return found == m_tables.cend() ? nullptr : &found.value();
}

QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::uuid:
        return u"uuid"_s;
    case ColumnType::text:
        return u"text"_s;
    case ColumnType::integer:
        return u"int4"_s;
    case ColumnType::real:
        return u"float8"_s;
    case ColumnType::boolean:
        return u"bool"_s;
    case ColumnType::timestamp:
        return u"timestamptz"_s;
    case ColumnType::json:
        return u"jsonb"_s;
    }
    return u"text"_s;
}

} // namespace orvenna::server

#pragma once

#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "store/schema_catalog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace orvenna::server {

// Runs a select with its embedded relations: one query per level, each narrowed by the
// read policy of its own table, the children attached to their parents through the
// foreign keys the schema declares.
class RowReader {
public:
    // What one read may build, counting each level as it is assembled: a reply larger
    // than this is refused before it takes the memory, not sent.
    static constexpr qint64 maxReplyBytes = qint64(32) << 20;

    RowReader(Database &db, const SchemaCatalog &schema, const PolicyScope &scope);

    // Rows of `table` that meet `where` (written against alias "t0") and the plan's
    // filters, as the text of a JSON array written straight from the rows; paging
    // applies to the top level. `total`, when given, receives the number of matching
    // rows before paging.
    struct JsonRows {
        QByteArray array;
        qsizetype count = 0;
    };
    JsonRows readJson(const TableSchema &table, const QList<SelectItem> &select,
        const QHash<QString, LevelOptions> &levels, const SqlFragment &where, std::optional<qint64> *total = nullptr);
    // The same rows as JSON values.
    QJsonArray read(const TableSchema &table, const QList<SelectItem> &select,
        const QHash<QString, LevelOptions> &levels, const SqlFragment &where);

    // The rows with these primary keys as the plan's select shows them, under the read
    // policy: what a write returns. The keys chose the rows, so the top level's filters,
    // order and paging do not apply; the embedded levels' do.
    QJsonArray readByKeys(const TableSchema &table, const QueryPlan &plan, const QStringList &ids);

    // Every column of the rows with these primary keys, whatever the policies: what a
    // write hands to the change bus.
    QHash<QString, QJsonObject> rowsById(const TableSchema &table, const QStringList &ids);

    // The embed paths the select names ("order_items", "order_items.order_item_modifications").
    static QStringList embedPaths(const QList<SelectItem> &select, const QString &prefix = {});

private:
    // The level's rows as JSON objects; at the top level they are written into
    // `array` instead, one after another, and not returned.
    QList<QByteArray> fetchLevel(const TableSchema &table, const QList<SelectItem> &items, const QString &path,
        const SqlFragment &where, bool paged, const QString &groupColumn, QStringList *groupKeys,
        std::optional<qint64> *total, JsonRows *array = nullptr);

    // Counts bytes built for the reply; throws once they pass maxReplyBytes.
    void countBytes(qsizetype bytes);

    Database &m_db;
    const SchemaCatalog &m_schema;
    const PolicyScope &m_scope;
    const QHash<QString, LevelOptions> *m_levels = nullptr;
    qint64 m_bytes = 0;
};

// "alias"."column" IN (…) over text keys, typed for the engine.
SqlFragment keyIn(const QString &alias, const Column &column, const QStringList &keys, Dialect dialect);

// Runs fn over slices of a long key list, so no one statement reads or writes
// without bound.
template <typename Fn> void forChunks(const QStringList &keys, Fn fn)
{
    constexpr qsizetype chunk = 500;
    for (qsizetype i = 0; i < keys.size(); i += chunk)
        fn(keys.mid(i, chunk));
}

// Runs `statement`, an UPDATE or DELETE of the table without its WHERE, on the rows with
// these keys, a slice at a time; `params` bind the statement's own marks.
void execOnKeys(Database &db, const TableSchema &table, const QStringList &ids, const QString &statement,
    const QVariantList &params = {});

} // namespace orvenna::server

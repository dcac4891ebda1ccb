#include "rest/row_reader.h"

#include "rest/json_text.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "rest/sql_builder.h"

#include <QJsonDocument>
#include <QSet>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

struct Relation {
    const TableSchema *target = nullptr;
    const TablePolicy *policy = nullptr;
    bool toOne = false;
    QString localColumn; // on the parent
    QString remoteColumn; // on the embedded table
};

Relation resolve(const SchemaCatalog &schema, const TableSchema &parent, const SelectItem &item)
{
    Relation relation;
    relation.policy = exposedTable(item.name);
    relation.target = relation.policy ? schema.table(item.name) : nullptr;
    const auto missing = [&] {
        return RestError{400, u"PGRST200"_s,
            u"Could not find a relationship between '%1' and '%2' in the schema cache"_s.arg(parent.name, item.name),
            u"Searched for a foreign key relationship between '%1' and '%2' in the schema 'public', "
            "but no matches were found."_s.arg(parent.name, item.name),
            {}};
    };
    if (!relation.target)
        throw missing();
    QList<Relation> found;
    for (const ForeignKey &key : parent.foreignKeys) {
        if (key.refTable == item.name && (item.hint.isEmpty() || item.hint == key.column))
            found.append({relation.target, relation.policy, true, key.column, key.refColumn});
    }
    for (const ForeignKey &key : relation.target->foreignKeys) {
        if (key.refTable == parent.name && (item.hint.isEmpty() || item.hint == key.column))
            found.append({relation.target, relation.policy, false, key.refColumn, key.column});
    }
    if (found.isEmpty())
        throw missing();
    if (found.size() > 1)
        throw RestError{300, u"PGRST201"_s,
            u"Could not embed because more than one relationship was found for '%1' and '%2'"_s.arg(
                parent.name, item.name),
            {}, u"Try changing '%1' to one of the foreign key columns, as in '%1!column'"_s.arg(item.name)};
    return found.first();
}

// A table embedded inside itself (tables, its restaurant, that restaurant's tables…)
// repeats every parent inside each child: its reply grows as a power of the row count.
void requireNoCycle(
    const SchemaCatalog &schema, const TableSchema &table, const QList<SelectItem> &select, QStringList &path)
{
    path.append(table.name);
    for (const SelectItem &item : select) {
        if (item.kind != SelectItem::Kind::embed)
            continue;
        const Relation relation = resolve(schema, table, item);
        if (path.contains(relation.target->name)) {
            throw RestError{400, u"PGRST100"_s, u"failed to parse select parameter"_s,
                u"'%1' is embedded inside itself through '%2'"_s.arg(relation.target->name, path.join(u"', '"_s)),
                u"Embed each table at most once along a path, and read the rest with another request."_s};
        }
        requireNoCycle(schema, *relation.target, item.children, path);
    }
    path.removeLast();
}

// A join column's value as the text both sides of a relation compare by.
QString keyOf(const RowCursor &row, int index, const Column &column)
{
    if (column.type == ColumnType::integer)
        return QString::number(row.integer(index));
    return QString::fromUtf8(row.text(index));
}

QString joinPath(const QString &prefix, const QString &key)
{
    return prefix.isEmpty() ? key : prefix + u'.' + key;
}

} // namespace

SqlFragment keyIn(const QString &alias, const Column &column, const QStringList &keys, Dialect dialect)
{
    QVariantList values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(encodeText(key, column, dialect));
    return valueIn(alias + u'.' + quoteIdentifier(column.name), column, values, dialect);
}

RowReader::RowReader(Database &db, const SchemaCatalog &schema, const PolicyScope &scope)
    : m_db(db)
    , m_schema(schema)
    , m_scope(scope)
{
}

QStringList RowReader::embedPaths(const QList<SelectItem> &select, const QString &prefix)
{
    QStringList paths;
    for (const SelectItem &item : select) {
        if (item.kind != SelectItem::Kind::embed)
            continue;
        const QString path = joinPath(prefix, item.key());
        paths.append(path);
        paths += embedPaths(item.children, path);
    }
    return paths;
}

RowReader::JsonRows RowReader::readJson(const TableSchema &table, const QList<SelectItem> &select,
    const QHash<QString, LevelOptions> &levels, const SqlFragment &where, std::optional<qint64> *total)
{
    const QStringList paths = embedPaths(select);
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        if (!it.key().isEmpty() && !paths.contains(it.key()))
            throw RestError{400, u"PGRST108"_s, u"'%1' is not an embedded resource in this request"_s.arg(it.key()), {},
                u"Verify that '%1' is included in the 'select' query parameter."_s.arg(it.key())};
    }
    QStringList path;
    requireNoCycle(m_schema, table, select, path);
    m_levels = &levels;
    m_bytes = 0;
    JsonRows rows;
    rows.array.append('[');
    fetchLevel(table, select, QString(), where, true, QString(), nullptr, total, &rows);
    rows.array.append(']');
    return rows;
}

QJsonArray RowReader::read(const TableSchema &table, const QList<SelectItem> &select,
    const QHash<QString, LevelOptions> &levels, const SqlFragment &where)
{
    return QJsonDocument::fromJson(readJson(table, select, levels, where).array).array();
}

QList<QByteArray> RowReader::fetchLevel(const TableSchema &table, const QList<SelectItem> &items, const QString &path,
    const SqlFragment &where, bool paged, const QString &groupColumn, QStringList *groupKeys,
    std::optional<qint64> *total, JsonRows *array)
{
    const Dialect dialect = m_db.dialect();
    const LevelOptions options = m_levels->value(path);
    const TablePolicy *policy = exposedTable(table.name);

    // What the reply shows, in the select's order (a key named twice keeps its first
    // place and its last meaning), and what the query must fetch to join the levels.
    struct Field {
        QString key;
        const Column *column = nullptr; // or an embed:
        const SelectItem *item = nullptr;
        Relation relation;
    };
    QList<Field> fields;
    QList<std::pair<const SelectItem *, Relation>> named; // every embed named, shown or not
    QList<const Column *> fetched;
    const auto fetch = [&](const Column &column) {
        const qsizetype at = fetched.indexOf(&column);
        if (at >= 0)
            return int(at);
        fetched.append(&column);
        return int(fetched.size() - 1);
    };
    const auto show = [&](const Field &field) {
        for (Field &earlier : fields) {
            if (earlier.key == field.key) {
                earlier = field;
                return;
            }
        }
        fields.append(field);
    };
    for (const SelectItem &item : items) {
        if (item.kind == SelectItem::Kind::star) {
            for (const Column &column : table.columns)
                show({column.name, &column});
        } else if (item.kind == SelectItem::Kind::column) {
            show({item.key(), &requireColumn(table, item.name)});
        } else {
            named.append({&item, resolve(m_schema, table, item)});
            show({item.key(), nullptr, &item, named.last().second});
        }
    }
    // The embeds the reply shows, in the order they stand in it.
    QList<std::pair<const SelectItem *, Relation>> embeds;
    for (const Field &field : std::as_const(fields)) {
        if (field.item)
            embeds.append({field.item, field.relation});
    }
    QList<int> fieldColumns; // the fetched column of each shown column
    for (const Field &field : std::as_const(fields))
        fieldColumns.append(field.column ? fetch(*field.column) : -1);
    QList<int> embedColumns; // the fetched column each embed joins on
    for (const auto &[item, relation] : std::as_const(embeds))
        embedColumns.append(fetch(requireColumn(table, relation.localColumn)));
    const int groupAt = groupColumn.isEmpty() ? -1 : fetch(requireColumn(table, groupColumn));

    QList<SqlFragment> conditions{policyPredicate(*policy, u"\"t0\""_s, Access::read, m_scope), where,
        conditionsSql(table, u"\"t0\""_s, options.conditions, dialect)};
    // "!inner": only parents with at least one visible matching child.
    for (const auto &[item, relation] : named) {
        if (!item->inner)
            continue;
        const QString childPath = joinPath(path, item->key());
        const SqlFragment childPolicy = policyPredicate(*relation.policy, u"\"e\""_s, Access::read, m_scope);
        const SqlFragment childFilters
            = conditionsSql(*relation.target, u"\"e\""_s, m_levels->value(childPath).conditions, dialect);
        SqlFragment exists;
        exists.sql = u"EXISTS (SELECT 1 FROM "_s + quoteIdentifier(relation.target->name) + u" AS \"e\" WHERE \"e\"."_s
            + quoteIdentifier(relation.remoteColumn) + u" = \"t0\"."_s + quoteIdentifier(relation.localColumn)
            + u" AND ("_s + childPolicy.sql + u") AND ("_s + childFilters.sql + u"))"_s;
        exists.params = childPolicy.params + childFilters.params;
        conditions.append(exists);
    }
    const SqlFragment filter = allOf(conditions);
    const QString from = u" FROM "_s + quoteIdentifier(table.name) + u" AS \"t0\" WHERE "_s + filter.sql;

    if (total) {
        *total = m_db.exec(u"SELECT COUNT(*)"_s + from, filter.params).scalar().toLongLong();
    }

    QStringList expressions;
    for (const Column *column : std::as_const(fetched))
        expressions.append(selectExpression(u"\"t0\""_s, *column, dialect));
    QString sql = u"SELECT "_s + expressions.join(u", "_s) + from;
    QVariantList params = filter.params;
    const QString order = orderSql(table, u"\"t0\""_s, options.order);
    if (!order.isEmpty())
        sql += u" ORDER BY "_s + order;
    if (paged && options.limit) {
        sql += u" LIMIT ?"_s;
        params.append(*options.limit);
    } else if (paged && options.offset && dialect == Dialect::sqlite) {
        sql += u" LIMIT -1"_s;
    }
    if (paged && options.offset) {
        sql += u" OFFSET ?"_s;
        params.append(*options.offset);
    }

    // Each row is written as it is stepped, with the places its embeds go and the keys
    // they join on; the embeds are filled in below.
    QList<QByteArray> names;
    for (const Field &field : std::as_const(fields)) {
        QByteArray name;
        appendJsonString(name, field.key.toUtf8());
        names.append(name + ':');
    }
    struct Written {
        QByteArray text;
        QList<qsizetype> embedAt;
        QStringList joinKeys;
    };
    QList<Written> written;
    qsizetype typicalSize = 64;
    m_db.each(sql, params, [&](const RowCursor &row) {
        Written out;
        out.text.reserve(typicalSize);
        out.text.append('{');
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f > 0)
                out.text.append(',');
            appendBytes(out.text, names[f]);
            if (fieldColumns[f] >= 0)
                appendJsonValue(out.text, row, fieldColumns[f], *fetched[fieldColumns[f]]);
            else
                out.embedAt.append(out.text.size());
        }
        out.text.append('}');
        countBytes(out.text.size());
        typicalSize = qMax(typicalSize, out.text.size() + 32);
        for (const int at : std::as_const(embedColumns))
            out.joinKeys.append(row.isNull(at) ? QString() : keyOf(row, at, *fetched[at]));
        if (groupKeys)
            groupKeys->append(keyOf(row, groupAt, *fetched[groupAt]));
        written.append(std::move(out));
    });
    QList<QByteArray> out;
    const auto deliver = [&](QByteArray &&row) {
        if (!array) {
            out.append(std::move(row));
            return;
        }
        if (array->count++ > 0)
            array->array.append(',');
        appendBytes(array->array, row);
    };
    if (embeds.isEmpty()) {
        for (Written &row : written)
            deliver(std::move(row.text));
        return out;
    }

    QList<QHash<QString, QList<QByteArray>>> children(embeds.size());
    for (qsizetype e = 0; e < embeds.size(); ++e) {
        const auto &[item, relation] = embeds[e];
        QStringList keys;
        QSet<QString> seen;
        for (const Written &row : std::as_const(written)) {
            const QString &key = row.joinKeys[e];
            if (!key.isNull() && !seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
        }
        const QString childPath = joinPath(path, item->key());
        const Column &remote = requireColumn(*relation.target, relation.remoteColumn);
        forChunks(keys, [&](const QStringList &slice) {
            QStringList childKeys;
            const QList<QByteArray> rows = fetchLevel(*relation.target, item->children, childPath,
                keyIn(u"\"t0\""_s, remote, slice, dialect), false, relation.remoteColumn, &childKeys, nullptr);
            for (qsizetype i = 0; i < rows.size(); ++i)
                children[e][childKeys[i]].append(rows[i]);
        });
    }

    for (const Written &row : std::as_const(written)) {
        QByteArray text;
        text.reserve(row.text.size() * 2);
        qsizetype from = 0;
        for (qsizetype e = 0; e < embeds.size(); ++e) {
            appendBytes(text, QByteArrayView(row.text).sliced(from, row.embedAt[e] - from));
            from = row.embedAt[e];
            const QList<QByteArray> group = children[e].value(row.joinKeys[e]);
            if (embeds[e].second.toOne) {
                appendBytes(text, group.isEmpty() ? QByteArrayView("null") : QByteArrayView(group.first()));
                continue;
            }
            // Clamped to the group before adding, so no offset or limit can overflow.
            const LevelOptions childOptions = m_levels->value(joinPath(path, embeds[e].first->key()));
            const qint64 size = group.size();
            const qint64 first = qMin(childOptions.offset.value_or(0), size);
            const qint64 end = first + qMin(childOptions.limit.value_or(size), size - first);
            text.append('[');
            for (qint64 j = first; j < end; ++j) {
                if (j > first)
                    text.append(',');
                appendBytes(text, group[j]);
            }
            text.append(']');
        }
        appendBytes(text, QByteArrayView(row.text).sliced(from));
        countBytes(text.size());
        deliver(std::move(text));
    }
    return out;
}

void RowReader::countBytes(qsizetype bytes)
{
    m_bytes += bytes;
    if (m_bytes > maxReplyBytes) {
        throw RestError{400, u"PGRST000"_s, u"The reply would be too large"_s,
            u"A reply holds at most %1 MB of rows."_s.arg(maxReplyBytes >> 20),
            u"Select fewer columns or embeds, filter, or page with limit and offset."_s};
    }
}

void execOnKeys(Database &db, const TableSchema &table, const QStringList &ids, const QString &statement,
    const QVariantList &params)
{
    const Column &key = primaryKeyColumn(table);
    forChunks(ids, [&](const QStringList &slice) {
        const SqlFragment in = keyIn(quoteIdentifier(table.name), key, slice, db.dialect());
        db.exec(statement + u" WHERE "_s + in.sql, params + in.params);
    });
}

QJsonArray RowReader::readByKeys(const TableSchema &table, const QueryPlan &plan, const QStringList &ids)
{
    QHash<QString, LevelOptions> embedded = plan.levels;
    embedded.remove(QString());
    const Column &key = primaryKeyColumn(table);
    QJsonArray rows;
    forChunks(ids, [&](const QStringList &slice) {
        for (const QJsonValue &row : read(table, plan.select, embedded, keyIn(u"\"t0\""_s, key, slice, m_db.dialect())))
            rows.append(row);
    });
    return rows;
}

QHash<QString, QJsonObject> RowReader::rowsById(const TableSchema &table, const QStringList &ids)
{
    QHash<QString, QJsonObject> rows;
    const Column &key = primaryKeyColumn(table);
    QStringList expressions;
    for (const Column &column : table.columns)
        expressions.append(selectExpression(u"\"t0\""_s, column, m_db.dialect()));
    forChunks(ids, [&](const QStringList &slice) {
        const SqlFragment in = keyIn(u"\"t0\""_s, key, slice, m_db.dialect());
        const SqlResult result = m_db.exec(u"SELECT "_s + expressions.join(u", "_s) + u" FROM "_s
                + quoteIdentifier(table.name) + u" AS \"t0\" WHERE "_s + in.sql,
            in.params);
        for (const QVariantList &row : result.rows) {
            QJsonObject object;
            for (qsizetype i = 0; i < table.columns.size(); ++i)
                object.insert(table.columns[i].name, decodeValue(row.value(i), table.columns[i]));
            rows.insert(object.value(key.name).toString(), object);
        }
    });
    return rows;
}

} // namespace orvenna::server

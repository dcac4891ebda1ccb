// The data API's query-string parser, and the SQL built from what it accepts, meet
// damaged versions of real queries: each must either give a plan within the server's
// bounds or a clean RestError, never crash or throw anything else. Runs under
// AddressSanitizer and UBSan in the dev build, which turn silent faults into failures.

#include "rest/query_parser.h"
#include "rest/rest_errors.h"
#include "rest/sql_builder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

namespace {

// Queries as the app and supabase-js send them.
const QList<QueryList> kSeeds = {
    {{u"select"_s,
         u"id,order_number,tables(table_number),order_items!inner(id,quantity,order_item_modifications(*))"_s},
        {u"status"_s, u"in.(SUBMITTED,\"IN PREP\")"_s}, {u"order"_s, u"created_at.desc.nullslast,id"_s},
        {u"limit"_s, u"20"_s}, {u"offset"_s, u"5"_s}, {u"order_items.status"_s, u"neq.CANCELLED"_s},
        {u"order_items.order"_s, u"id.asc"_s}, {u"order_items.limit"_s, u"3"_s}},
    {{u"select"_s, u"*"_s}, {u"id"_s, u"eq.0b6c1f4e-7d1a-4c55-9a8e-2f1d3c4b5a69"_s},
        {u"created_at"_s, u"gte.2024-01-01T00:00:00Z"_s}, {u"covers"_s, u"not.is.null"_s},
        {u"notes"_s, u"ilike.*carb*"_s}, {u"paid"_s, u"is.true"_s}, {u"total"_s, u"lt.12.5"_s}},
    {{u"columns"_s, u"\"status\",covers"_s}, {u"select"_s, u"n:order_number::text,tables!table_id(id)"_s},
        {u"apikey"_s, u"x"_s}, {u"order_number"_s, u"not.in.(1,2,3)"_s}},
    {{u"or"_s, u"(status.eq.\"a,(b)\",and(covers.gt.1,not.or(paid.is.true,total.lt.3)))"_s},
        {u"order_items.not.and"_s, u"(status.in.(x,y),id.not.eq.1)"_s}},
};

// Pieces of the syntax, so damage often lands on something the parser looks at.
const QStringList kTokens = {u"("_s, u")"_s, u","_s, u"\""_s, u"\\"_s, u"."_s, u":"_s, u"::"_s, u"!"_s, u"*"_s,
    u"in.("_s, u"not."_s, u"eq."_s, u"is."_s, u"like."_s, u"null"_s, u"desc"_s, u"nullsfirst"_s, u"inner"_s,
    u"9223372036854775807"_s, u"-1"_s, u"1099511627777"_s, u"order_items"_s, u"tables"_s, u"id"_s, u"status"_s, u"%"_s,
    u" "_s, QString(QChar(0)), QString(QChar(0xD800)), u"🍝"_s, u"2024-13-45T99:99:99+99:99"_s, u"1e999"_s};

const QStringList kKeys = {u"select"_s, u"order"_s, u"limit"_s, u"offset"_s, u"columns"_s, u"on_conflict"_s,
    u"status"_s, u"id"_s, u"order_items.status"_s, u"order_items.limit"_s, u"order_items.offset"_s, u"tables.order"_s,
    u"a.b.c.d"_s, u"or"_s, u"x.and"_s, u"not.or"_s, u"covers"_s};

class QueryDamage {
public:
    explicit QueryDamage(quint32 seed)
        : m_random(seed)
    {
    }

    QueryList damaged(QueryList query)
    {
        for (int i = m_random.bounded(1, 6); i > 0; --i)
            damage(query);
        return query;
    }

private:
    void damage(QueryList &query)
    {
        const int kind = m_random.bounded(8);
        if (kind == 0 || query.isEmpty()) {
            query.append({pick(kKeys), pick(kTokens) + pick(kTokens)});
            return;
        }
        auto &[key, value] = query[m_random.bounded(int(query.size()))];
        switch (kind) {
        case 1:
            key = damagedText(key);
            break;
        case 2:
            // Many of one thing: long lists, deep nesting, many filters.
            if (m_random.bounded(2) == 0)
                value = u"in.("_s + QStringList(m_random.bounded(900, 1100), u"7"_s).join(u',') + u')';
            else
                value = QString(m_random.bounded(1, 40), u'(') + value + QString(m_random.bounded(1, 40), u')');
            break;
        case 3:
            for (int i = m_random.bounded(1, 120); i > 0; --i)
                query.append({u"id"_s, u"neq.1"_s});
            break;
        default:
            value = damagedText(value);
            break;
        }
    }

    QString damagedText(QString text)
    {
        const int at = text.isEmpty() ? 0 : m_random.bounded(int(text.size()) + 1);
        switch (m_random.bounded(4)) {
        case 0:
            return text.insert(at, pick(kTokens));
        case 1:
            return text.remove(at, m_random.bounded(1, 6));
        case 2:
            return text.insert(at, text.mid(at, m_random.bounded(1, 20)).repeated(m_random.bounded(1, 5)));
        default:
            return text.insert(at, QChar(char16_t(m_random.bounded(1, 0xFFFF))));
        }
    }

    QString pick(const QStringList &list) { return list.at(m_random.bounded(int(list.size()))); }

    QRandomGenerator m_random;
};

TableSchema ordersSchema()
{
    return {.name = u"orders"_s,
        .columns
        = {{u"id"_s, ColumnType::uuid}, {u"status"_s, ColumnType::text}, {u"order_number"_s, ColumnType::integer},
            {u"covers"_s, ColumnType::integer}, {u"total"_s, ColumnType::real}, {u"paid"_s, ColumnType::boolean},
            {u"created_at"_s, ColumnType::timestamp}, {u"notes"_s, ColumnType::json}},
        .primaryKey = {u"id"_s}};
}

int depthOf(const QList<SelectItem> &items)
{
    int deepest = 0;
    for (const SelectItem &item : items)
        deepest = qMax(deepest, item.kind == SelectItem::Kind::embed ? 1 + depthOf(item.children) : 0);
    return deepest;
}

// Checks the filters of a group (or a level) at nesting `depth`; counts their leaves.
void verifyConditions(const QList<Condition> &conditions, int depth, qsizetype &filters)
{
    static const QStringList operators{
        u"eq"_s, u"neq"_s, u"gt"_s, u"gte"_s, u"lt"_s, u"lte"_s, u"like"_s, u"ilike"_s, u"in"_s, u"is"_s};
    QVERIFY(depth <= 8);
    for (const Condition &condition : conditions) {
        if (condition.op == u"or" || condition.op == u"and") {
            QVERIFY(!condition.children.isEmpty());
            verifyConditions(condition.children, depth + 1, filters);
            continue;
        }
        ++filters;
        QVERIFY2(operators.contains(condition.op), qPrintable(condition.op));
        QVERIFY(condition.values.size() <= 1000);
    }
}

// What every accepted plan must respect, whatever it was made from.
void verifyBounded(const QueryPlan &plan)
{
    constexpr qint64 largestCount = qint64(1) << 40;
    qsizetype filters = 0;
    for (const LevelOptions &level : plan.levels) {
        verifyConditions(level.conditions, 0, filters);
        for (const std::optional<qint64> &count : {level.limit, level.offset})
            QVERIFY(!count || (*count >= 0 && *count <= largestCount));
    }
    QVERIFY(filters <= 100);
    QVERIFY(depthOf(plan.select) <= 6);
}

} // namespace

class TestQueryParserFuzz : public QObject {
    Q_OBJECT

private slots:
    void damagedQueriesNeverCrash();
};

void TestQueryParserFuzz::damagedQueriesNeverCrash()
{
    const TableSchema orders = ordersSchema();
    int planned = 0;
    int refused = 0;
    for (quint32 seed = 1; seed <= 3000; ++seed) {
        const QueryList query = QueryDamage(seed).damaged(kSeeds.at(seed % kSeeds.size()));
        try {
            const QueryPlan plan = parseQueryPlan(query);
            verifyBounded(plan);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(u"seed %1"_s.arg(seed)));
            // The SQL of every level, on both engines, as if each were the orders table.
            for (const Dialect dialect : {Dialect::sqlite, Dialect::postgres}) {
                for (const LevelOptions &level : plan.levels) {
                    conditionsSql(orders, u"\"t0\""_s, level.conditions, dialect);
                    orderSql(orders, u"\"t0\""_s, level.order);
                }
            }
            ++planned;
        } catch (const RestError &error) {
            QVERIFY2(error.status == 400 && !error.code.isEmpty(), qPrintable(u"seed %1"_s.arg(seed)));
            ++refused;
        }
    }
    // Both outcomes must have been reached, or the damage was not exercising the parser.
    QVERIFY(planned > 0);
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestQueryParserFuzz)
#include "tst_query_parser_fuzz.moc"

#pragma once

#include "http/http_message.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna::server {

// One term of a select list: "*", a column, or an embedded relation with its own terms.
struct SelectItem {
    enum class Kind { star, column, embed };
    Kind kind = Kind::column;
    QString name; // column or related table
    QString alias; // the key in the reply; empty means the name
    QString hint; // "rel!hint(…)": the foreign key column that picks the relationship
    bool inner = false;
    QList<SelectItem> children;

    QString key() const { return alias.isEmpty() ? name : alias; }
};

// One filter, or with op "or"/"and" a group of them (no column).
struct Condition {
    QString column;
    QString op; // eq, neq, gt, gte, lt, lte, like, ilike, in, is; or, and
    bool negated = false;
    QString value; // all but "in"
    QStringList values; // "in"
    QList<Condition> children; // "or", "and"
};

struct OrderTerm {
    QString column;
    bool descending = false;
    bool nullsFirst = false;
};

// Filters, order and paging of one level of the reply: the table itself ("") or an
// embedded relation, addressed by the dotted path of its keys ("order_items").
struct LevelOptions {
    QList<Condition> conditions;
    QList<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

struct QueryPlan {
    QList<SelectItem> select;
    QHash<QString, LevelOptions> levels;
    QStringList columns; // "columns=" of a bulk insert; empty when absent
    QString onConflict;
};

// Reads the query string of a data API request; throws RestError PGRST100 on what it
// cannot parse. Names are only checked for shape here; the schema check comes later.
QueryPlan parseQueryPlan(const QueryList &query);

QList<SelectItem> parseSelect(const QString &text);

} // namespace orvenna::server

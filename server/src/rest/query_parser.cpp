#include "rest/query_parser.h"

#include "rest/rest_errors.h"

#include <QRegularExpression>

#include <limits>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Deeper embedding than this is refused rather than walked.
constexpr int maxEmbedDepth = 6;
// Every select term is a column fetched or a query run per level; the app's widest
// select has a few dozen.
constexpr int maxSelectTerms = 200;
// Filters join into one AND chain per statement; SQLite refuses expression trees
// deeper than 1,000, and no screen of the app sends more than a handful.
constexpr int maxFilters = 100;
// Groups nest at most this deep; no hand-written filter comes close.
constexpr int maxGroupDepth = 8;
// Longest in-list: the app's lists are a restaurant's staff or a few statuses.
constexpr qsizetype maxInListValues = 1000;
// SQLite refuses more than 2,000 ORDER BY terms; a handful is all any list sorts by.
constexpr qsizetype maxOrderTerms = 32;
// Far above any restaurant's row count and far below 2^63, so offset + limit and the
// reply's Content-Range cannot overflow.
constexpr qint64 maxRowCount = qint64(1) << 40;

bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return pattern.match(name).hasMatch();
}

void requireIdentifier(const QString &name, const QString &what)
{
    if (!isIdentifier(name))
        throwBadQuery(u"failed to parse %1 parameter"_s.arg(what), u"unexpected \"%1\""_s.arg(name.left(80)));
}

// Splits on commas outside parentheses and double quotes, each piece as written. Stops
// once it holds more than `enough` pieces: all a caller refusing longer lists needs.
QStringList splitTopLevel(
    const QString &text, const QString &what, qsizetype enough = std::numeric_limits<qsizetype>::max())
{
    QStringList parts;
    qsizetype start = 0;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth < 0) {
            throwBadQuery(u"failed to parse %1 parameter"_s.arg(what), u"unbalanced parentheses"_s);
        } else if (c == u',' && depth == 0) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
            if (parts.size() > enough)
                return parts;
        }
    }
    if (depth != 0 || quoted)
        throwBadQuery(u"failed to parse %1 parameter"_s.arg(what), u"unbalanced parentheses or quotes"_s);
    parts.append(text.sliced(start));
    return parts;
}

QList<SelectItem> parseSelectAt(const QString &text, int depth, int &terms)
{
    if (depth > maxEmbedDepth)
        throwBadQuery(u"failed to parse select parameter"_s, u"embedding is nested too deeply"_s);
    QList<SelectItem> items;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {SelectItem{.kind = SelectItem::Kind::star}};
    for (QString part : splitTopLevel(trimmed, u"select"_s, maxSelectTerms)) {
        if (++terms > maxSelectTerms)
            throwBadQuery(
                u"failed to parse select parameter"_s, u"a select holds at most %1 terms"_s.arg(maxSelectTerms));
        part = part.trimmed();
        SelectItem item;
        if (part == u"*") {
            item.kind = SelectItem::Kind::star;
            items.append(item);
            continue;
        }
        const qsizetype open = part.indexOf(u'(');
        QString head = open < 0 ? part : part.left(open);
        // "alias:name", but not a "::cast".
        const qsizetype colon = head.indexOf(u':');
        if (colon > 0 && head.mid(colon, 2) != u"::") {
            item.alias = head.left(colon).trimmed();
            requireIdentifier(item.alias, u"select"_s);
            head = head.mid(colon + 1);
        }
        if (open < 0) {
            const qsizetype cast = head.indexOf(u"::");
            if (cast >= 0)
                head = head.left(cast); // values keep their stored type
            item.name = head.trimmed();
            requireIdentifier(item.name, u"select"_s);
            items.append(item);
            continue;
        }
        if (!part.endsWith(u')'))
            throwBadQuery(u"failed to parse select parameter"_s, u"unexpected text after \"%1\""_s.arg(head.left(80)));
        QStringList nameParts = head.split(u'!');
        item.kind = SelectItem::Kind::embed;
        item.name = nameParts.takeFirst().trimmed();
        requireIdentifier(item.name, u"select"_s);
        for (const QString &modifier : nameParts) {
            if (modifier == u"inner")
                item.inner = true;
            else if (modifier == u"left")
                item.inner = false;
            else if (item.hint.isEmpty() && isIdentifier(modifier))
                item.hint = modifier;
            else
                throwBadQuery(u"failed to parse select parameter"_s, u"unexpected \"!%1\""_s.arg(modifier.left(80)));
        }
        item.children = parseSelectAt(part.mid(open + 1, part.size() - open - 2), depth + 1, terms);
        items.append(item);
    }
    return items;
}

QString unquote(QString element)
{
    element = element.trimmed();
    if (element.size() >= 2 && element.startsWith(u'"') && element.endsWith(u'"')) {
        QString out;
        for (qsizetype i = 1; i < element.size() - 1; ++i) {
            if (element.at(i) == u'\\' && i + 1 < element.size() - 1)
                ++i;
            out += element.at(i);
        }
        return out;
    }
    return element;
}

Condition parseCondition(const QString &column, const QString &text)
{
    static const QStringList operators{
        u"eq"_s, u"neq"_s, u"gt"_s, u"gte"_s, u"lt"_s, u"lte"_s, u"like"_s, u"ilike"_s, u"in"_s, u"is"_s};
    Condition condition{.column = column};
    QString rest = text;
    if (rest.startsWith(u"not.")) {
        condition.negated = true;
        rest = rest.mid(4);
    }
    const qsizetype dot = rest.indexOf(u'.');
    condition.op = dot < 0 ? rest : rest.left(dot);
    if (dot < 0 || !operators.contains(condition.op))
        throwBadQuery(u"\"failed to parse filter (%1)\" (line 1, column 1)"_s.arg(text.left(80)),
            u"unknown or missing operator"_s);
    const QString value = rest.mid(dot + 1);
    if (condition.op == u"in") {
        if (!value.startsWith(u'(') || !value.endsWith(u')'))
            throwBadQuery(u"\"failed to parse filter (%1)\" (line 1, column 1)"_s.arg(text.left(80)),
                u"an in list is written (a,b,…)"_s);
        const QString inner = value.mid(1, value.size() - 2);
        if (!inner.trimmed().isEmpty()) {
            const QStringList elements = splitTopLevel(inner, u"filter"_s, maxInListValues);
            if (elements.size() > maxInListValues)
                throwBadQuery(u"\"failed to parse filter (%1)\" (line 1, column 1)"_s.arg(text.left(80)),
                    u"an in list holds at most %1 values"_s.arg(maxInListValues));
            for (const QString &element : elements)
                condition.values.append(unquote(element));
        }
    } else if (condition.op == u"is") {
        condition.value = value.toLower();
        if (condition.value != u"null" && condition.value != u"true" && condition.value != u"false"
            && condition.value != u"unknown")
            throwBadQuery(u"\"failed to parse filter (%1)\" (line 1, column 1)"_s.arg(text.left(80)),
                u"is takes null, true, false or unknown"_s);
    } else {
        condition.value = value;
    }
    return condition;
}

[[noreturn]] void throwBadGroup(const QString &text, const QString &details)
{
    throwBadQuery(u"\"failed to parse logic tree (%1)\" (line 1, column 1)"_s.arg(text.left(80)), details);
}

// "or"/"and" with an optional "not." before it: the group's operator, or empty.
QString groupOperator(const QString &head, bool &negated)
{
    negated = head.startsWith(u"not.");
    const QString op = negated ? head.mid(4) : head;
    return op == u"or" || op == u"and" ? op : QString();
}

// A group's "(a.eq.1,and(b.eq.2,c.lt.3))"; `filters` counts every leaf against the
// request's limit.
Condition parseGroup(const QString &op, bool negated, const QString &text, int depth, int &filters)
{
    if (depth > maxGroupDepth)
        throwBadGroup(text, u"logic trees nest at most %1 deep"_s.arg(maxGroupDepth));
    if (!text.startsWith(u'(') || !text.endsWith(u')') || text.size() < 3)
        throwBadGroup(text, u"a logic tree is written (filter,filter,…)"_s);
    Condition group{.op = op, .negated = negated};
    for (const QString &element : splitTopLevel(text.mid(1, text.size() - 2), u"filter"_s, maxFilters)) {
        const QString term = element.trimmed();
        const qsizetype open = term.indexOf(u'(');
        bool innerNegated = false;
        const QString innerOp = open < 0 ? QString() : groupOperator(term.left(open), innerNegated);
        if (!innerOp.isEmpty()) {
            group.children.append(parseGroup(innerOp, innerNegated, term.mid(open), depth + 1, filters));
            continue;
        }
        const qsizetype dot = term.indexOf(u'.');
        if (dot < 0)
            throwBadGroup(term, u"a filter is written column.operator.value"_s);
        const QString column = term.left(dot);
        requireIdentifier(column, u"filter"_s);
        if (++filters > maxFilters)
            throwBadQuery(u"too many filters"_s, u"a request holds at most %1 filters"_s.arg(maxFilters));
        Condition condition = parseCondition(column, term.mid(dot + 1));
        // Inside a group a value may be quoted to hold commas or parentheses.
        condition.value = unquote(condition.value);
        group.children.append(condition);
    }
    return group;
}

QList<OrderTerm> parseOrder(const QString &text)
{
    QList<OrderTerm> terms;
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.size() > maxOrderTerms)
        throwBadQuery(u"failed to parse order (%1)"_s.arg(text.left(80)),
            u"an order holds at most %1 terms"_s.arg(maxOrderTerms));
    for (const QString &part : parts) {
        QStringList pieces = part.trimmed().split(u'.');
        OrderTerm term{.column = pieces.takeFirst()};
        requireIdentifier(term.column, u"order"_s);
        bool explicitNulls = false;
        for (const QString &piece : pieces) {
            if (piece == u"asc")
                term.descending = false;
            else if (piece == u"desc")
                term.descending = true;
            else if (piece == u"nullsfirst" || piece == u"nullslast") {
                term.nullsFirst = piece == u"nullsfirst";
                explicitNulls = true;
            } else
                throwBadQuery(
                    u"failed to parse order (%1)"_s.arg(part.left(80)), u"unexpected \"%1\""_s.arg(piece.left(80)));
        }
        // The database's default: nulls sort as the largest value.
        if (!explicitNulls)
            term.nullsFirst = term.descending;
        terms.append(term);
    }
    return terms;
}

qint64 parseCount(const QString &name, const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > maxRowCount)
        throwBadQuery(u"failed to parse %1 parameter (%2)"_s.arg(name, text.left(80)),
            u"expected an integer from 0 to %1"_s.arg(maxRowCount));
    return value;
}

// "order_items.status" -> level "order_items", name "status".
std::pair<QString, QString> splitPath(const QString &key)
{
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot < 0)
        return {QString(), key};
    const QString level = key.left(dot);
    for (const QString &segment : level.split(u'.'))
        requireIdentifier(segment, u"embedded resource"_s);
    return {level, key.mid(dot + 1)};
}

} // namespace

QList<SelectItem> parseSelect(const QString &text)
{
    int terms = 0;
    return parseSelectAt(text, 0, terms);
}

QueryPlan parseQueryPlan(const QueryList &query)
{
    QueryPlan plan;
    plan.select = {SelectItem{.kind = SelectItem::Kind::star}};
    int filters = 0;
    for (const auto &[key, value] : query) {
        if (key == u"select") {
            plan.select = parseSelect(value);
        } else if (key == u"columns") {
            const QStringList columns = value.split(u',', Qt::SkipEmptyParts);
            if (columns.size() > maxSelectTerms)
                throwBadQuery(
                    u"failed to parse columns parameter"_s, u"columns holds at most %1 names"_s.arg(maxSelectTerms));
            for (const QString &column : columns) {
                plan.columns.append(unquote(column));
                requireIdentifier(plan.columns.last(), u"columns"_s);
            }
        } else if (key == u"on_conflict") {
            plan.onConflict = value;
        } else if (key == u"apikey") {
            continue;
        } else {
            // "not.or" and "items.not.or" carry the negation in the key.
            const bool notGroup = key == u"not.or" || key == u"not.and" || key.endsWith(u".not.or")
                || key.endsWith(u".not.and");
            QString path = key;
            if (notGroup)
                path.remove(path.lastIndexOf(u"not."_s), 4);
            const auto [level, name] = splitPath(path);
            LevelOptions &options = plan.levels[level];
            if (name == u"or" || name == u"and")
                options.conditions.append(parseGroup(name, notGroup, value, 1, filters));
            else if (name == u"order")
                options.order = parseOrder(value);
            else if (name == u"limit")
                options.limit = parseCount(name, value);
            else if (name == u"offset")
                options.offset = parseCount(name, value);
            else {
                requireIdentifier(name, u"filter"_s);
                if (++filters > maxFilters)
                    throwBadQuery(u"too many filters"_s, u"a request holds at most %1 filters"_s.arg(maxFilters));
                options.conditions.append(parseCondition(name, value));
            }
        }
    }
    return plan;
}

} // namespace orvenna::server

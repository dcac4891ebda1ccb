#include "rest/rest_errors.h"

#include <QJsonObject>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

HttpResponse RestError::toResponse() const
{
    return HttpResponse::json(status,
        QJsonObject{{u"code"_s, orNull(code)}, {u"message"_s, orNull(message)}, {u"details"_s, orNull(details)},
            {u"hint"_s, orNull(hint)}});
}

void throwBadQuery(const QString &message, const QString &details)
{
    throw RestError{400, u"PGRST100"_s, message, details, {}};
}

void throwUnknownColumn(const QString &table, const QString &column)
{
    throw RestError{400, u"42703"_s, u"column %1.%2 does not exist"_s.arg(table, column), {}, {}};
}

void throwInvalidValue(const QString &typeName, const QString &value)
{
    throw RestError{400, u"22P02"_s, u"invalid input syntax for type %1: \"%2\""_s.arg(typeName, value), {}, {}};
}

void throwPolicyViolation(bool signedIn, const QString &message)
{
    throw RestError{signedIn ? 403 : 401, u"42501"_s, message, {}, {}};
}

[[noreturn]] void throwNotSingle(qsizetype rows)
{
    throw RestError{406, u"PGRST116"_s, u"Cannot coerce the result to a single JSON object"_s,
        u"The result contains %1 rows"_s.arg(rows), {}};
}

RestError restErrorOf(const SqlError &error)
{
    // The engine's own words name constraints, columns and the values written, and
    // differ between engines: they stay in the log. Clients map by the SQLSTATE.
    const QString state = error.sqlState();
    if (state == u"23505")
        return {409, state, u"duplicate key value violates unique constraint"_s, {}, {}};
    if (state == u"23503")
        return {409, state, u"insert, update or delete violates foreign key constraint"_s, {}, {}};
    if (state == u"23502")
        return {400, state, u"null value violates not-null constraint"_s, {}, {}};
    if (state == u"23514")
        return {400, state, u"new row violates check constraint"_s, {}, {}};
    if (state.startsWith(u"22"))
        return {400, state, u"invalid input value"_s, {}, {}};
    if (state == u"55P03" || state == u"40001" || state == u"40P01")
        return {503, state, u"could not serialize access, try again"_s, {}, {}};
    if (state == u"57014")
        return {503, state, u"canceling statement due to statement timeout"_s, {},
            u"Read less at once: fewer embeds, a filter or a limit."_s};
    // Anything else is our fault.
    return {500, state, u"internal error"_s, {}, {}};
}

} // namespace orvenna::server

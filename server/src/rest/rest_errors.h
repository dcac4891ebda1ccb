#pragma once

#include "http/http_message.h"
#include "store/database.h"

#include <QString>

namespace orvenna::server {

// A request the data API refuses, in the platform's error form
// {code, message, details, hint} (null where empty).
struct RestError {
    int status = 400;
    QString code;
    QString message;
    QString details;
    QString hint;

    HttpResponse toResponse() const;
};

[[noreturn]] void throwBadQuery(const QString &message, const QString &details = {});
[[noreturn]] void throwUnknownColumn(const QString &table, const QString &column);
[[noreturn]] void throwInvalidValue(const QString &typeName, const QString &value);
// A reply asked for as one object (Accept: application/vnd.pgrst.object+json) that has
// another number of rows: 406 PGRST116.
[[noreturn]] void throwNotSingle(qsizetype rows);
// A row policy refusal: 403 for a signed-in caller, 401 for nobody.
[[noreturn]] void throwPolicyViolation(bool signedIn, const QString &message);

// The reply for a failed statement, by its SQLSTATE.
RestError restErrorOf(const SqlError &error);

} // namespace orvenna::server

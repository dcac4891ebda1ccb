#pragma once

#include "auth/caller.h"
#include "functions/row_writer.h"
#include "http/http_message.h"
#include "policy/memberships.h"
#include "server_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvenna::server {

class Mailer;

// One call of a server function: who calls, with which body, inside which
// transaction, and the rows it wrote.
struct FunctionCall {
    ServerContext &context;
    Mailer &mailer;
    const HttpRequest &request;
    Caller caller;
    QJsonObject body;
    RowWriter rows;
    // Password work a function has done before its transaction, off the serving thread.
    struct {
        QByteArray hash; // of the body's password, for an account to create
        QByteArray checked; // the stored hash the body's password was checked against...
        bool matches = false; // ...and whether it matched
    } password;

    // A text field of the body, trimmed; VALIDATION_ERROR when missing or blank and required.
    QString text(const char *key, bool required = true) const;
    std::optional<QString> optionalText(const char *key) const;
    // A whole number of the body within [min, max]; VALIDATION_ERROR otherwise.
    int integer(const char *key, int min, int max, std::optional<int> fallback = std::nullopt) const;

    // The caller's active membership in the body's restaurant_id; FORBIDDEN otherwise.
    Membership membership() const;
    // The same, also requiring one of `roles` (the owner always passes).
    Membership membershipWithRole(std::initializer_list<const char *> roles) const;
    Membership membershipWithPermission(const QString &permission) const;

    // The stored hash of `password`, and whether `password` matches `stored`, worked out
    // on the password threads; RATE_LIMITED when the caller's place has its share waiting.
    QCoro::Task<QByteArray> passwordHashOf(QString password);
    QCoro::Task<bool> passwordMatches(QByteArray stored, QString password);
};

struct FunctionReply {
    int status = 200;
    QJsonObject body;
};

} // namespace orvenna::server

#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvenna {

struct ErrorDetails {
    std::optional<QString> code;
    std::optional<QString> message;
};

// Reads the code and message out of a server-function reply body (decoded JSON or
// text). Never fails: anything unreadable gives no code.
ErrorDetails parseErrorDetails(const QJsonValue &body);

} // namespace orvenna

#pragma once

#include "core/errors/app_error_action.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvenna {

struct CatalogueEntry {
    QString message;
    std::optional<AppErrorAction> action;
};

// The application's fixed vocabulary of failures, looked up by exact code.
const CatalogueEntry *findCatalogueEntry(const QString &code);

// Codes whose message sent by the server is shown instead of the catalogue's.
bool serverMessageWins(const QString &code);

// The code of a failure that carries only an HTTP status (none counts as any other).
QString codeForStatus(std::optional<int> status);

// A candidate code in its text form, trimmed, when it is an upper-case identifier.
std::optional<QString> validErrorCode(const QJsonValue &candidate);

} // namespace orvenna

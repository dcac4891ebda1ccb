#pragma once

#include <QString>

#include <optional>

namespace orvenna {

// The Italian sentence for a message of the authentication service (which speaks
// English), or none when the message is not one the service sends.
std::optional<QString> italianAuthMessage(const QString &serviceMessage);

} // namespace orvenna

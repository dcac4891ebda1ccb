#pragma once

#include <QString>
#include <QStringList>

namespace orvenna::server {

// Whether a sign-in may end at `target`, which then receives the caller's tokens or
// auth code. An entry names one address: scheme, host, port and path must be the
// same. An entry ending in "*" also allows every path that starts with its own, on
// that same scheme, host and port; the wildcard never reaches into the host or port.
// The target's query and fragment are free. Targets carrying user info, backslashes,
// blanks or control characters, or "." and ".." path segments, are refused: browsers
// read those differently from a URL parser.
bool redirectAllowed(const QString &target, const QStringList &allowList);

} // namespace orvenna::server

#pragma once

#include <QString>
#include <QUrl>

namespace orvenna {

// The server address a user typed, as the program connects to it: white space and
// trailing slashes gone, http or https only, a host required. Anything else throws an
// AppException that says in Italian how to write it; no scheme is guessed, so an
// address never drops to plain HTTP without the user writing it.
QUrl typedServerAddress(const QString &typed);

} // namespace orvenna

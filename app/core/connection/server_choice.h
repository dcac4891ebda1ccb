#pragma once

#include "core/preferences/preferences.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvenna {

// The server this run connects to. The publishable key is empty when only the address
// is known (given on the command line): the connect page then asks the server for it.
struct ServerChoice {
    QUrl url;
    QString publishableKey;

    bool isComplete() const { return url.isValid() && !url.isEmpty() && !publishableKey.trimmed().isEmpty(); }
};

// The server the user connected to last, as stored in the preferences; none when
// nothing is stored.
std::optional<ServerChoice> storedServer(const Preferences &preferences);
void storeServer(Preferences &preferences, const ServerChoice &server);

// First found wins: `--server URL` among the arguments, the stored server, then
// `built` (the values compiled in, possibly empty).
ServerChoice chooseServer(const QStringList &arguments, const Preferences &preferences, const ServerChoice &built);

} // namespace orvenna

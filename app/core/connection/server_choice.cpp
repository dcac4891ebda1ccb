#include "core/connection/server_choice.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QString kUrlKey = u"server/url"_s;
const QString kKeyKey = u"server/publishable_key"_s;

std::optional<QString> serverArgument(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--server" && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(u"--server="))
            return arguments[i].section(u'=', 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<ServerChoice> storedServer(const Preferences &preferences)
{
    const std::optional<QString> url = preferences.text(kUrlKey);
    const std::optional<QString> key = preferences.text(kKeyKey);
    if (!url || !key)
        return std::nullopt;
    ServerChoice stored{QUrl(*url), *key};
    return stored.isComplete() ? std::optional(stored) : std::nullopt;
}

void storeServer(Preferences &preferences, const ServerChoice &server)
{
    preferences.setText(kUrlKey, server.url.toString());
    preferences.setText(kKeyKey, server.publishableKey);
}

ServerChoice chooseServer(const QStringList &arguments, const Preferences &preferences, const ServerChoice &built)
{
    if (const std::optional<QString> given = serverArgument(arguments)) {
        // A key already known for the same address still holds.
        const QUrl url(given->trimmed());
        for (const std::optional<ServerChoice> &known : {storedServer(preferences), std::optional(built)})
            if (known && known->isComplete() && known->url.matches(url, QUrl::StripTrailingSlash))
                return *known;
        return {url, {}};
    }
    if (const std::optional<ServerChoice> stored = storedServer(preferences))
        return *stored;
    return built;
}

} // namespace orvenna

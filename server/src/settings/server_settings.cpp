#include "settings/server_settings.h"

#include <QCommandLineParser>
#include <QStandardPaths>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

struct Flag {
    const char *name;
    const char *valueName;
    const char *help;
};

constexpr Flag kFlags[] = {
    {"listen", "HOST:PORT", "Address to listen on (default 127.0.0.1:54321)."},
    {"data-dir", "DIR", "Folder for the database, secrets and outbox (default: the user's data folder)."},
    {"database", "URL",
        "sqlite:///path/file.sqlite or postgresql://user:pass@host:port/db (default: DIR/orvenna.sqlite)."},
    {"publishable-key", "KEY", "Publishable key clients must send (default: generated once and kept in DIR)."},
    {"email-confirmation", "on|off", "Whether new accounts must confirm their e-mail (default on)."},
    {"announce", "on|off|auto",
        "Announce the server on the local network through Avahi (default auto: when listening beyond this machine)."},
    {"smtp-url", "URL", "smtp://user:pass@host:port for sending e-mail (default: .eml files in DIR/outbox)."},
    {"mail-from", "ADDR", "Sender address of e-mails."},
    {"site-url", "URL", "Public address of this server, used in e-mail links."},
    {"tls-cert", "FILE", "Certificate (PEM) for HTTPS and WSS."},
    {"tls-key", "FILE", "Private key (PEM) for HTTPS and WSS."},
    {"max-body-bytes", "N", "Largest accepted request body (default 1048576)."},
    {"max-connections", "N", "Open connections at most, kept below the descriptor limit (default 1000)."},
    {"max-connections-per-address", "N",
        "Open connections at most from one address or IPv6 /64; all devices behind one NAT share it (default 128)."},
    {"header-timeout-seconds", "N", "Time a client has to send a request's headers (default 10)."},
    {"body-timeout-seconds", "N", "Time a client has to send a request's body (default 60)."},
    {"idle-timeout-seconds", "N", "How long a kept-alive connection may wait for its next request (default 30)."},
    {"websocket-timeout-seconds", "N",
        "How long a WebSocket may stay silent before it is closed; clients beat every 25-30 s (default 60)."},
    {"jwt-secret-file", "FILE",
        "File holding the JWT secret; every server process on one database must use the same (default: "
        "DIR/jwt_secret)."},
    {"jwt-expiry", "SECONDS", "Lifetime of an access token; clients refresh it before it ends (default 3600)."},
    {"redirect-allow", "URLS", "Comma-separated redirect addresses allowed after sign-in."},
    {"google-authorize-url", "URL", "Google (OpenID) authorization endpoint."},
    {"google-token-url", "URL", "Google token endpoint."},
    {"google-userinfo-url", "URL", "Google user-info endpoint."},
    {"google-client-id", "ID", "Google OAuth client id (the secret comes from ORVENNA_GOOGLE_CLIENT_SECRET)."},
    {"stt-url", "URL", "OpenAI-compatible transcription endpoint (the key comes from ORVENNA_STT_API_KEY)."},
    {"stt-model", "NAME", "Transcription model (default whisper-1)."},
    {"stt-max-seconds", "N", "Longest recording accepted for transcription (default 30)."},
    {"llm-url", "URL", "OpenAI-compatible chat endpoint that interprets voice orders (key from ORVENNA_LLM_API_KEY)."},
    {"llm-model", "NAME", "Model of the chat endpoint; both --llm-url and --llm-model turn it on."},
};

QString envName(const char *flag)
{
    return u"ORVENNA_"_s + QString::fromLatin1(flag).toUpper().replace(u'-', u'_');
}

// HOST:PORT, the host a numeric address (IPv6 in brackets) or "localhost".
bool readListenAddress(const QString &listen, ServerSettings &s)
{
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&portOk) : 0;
    QString hostText = colon > 0 ? listen.left(colon) : QString();
    if (hostText.startsWith(u'[') && hostText.endsWith(u']'))
        hostText = hostText.mid(1, hostText.size() - 2);
    if (hostText == u"localhost")
        hostText = u"127.0.0.1"_s;
    const QHostAddress host(hostText);
    if (!portOk || port > 65535 || host.isNull())
        return false;
    s.host = host;
    s.port = quint16(port);
    return true;
}

} // namespace

QString ServerSettings::listenText() const
{
    const QString address
        = host.protocol() == QAbstractSocket::IPv6Protocol ? u"[%1]"_s.arg(host.toString()) : host.toString();
    return u"%1:%2"_s.arg(address).arg(port);
}

QString ServerSettings::externalUrl() const
{
    if (!siteUrl.isEmpty())
        return siteUrl;
    return (tlsCert.isEmpty() ? u"http://"_s : u"https://"_s) + listenText();
}

SettingsOutcome parseServerSettings(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"orvenna-server: the Orvenna backend (auth, data API, functions, realtime)."_s);
    const QCommandLineOption help = parser.addHelpOption();
    for (const Flag &flag : kFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(flag.name),
            QString::fromLatin1(flag.help) + u" [env "_s + envName(flag.name) + u"]"_s,
            QString::fromLatin1(flag.valueName)));
    }
    if (!parser.parse(arguments))
        return {std::nullopt, parser.errorText(), 2};
    if (parser.isSet(help))
        return {std::nullopt, parser.helpText(), 0};

    const auto value = [&](const char *name) -> QString {
        const QString flag = QString::fromLatin1(name);
        if (parser.isSet(flag))
            return parser.value(flag);
        return environment.value(envName(name));
    };

    ServerSettings s;
    if (const QString listen = value("listen"); !listen.isEmpty() && !readListenAddress(listen, s))
        return {std::nullopt, u"--listen expects HOST:PORT, got \"%1\""_s.arg(listen), 2};

    s.dataDir = value("data-dir");
    if (s.dataDir.isEmpty())
        s.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/orvenna-server"_s;

    s.databaseUrl = value("database");
    const QString confirmation = value("email-confirmation");
    if (!confirmation.isEmpty() && confirmation != u"on" && confirmation != u"off")
        return {std::nullopt, u"--email-confirmation expects on or off"_s, 2};
    s.emailConfirmation = confirmation != u"off";
    const QString announce = value("announce");
    if (!announce.isEmpty() && announce != u"on" && announce != u"off" && announce != u"auto")
        return {std::nullopt, u"--announce expects on, off or auto"_s, 2};
    s.announceOnLan = announce == u"on" || ((announce.isEmpty() || announce == u"auto") && !s.host.isLoopback());
    s.smtpUrl = value("smtp-url");
    s.mailFrom = value("mail-from");
    s.siteUrl = value("site-url");
    s.tlsCert = value("tls-cert");
    s.tlsKey = value("tls-key");
    if (s.tlsCert.isEmpty() != s.tlsKey.isEmpty())
        return {std::nullopt, u"--tls-cert and --tls-key go together"_s, 2};
    // Each limit keeps its default unless set; durations are given in seconds.
    QString limitProblem;
    const auto readLimit = [&](const char *name, qint64 most, auto &target) {
        const QString text = value(name);
        if (text.isEmpty() || !limitProblem.isEmpty())
            return;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok || number < 1 || number > most) {
            limitProblem = u"--%1 expects a number from 1 to %2"_s.arg(QLatin1StringView(name)).arg(most);
            return;
        }
        using Target = std::remove_reference_t<decltype(target)>;
        if constexpr (std::is_same_v<Target, std::chrono::milliseconds>)
            target = std::chrono::seconds(number);
        else
            target = Target(number);
    };
    constexpr qint64 kHour = 3600;
    readLimit("max-body-bytes", qint64(1) << 40, s.http.maxBodyBytes);
    readLimit("max-connections", 1 << 20, s.http.maxConnections);
    readLimit("max-connections-per-address", 1 << 20, s.http.maxConnectionsPerAddress);
    readLimit("header-timeout-seconds", kHour, s.http.headerDeadline);
    readLimit("body-timeout-seconds", kHour, s.http.bodyDeadline);
    readLimit("idle-timeout-seconds", kHour, s.http.idleTimeout);
    readLimit("websocket-timeout-seconds", kHour, s.http.webSocketSilence);
    readLimit("jwt-expiry", 7 * 24 * kHour, s.jwtExpirySeconds);
    if (!limitProblem.isEmpty())
        return {std::nullopt, limitProblem, 2};
    const QString allow = value("redirect-allow");
    if (!allow.isEmpty())
        s.redirectAllowList = allow.split(u',', Qt::SkipEmptyParts);
    s.googleAuthorizeUrl = value("google-authorize-url");
    s.googleTokenUrl = value("google-token-url");
    s.googleUserInfoUrl = value("google-userinfo-url");
    s.googleClientId = value("google-client-id");
    s.googleClientSecret = environment.value(u"ORVENNA_GOOGLE_CLIENT_SECRET"_s).toUtf8();
    s.sttUrl = value("stt-url");
    if (const QString model = value("stt-model"); !model.isEmpty())
        s.sttModel = model;
    s.sttApiKey = environment.value(u"ORVENNA_STT_API_KEY"_s).toUtf8();
    s.llmUrl = value("llm-url");
    s.llmModel = value("llm-model");
    s.llmApiKey = environment.value(u"ORVENNA_LLM_API_KEY"_s).toUtf8();
    if (const QString seconds = value("stt-max-seconds"); !seconds.isEmpty()) {
        bool ok = false;
        s.sttMaxSeconds = seconds.toInt(&ok);
        if (!ok || s.sttMaxSeconds <= 0 || s.sttMaxSeconds > 600)
            return {std::nullopt, u"--stt-max-seconds expects a number from 1 to 600"_s, 2};
    }

    // Processes that share a database must share the secret too, or each refuses the
    // others' tokens; a file named here is created on first start like the default one.
    s.jwtSecretFile = value("jwt-secret-file");
    if (s.jwtSecretFile.isEmpty())
        s.jwtSecretFile = s.dataDir + u"/jwt_secret"_s;
    s.publishableKey = value("publishable-key");
    return {s, {}, 0};
}

} // namespace orvenna::server

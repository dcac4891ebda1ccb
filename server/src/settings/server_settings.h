#pragma once

#include "http/http_limits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna::server {

// Everything the process is told at start: each flag may also come from an
// ORVENNA_<NAME> environment variable (flags win).
struct ServerSettings {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 54321;
    QString dataDir;
    QString databaseUrl; // empty: SQLite file in dataDir
    QString publishableKey; // empty until the data folder is prepared, unless given
    bool emailConfirmation = true;
    bool announceOnLan = false; // published as _orvenna._tcp through Avahi
    QString smtpUrl;
    QString mailFrom;
    QString siteUrl;
    QString tlsCert;
    QString tlsKey;
    HttpLimits http; // body size, deadlines and connection caps
    QStringList redirectAllowList = {QStringLiteral("io.supabase.orvenna://login-callback")};
    QString googleAuthorizeUrl;
    QString googleTokenUrl;
    QString googleUserInfoUrl;
    QString googleClientId;
    QByteArray googleClientSecret; // from the environment only
    QString jwtSecretFile; // where the JWT secret is kept: --jwt-secret-file, else DIR/jwt_secret
    QByteArray jwtSecret; // read from jwtSecretFile when the data folder is prepared, never printed
    qint64 jwtExpirySeconds = 3600; // the lifetime of an access token
    QString sttUrl; // an OpenAI-compatible transcription endpoint
    QString sttModel = QStringLiteral("whisper-1");
    QByteArray sttApiKey; // from the environment only
    int sttMaxSeconds = 30; // the longest recording accepted
    QString llmUrl; // an OpenAI-compatible chat endpoint for voice orders
    QString llmModel;
    QByteArray llmApiKey; // from the environment only

    QString listenText() const;
    QString externalUrl() const;
    bool listensBeyondLoopback() const { return !host.isLoopback(); }
};

struct SettingsOutcome {
    std::optional<ServerSettings> settings;
    QString message; // help text or the reason the settings were refused
    int exitCode = 0;
};

// Reads the command line and the environment into settings, or the help text, or why
// they are refused (exit code 2). Touches no file: the data folder is prepared apart.
SettingsOutcome parseServerSettings(const QStringList &arguments, const QProcessEnvironment &environment);

} // namespace orvenna::server

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real orvenna-server on 127.0.0.1 with a fresh data folder and database (SQLite,
// or with ORVENNA_TEST_POSTGRES a new PostgreSQL database), stopped when destroyed.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList &extraArguments = {});
    ~ServerProcess();

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    QString dataDir() const { return m_dataDir.path(); }
    // The PostgreSQL URL the server uses, or empty for its SQLite file in dataDir().
    QString databaseUrl() const { return m_databaseUrl; }
    QString publishableKey() const;
    // Everything the server wrote to standard error so far.
    QByteArray errorOutput();
    // Ends the process at once (as a crash or power cut would) and starts it again on the same data.
    bool killAndRestart();
    // Ends the process at once; start() brings it back on the same data (and, with a
    // fixed --listen address, the same port).
    void kill();
    bool start();
    // Stops the process where it stands (SIGSTOP), as a machine that hangs does:
    // connections stay open and nothing answers, until resume().
    void pause();
    void resume();
    // A second server process on the same PostgreSQL database with the same secrets,
    // as a restaurant that outgrows one machine runs them.
    std::unique_ptr<ServerProcess> sibling() const;

private:
    ServerProcess(const QStringList &extraArguments, const QString &databaseUrl, const QString &secretsFrom);

    QStringList m_arguments;
    QTemporaryDir m_dataDir;
    QString m_databaseUrl;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// A loopback port free right now, for a server that must come back on the same address.
quint16 freePort();

struct TestReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    QByteArray header(QByteArrayView name) const;
};

// A fresh row id, and an e-mail address no other test uses.
QString newId();
QString uniqueEmail();

// One blocking HTTP request with the publishable key, and a bearer token when given.
TestReply sendRequest(const ServerProcess &server, const QByteArray &method, const QString &pathAndQuery,
    const QByteArray &body = {}, const QByteArray &bearer = {},
    const QList<QPair<QByteArray, QByteArray>> &headers = {});
// One request sent from `from` (another loopback address is another client's place to
// the server) on a connection of its own; status 0 when no answer came.
TestReply sendRequestFrom(const ServerProcess &server, const QHostAddress &from, const QByteArray &method,
    const QString &path, const QByteArray &body = {}, const QByteArray &bearer = {});

// An access token for the user, of a new session recorded in the server's database,
// signed with the server's own secret and valid for `lifetimeSeconds` (negative:
// already expired), so tests need no sign-in flow.
QByteArray signedAccessToken(const ServerProcess &server, const QString &userId, qint64 lifetimeSeconds);

#include "server_process.h"

#include "auth/jwt.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// With ORVENNA_TEST_POSTGRES (an admin URL of a throwaway cluster) every server gets
// a database of its own, so tests never see each other's rows.
QString freshPostgresDatabase()
{
    const QString admin = qEnvironmentVariable("ORVENNA_TEST_POSTGRES");
    if (admin.isEmpty())
        return {};
    const QUrl url(admin);
    const QString name = u"orvenna_"_s + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        if (!db.open() || !QSqlQuery(db).exec(u"CREATE DATABASE "_s + name))
            qFatal("cannot create a test database on %s", qPrintable(admin));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QUrl database = url;
    database.setPath(u"/"_s + name);
    return database.toString();
}

} // namespace

ServerProcess::ServerProcess(const QStringList &extraArguments)
    : m_arguments(extraArguments)
{
    start();
}

ServerProcess::ServerProcess(const QStringList &extraArguments, const QString &databaseUrl, const QString &secretsFrom)
    : m_arguments(extraArguments)
    , m_databaseUrl(databaseUrl)
{
    for (const QString &secret : {u"jwt_secret"_s, u"publishable_key"_s})
        QFile::copy(secretsFrom + u'/' + secret, m_dataDir.path() + u'/' + secret);
    start();
}

std::unique_ptr<ServerProcess> ServerProcess::sibling() const
{
    return std::unique_ptr<ServerProcess>(new ServerProcess(m_arguments, m_databaseUrl, m_dataDir.path()));
}

ServerProcess::~ServerProcess()
{
    if (m_process) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool ServerProcess::start()
{
    m_port = 0;
    m_process = std::make_unique<QProcess>();
    QStringList arguments = {u"--listen"_s, u"127.0.0.1:0"_s, u"--data-dir"_s, m_dataDir.path()};
    if (m_databaseUrl.isEmpty())
        m_databaseUrl = freshPostgresDatabase();
    if (!m_databaseUrl.isEmpty())
        arguments << u"--database"_s << m_databaseUrl;
    arguments << m_arguments;
    m_process->start(QStringLiteral(ORVENNA_SERVER_BINARY), arguments);
    if (!m_process->waitForStarted(10000))
        return false;
    static const QRegularExpression ready(u"^orvenna-server listening on https?://[^ ]+:(\\d+)$"_s);
    QByteArray line;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        if (m_process->canReadLine() || m_process->waitForReadyRead(200)) {
            while (m_process->canReadLine()) {
                line = m_process->readLine().trimmed();
                const QRegularExpressionMatch match = ready.match(QString::fromUtf8(line));
                if (match.hasMatch()) {
                    m_port = quint16(match.captured(1).toUInt());
                    return true;
                }
            }
        }
    }
    qWarning("orvenna-server did not start: %s", m_process->readAllStandardError().constData());
    return false;
}

void ServerProcess::kill()
{
    m_process->kill();
    m_process->waitForFinished(5000);
    m_port = 0;
}

void ServerProcess::pause()
{
    ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void ServerProcess::resume()
{
    ::kill(pid_t(m_process->processId()), SIGCONT);
}

bool ServerProcess::killAndRestart()
{
    kill();
    return start();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString ServerProcess::baseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

QString ServerProcess::publishableKey() const
{
    QFile file(m_dataDir.path() + u"/publishable_key"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll().trimmed());
}

QByteArray ServerProcess::errorOutput()
{
    return m_process ? m_process->readAllStandardError() : QByteArray();
}

QByteArray TestReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestReply sendRequest(const ServerProcess &server, const QByteArray &method, const QString &pathAndQuery,
    const QByteArray &body, const QByteArray &bearer, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.baseUrl() + pathAndQuery));
    request.setRawHeader("apikey", server.publishableKey().toUtf8());
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    TestReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return out;
}

// Written by hand because QNetworkAccessManager cannot choose the local address.
TestReply sendRequestFrom(const ServerProcess &server, const QHostAddress &from, const QByteArray &method,
    const QString &path, const QByteArray &body, const QByteArray &bearer)
{
    QTcpSocket socket;
    if (!socket.bind(from))
        return {};
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        + "apikey: " + server.publishableKey().toUtf8()
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!bearer.isEmpty())
        request += "Authorization: Bearer " + bearer + "\r\n";
    socket.write(request + "\r\n" + body);

    QByteArray raw;
    const QDeadlineTimer deadline(30000);
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (!deadline.hasExpired() && (headerEnd < 0 || raw.size() < headerEnd + 4 + length)) {
        if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        raw += socket.readAll();
        if (headerEnd < 0 && (headerEnd = raw.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray &line : raw.left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
    }
    raw += socket.readAll();
    TestReply reply;
    reply.status = raw.split(' ').value(1).toInt();
    if (headerEnd >= 0)
        reply.body = raw.mid(headerEnd + 4);
    return reply;
}

QByteArray signedAccessToken(const ServerProcess &server, const QString &userId, qint64 lifetimeSeconds)
{
    QFile secret(server.dataDir() + u"/jwt_secret"_s);
    if (!secret.open(QIODevice::ReadOnly))
        return {};
    // The server honours only tokens of sessions it knows; a user that does not exist
    // gets no session, and so a token the server refuses.
    const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        const std::unique_ptr<orvenna::server::Database> db
            = orvenna::server::Database::open(server.databaseUrl(), server.dataDir());
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        db->exec(u"INSERT INTO sessions (id, user_id, created_at, updated_at) VALUES (?, ?, ?, ?)"_s,
            {sessionId, userId, now, now});
    } catch (const orvenna::server::SqlError &) {
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return orvenna::server::JwtCodec(secret.readAll().trimmed())
        .sign(QJsonObject{{u"sub"_s, userId}, {u"aud"_s, u"authenticated"_s}, {u"role"_s, u"authenticated"_s},
            {u"session_id"_s, sessionId}, {u"iat"_s, now}, {u"exp"_s, now + lifetimeSeconds}});
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString uniqueEmail()
{
    return u"u%1@example.it"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

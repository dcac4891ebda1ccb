#include "server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

ServerProcess::ServerProcess(const QStringList &extraArguments) : m_arguments(extraArguments)
{
    start();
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
    const QByteArray database = qgetenv("ORVENNA_TEST_DATABASE_URL");
    if (!database.isEmpty())
        arguments << u"--database"_s << QString::fromUtf8(database);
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

bool ServerProcess::killAndRestart()
{
    m_process->kill();
    m_process->waitForFinished(5000);
    return start();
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
    return u"sb_publishable_"_s + QString::fromUtf8(file.readAll().trimmed());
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
                      const QByteArray &body, const QByteArray &bearer,
                      const QList<QPair<QByteArray, QByteArray>> &headers)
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

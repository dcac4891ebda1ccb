#include "shell/single_instance.h"

#include <QLocalSocket>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 1000;
constexpr qint64 kMaxLinkBytes = 8192;

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxLinkBytes)
                        socket->abort();
                    return;
                }
                const QUrl link(QString::fromUtf8(socket->readLine().trimmed()));
                socket->disconnectFromServer();
                // Only sign-in links of our own scheme are taken from another process.
                if (link.scheme() == linkScheme)
                    emit linkReceived(link);
                emit raiseRequested();
            });
        }
    });
}

bool SingleInstance::handOver(const QUrl &link) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(link.toEncoded() + '\n');
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    // The socket is for this user only.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name))
        return true;
    // A socket left by a program that crashed: nobody answers on it.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

QUrl SingleInstance::linkIn(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        if (url.scheme() == linkScheme)
            return url;
    }
    return {};
}

} // namespace orvenna

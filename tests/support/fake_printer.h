#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A network kitchen printer on 127.0.0.1: it keeps every byte it is sent (status
// requests left out) and answers each status request (DLE EOT 1, 2 or 4) for the
// condition it is given. Stopped, it refuses connections, as a printer switched off.
class FakePrinter {
public:
    enum class Condition { ready, paperOut, coverOpen, silent };

    FakePrinter()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        start();
    }

    void start()
    {
        m_server.listen(QHostAddress::LocalHost, m_port);
        m_port = m_server.serverPort();
    }
    void stop()
    {
        m_server.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }

    // "127.0.0.1:PORT", as the settings page takes it.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    const QByteArray &received() const { return m_received; }
    int statusRequests() const { return m_statusRequests; }

    Condition condition = Condition::ready;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_sockets.append(socket);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(*socket); });
        }
    }

    void read(QTcpSocket &socket)
    {
        QByteArray &pending = m_pending[&socket];
        pending.append(socket.readAll());
        qsizetype used = 0;
        while (used < pending.size()) {
            if (pending.at(used) == 0x10) {
                if (pending.size() - used < 3)
                    break; // the rest of the request is still on its way
                if (pending.at(used + 1) == 0x04) {
                    ++m_statusRequests;
                    if (condition != Condition::silent)
                        socket.write(QByteArray(1, answer(pending.at(used + 2))));
                    used += 3;
                    continue;
                }
            }
            m_received.append(pending.at(used++));
        }
        pending.remove(0, used);
    }

    char answer(char which) const
    {
        const bool paperOut = condition == Condition::paperOut;
        const bool coverOpen = condition == Condition::coverOpen;
        switch (which) {
        case 1:
            return char(0x12 | (paperOut || coverOpen ? 0x08 : 0));
        case 2:
            return char(0x12 | (paperOut ? 0x20 : 0) | (coverOpen ? 0x04 : 0));
        default:
            return char(0x12 | (paperOut ? 0x60 : 0));
        }
    }

    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QByteArray m_received;
    int m_statusRequests = 0;
    // Last, so that it goes first: its connections still find what they write to.
    QTcpServer m_server;
};

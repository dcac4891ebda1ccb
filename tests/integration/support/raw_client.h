#pragma once

#include <QByteArray>
#include <QTcpSocket>

class ServerProcess;

// A client that writes raw bytes to the server and keeps everything the server
// answers: for sending what no well-behaved client would.
class RawClient {
public:
    explicit RawClient(quint16 port);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The connection ended (either side).
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    void send(const QByteArray &bytes);
    // Everything received so far.
    QByteArray received();
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// The status of the first response in `received`, 0 when there is none.
int firstStatus(const QByteArray &received);
// How many responses `received` holds.
qsizetype responseCount(const QByteArray &received);
// A complete GET of the auth health endpoint with the publishable key.
QByteArray healthRequest(const ServerProcess &server, bool close = false);

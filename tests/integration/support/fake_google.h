#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A stand-in for Google's token and user-info endpoints on 127.0.0.1: the code
// "google-code" gives the account of Gina Rossi.
class FakeGoogle : public QObject {
public:
    FakeGoogle();
    QString url(const QString &path) const;
    // The arguments a server passes to start an orvenna-server that signs in with it
    // (the client secret comes from ORVENNA_GOOGLE_CLIENT_SECRET).
    QStringList serverArguments() const;
    QByteArray lastTokenRequest;

private:
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

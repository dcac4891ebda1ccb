#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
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

    // Requests are answered only once released, as a slow provider would.
    void holdAnswers();
    void release();
    // Complete requests received so far.
    int requestCount() const { return m_requests; }

private:
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
    bool m_holding = false;
    int m_requests = 0;
};

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP proxy between clients and a server on this machine, for the faults that happen
// between them. It passes bytes both ways; while failing, it cuts every connection it
// holds and answers every new request with 503, as a load balancer without a healthy
// server does. A server that is down or stopped is seen through it as it is.
class FaultProxy : public QObject {
public:
    explicit FaultProxy(quint16 upstreamPort);

    QString baseUrl() const;
    // Turning failure on cuts the connections open now (the realtime sockets included).
    void setFailing(bool failing);
    // Requests answered with 503 so far.
    int refused() const { return m_refused; }

private:
    void accept(QTcpSocket *client);
    void refuse(QTcpSocket *client);

    QTcpServer m_server;
    quint16 m_upstream;
    bool m_failing = false;
    int m_refused = 0;
    QList<QPointer<QTcpSocket>> m_open;
};

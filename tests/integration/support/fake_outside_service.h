#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A stand-in for an outside service (transcription, language model), or for a whole
// backend a test needs answering in ways the real server never does: answers every
// request with the status and body it is given (or, silent, not at all) and remembers
// what it received.
class FakeOutsideService : public QObject {
public:
    FakeOutsideService();

    // An endpoint below the stand-in; every path gets the same answer.
    QString url() const;
    // The stand-in's root, as a backend's base address.
    QString baseUrl() const;
    const QByteArray &received() const { return m_received; }
    // How many requests arrived.
    qsizetype requests() const { return m_received.count("POST "); }

    int status = 200;
    // Takes requests and never answers, as a stalled server.
    bool silent = false;
    QByteArray body = R"({"text":" due carbonare "})";

private:
    QTcpServer m_server;
    QByteArray m_received;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A stand-in for an outside service (transcription, language model), or for a whole
// backend a test needs answering in ways the real server never does: answers every
// request with the status, type and body it is given (or, silent, not at all) and
// remembers what it received.
class FakeOutsideService : public QObject {
public:
    FakeOutsideService();

    // An endpoint below the stand-in; every path gets the same answer.
    QString url() const;
    // The stand-in's root, as a backend's base address.
    QString baseUrl() const;
    // Everything received but the requests `fixedAnswers` answered.
    const QByteArray &received() const { return m_received; }
    // How many requests arrived, but those `fixedAnswers` answered.
    qsizetype requests() const { return m_received.count("POST "); }

    int status = 200;
    QByteArray contentType = "application/json";
    // Takes requests and never answers, as a stalled server.
    bool silent = false;
    QByteArray body = R"({"text":" due carbonare "})";
    // By the last segment of the path: a 200 with this body, whatever `status` and `body` say.
    QHash<QByteArray, QByteArray> fixedAnswers;

private:
    QTcpServer m_server;
    QByteArray m_received;
};

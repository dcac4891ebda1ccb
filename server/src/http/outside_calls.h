#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <chrono>

class QHttpMultiPart;

namespace orvenna::server {

struct OutsideReply {
    int status = 0; // 0: no answer in time, or no connection
    QByteArray body;

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// The server's calls to services elsewhere (speech, language model, Google sign-in),
// all on one QNetworkAccessManager so connections are reused. Each call is awaited,
// never waited for: the server keeps answering everyone else meanwhile, so a caller
// must hold no database transaction across the co_await. Each call has a deadline and
// a cap on what it reads back.
class OutsideCalls {
public:
    OutsideCalls();
    ~OutsideCalls();
    OutsideCalls(const OutsideCalls &) = delete;
    OutsideCalls &operator=(const OutsideCalls &) = delete;

    QCoro::Task<OutsideReply> get(QNetworkRequest request, std::chrono::milliseconds deadline);
    QCoro::Task<OutsideReply> post(QNetworkRequest request, QByteArray body, std::chrono::milliseconds deadline);
    // Takes the form.
    QCoro::Task<OutsideReply> post(QNetworkRequest request, QHttpMultiPart *form, std::chrono::milliseconds deadline);

    // Ends every call in flight (their callers see no answer); for shutting down while
    // the callers' objects still exist.
    void abortAll();

private:
    QNetworkAccessManager m_network;
};

} // namespace orvenna::server

#pragma once

#include <QByteArray>
#include <QNetworkRequest>

class QHttpMultiPart;

namespace orvenna::server {

struct OutsideReply {
    int status = 0; // 0: no answer in time, or no connection
    QByteArray body;

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// POSTs to an outside service (speech or language model) and waits for its answer.
// The wait keeps the event loop turning, so the restaurant's other requests are
// served meanwhile: callers must hold no transaction.
OutsideReply postAndWait(const QNetworkRequest &request, const QByteArray &body, int timeoutMs);
OutsideReply postAndWait(const QNetworkRequest &request, QHttpMultiPart *form, int timeoutMs);

} // namespace orvenna::server

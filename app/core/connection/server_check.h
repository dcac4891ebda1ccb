#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace orvenna {

// A server the program may connect to: its address and what it says of itself.
struct ServerDescription {
    QUrl url;
    QString version;
    QString publishableKey;
};

// Asks the server at `url` for its public description (GET /.well-known/orvenna) and
// returns it. Throws an AppException whose Italian message names what is wrong: nothing
// answers, the certificate is refused, or what answers is not an Orvenna server.
QCoro::Task<ServerDescription> checkServer(QNetworkAccessManager &network, QUrl url);

} // namespace orvenna

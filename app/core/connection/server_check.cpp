#include "core/connection/server_check.h"

#include "core/errors/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Long enough for a server on a slow wireless network, short enough that a wrong
// address is said while the user still looks at the page.
constexpr int kAnswerTimeoutMs = 8000;

bool isTlsFailure(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::SslHandshakeFailedError || error == QNetworkReply::InsecureRedirectError;
}

// A web server that is not ours answers too: a page, a 404, some other JSON.
std::optional<ServerDescription> describedServer(const QUrl &url, int status, const QByteArray &body)
{
    if (status != 200)
        return std::nullopt;
    const QJsonObject described = QJsonDocument::fromJson(body).object();
    const QString key = described.value(u"publishable_key"_s).toString();
    if (described.value(u"name"_s).toString() != u"orvenna-server" || key.trimmed().isEmpty())
        return std::nullopt;
    return ServerDescription{url, described.value(u"version"_s).toString(), key};
}

} // namespace

QCoro::Task<ServerDescription> checkServer(QNetworkAccessManager &network, QUrl url)
{
    QUrl described = url;
    described.setPath(url.path() + u"/.well-known/orvenna"_s);
    QNetworkRequest request(described);
    request.setTransferTimeout(kAnswerTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    const QString shown = url.toDisplayString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isTlsFailure(reply->error()))
        throw AppException(u"SERVER_TLS_REFUSED"_s,
            u"Il certificato TLS di %1 non è valido per questo indirizzo: il collegamento è stato rifiutato."_s.arg(
                shown));
    if (status == 0)
        throw AppException(u"SERVER_UNREACHABLE"_s,
            u"Nessuna risposta da %1: controlla l'indirizzo e che il server sia acceso."_s.arg(shown));
    if (const auto server = describedServer(url, status, reply->readAll()))
        co_return *server;
    throw AppException(u"NOT_ORVENNA_SERVER"_s,
        u"%1 risponde, ma non è un server Orvenna: controlla l'indirizzo e la porta."_s.arg(shown));
}

} // namespace orvenna

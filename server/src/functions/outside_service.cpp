#include "functions/outside_service.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace orvenna::server {

namespace {

OutsideReply waitFor(QNetworkReply *reply, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    OutsideReply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return out;
}

} // namespace

OutsideReply postAndWait(const QNetworkRequest &request, const QByteArray &body, int timeoutMs)
{
    QNetworkAccessManager network;
    return waitFor(network.post(request, body), timeoutMs);
}

OutsideReply postAndWait(const QNetworkRequest &request, QHttpMultiPart *form, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, form);
    form->setParent(reply);
    return waitFor(reply, timeoutMs);
}

} // namespace orvenna::server

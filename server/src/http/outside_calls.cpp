#include "http/outside_calls.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QTimer>

namespace orvenna::server {

namespace {

// More than any transcription, chat answer or profile; a service sending more is broken.
constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

// The reply is the network manager's until here, then ours to delete.
QCoro::Task<OutsideReply> finish(QNetworkReply *reply, std::chrono::milliseconds deadline)
{
    QTimer::singleShot(deadline, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    co_await reply;
    OutsideReply out;
    if (reply->error() != QNetworkReply::OperationCanceledError) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
    }
    reply->deleteLater();
    co_return out;
}

} // namespace

OutsideCalls::OutsideCalls()
{
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

OutsideCalls::~OutsideCalls()
{
    abortAll();
}

QCoro::Task<OutsideReply> OutsideCalls::get(QNetworkRequest request, std::chrono::milliseconds deadline)
{
    return finish(m_network.get(request), deadline);
}

QCoro::Task<OutsideReply> OutsideCalls::post(
    QNetworkRequest request, QByteArray body, std::chrono::milliseconds deadline)
{
    return finish(m_network.post(request, body), deadline);
}

QCoro::Task<OutsideReply> OutsideCalls::post(
    QNetworkRequest request, QHttpMultiPart *form, std::chrono::milliseconds deadline)
{
    QNetworkReply *reply = m_network.post(request, form);
    form->setParent(reply);
    return finish(reply, deadline);
}

void OutsideCalls::abortAll()
{
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>())
        reply->abort();
}

} // namespace orvenna::server

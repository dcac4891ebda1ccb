#include "mail/mailer.h"

#include "settings/server_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QByteArray headerSafe(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

QByteArray rfc822(const QString &from, const MailMessage &message)
{
    QByteArray out;
    out += "From: " + headerSafe(from) + "\r\n";
    out += "To: " + headerSafe(message.to) + "\r\n";
    out += "Subject: =?UTF-8?B?" + message.subject.toUtf8().toBase64() + "?=\r\n";
    out += "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toUtf8() + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@orvenna>\r\n";
    out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    QByteArray body = message.textBody.toUtf8();
    body.replace("\r\n", "\n").replace("\n", "\r\n");
    out += body + "\r\n";
    return out;
}

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

} // namespace

Mailer::Mailer(const ServerSettings &settings) : m_settings(settings) { }

bool Mailer::send(const MailMessage &message)
{
    const QString from = m_settings.mailFrom.isEmpty() ? u"Orvenna <no-reply@orvenna.local>"_s : m_settings.mailFrom;
    const QByteArray content = rfc822(from, message);
    if (m_settings.smtpUrl.isEmpty()) {
        const QString outbox = m_settings.dataDir + u"/outbox"_s;
        QDir().mkpath(outbox);
        QFile file(outbox + u'/' + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmsszzz"_s) + u'-'
                   + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + u".eml"_s);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file.write(content) == content.size();
    }

    const QUrl url(m_settings.smtpUrl);
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    Upload upload{content};
    const QByteArray server = url.adjusted(QUrl::RemoveUserInfo).toString().toUtf8();
    const QByteArray user = url.userName().toUtf8();
    const QByteArray password = url.password().toUtf8();
    // "Name <addr>" or a bare address: the envelope wants the address alone.
    static const QRegularExpression bracketed(u"<([^>]+)>"_s);
    const QRegularExpressionMatch match = bracketed.match(from);
    const QByteArray fromAddress = '<' + (match.hasMatch() ? match.captured(1) : from.trimmed()).toUtf8() + '>';
    const QByteArray to = '<' + message.to.toUtf8() + '>';
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(curl, CURLOPT_URL, server.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, fromAddress.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        qWarning("orvenna-server: e-mail to %s not sent: %s", qPrintable(message.to), curl_easy_strerror(result));
    return result == CURLE_OK;
}

} // namespace orvenna::server

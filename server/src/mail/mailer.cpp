#include "mail/mailer.h"

#include "mail/smtp_queue.h"
#include "settings/server_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QString sender(const ServerSettings &settings)
{
    return settings.mailFrom.isEmpty() ? u"Orvenna <no-reply@orvenna.local>"_s : settings.mailFrom;
}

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

} // namespace

Mailer::Mailer(const ServerSettings &settings)
    : m_settings(settings)
{
    if (!settings.smtpUrl.isEmpty())
        m_smtp = std::make_unique<SmtpQueue>(settings.smtpUrl, sender(settings));
}

Mailer::~Mailer() = default;

bool Mailer::send(const MailMessage &message)
{
    const QByteArray content = rfc822(sender(m_settings), message);
    if (m_smtp) {
        if (m_smtp->enqueue(content, message.to, message.subject))
            return true;
        qWarning(
            "orvenna-server: e-mail to %s refused: too many e-mails wait for the mail server", qPrintable(message.to));
        return false;
    }
    const QString outbox = m_settings.dataDir + u"/outbox"_s;
    QDir().mkpath(outbox);
    QFile file(outbox + u'/' + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmsszzz"_s) + u'-'
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + u".eml"_s);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(content) == content.size();
}

} // namespace orvenna::server

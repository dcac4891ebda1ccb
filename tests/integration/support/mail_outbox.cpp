#include "mail_outbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

QString latestMail(const ServerProcess &server)
{
    QDir outbox(server.dataDir() + u"/outbox"_s);
    const QStringList names = outbox.entryList({u"*.eml"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return {};
    QFile file(outbox.filePath(names.last()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int mailCount(const ServerProcess &server)
{
    return int(QDir(server.dataDir() + u"/outbox"_s).entryList({u"*.eml"_s}, QDir::Files).size());
}

namespace {

QString signupCodeIn(const QString &mail)
{
    return captured(mail, u"codice di conferma è: (\\d{6})"_s);
}

} // namespace

QString signupCode(const ServerProcess &server)
{
    return signupCodeIn(latestMail(server));
}

QString signupCodeFor(const ServerProcess &server, const QString &email)
{
    // The server writes its mail beside answering: give it a moment.
    for (QDeadlineTimer patience(10000); !patience.hasExpired(); QThread::msleep(50)) {
        const QString mail = latestMail(server);
        if (mail.contains(email, Qt::CaseInsensitive))
            return signupCodeIn(mail);
    }
    return {};
}

QString captured(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern).match(text).captured(1);
}

#include "mail_outbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

QString signupCode(const ServerProcess &server)
{
    return captured(latestMail(server), u"codice di conferma è: (\\d{6})"_s);
}

QString captured(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern).match(text).captured(1);
}

#include "core/supabase/session_store.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace orvenna {

using namespace Qt::StringLiterals;

FileSessionStore::FileSessionStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString FileSessionStore::pathOf(const QString &key) const
{
    QString safe = key;
    for (QChar &c : safe) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'.')
            c = u'_';
    }
    return m_folder + u'/' + safe;
}

QCoro::Task<std::optional<QByteArray>> FileSessionStore::load(QString key)
{
    co_return read(key);
}

std::optional<QByteArray> FileSessionStore::read(const QString &key) const
{
    QFile file(pathOf(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void FileSessionStore::save(const QString &key, const QByteArray &value)
{
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(pathOf(key));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(value);
    file.commit();
}

void FileSessionStore::remove(const QString &key)
{
    QFile::remove(pathOf(key));
}

} // namespace orvenna

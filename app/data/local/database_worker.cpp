#include "data/local/database_worker.h"

#include "core/errors/app_exception.h"
#include "data/local/local_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace orvenna {

using namespace Qt::StringLiterals;

AppException databaseFailure(const QString &what, const QSqlError &error)
{
    return AppException(
        u"LOCAL_DATABASE_ERROR"_s, u"Errore dell'archivio locale."_s, QJsonValue(what + u": "_s + error.text()));
}

DatabaseWorker::DatabaseWorker(QString filePath, QString connectionName)
    : m_filePath(std::move(filePath))
    , m_connectionName(std::move(connectionName))
{
}

QSqlDatabase &DatabaseWorker::connection()
{
    if (m_database)
        return *m_database;

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    database.setDatabaseName(m_filePath);
    try {
        if (!database.open())
            throw databaseFailure(u"open "_s + m_filePath, database.lastError());
        prepareLocalSchema(database);
    } catch (...) {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    m_database = database;
    return *m_database;
}

void DatabaseWorker::close()
{
    if (!m_database)
        return;
    m_database->close();
    m_database.reset();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void execOrThrow(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        throw databaseFailure(sql, query.lastError());
}

void execOrThrow(QSqlQuery &query)
{
    if (!query.exec())
        throw databaseFailure(query.lastQuery(), query.lastError());
}

} // namespace orvenna

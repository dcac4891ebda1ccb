#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QSqlError;
class QSqlQuery;

namespace orvenna {

class AppException;

// Lives on the database thread and owns its one connection. Every method runs on
// that thread only.
class DatabaseWorker : public QObject {
    Q_OBJECT

public:
    DatabaseWorker(QString filePath, QString connectionName);

    // The open connection, opened and brought to the current schema on first use.
    // A failure to open throws and is tried again by the next statement.
    QSqlDatabase &connection();
    void close();

private:
    QString m_filePath;
    QString m_connectionName;
    std::optional<QSqlDatabase> m_database;
};

// The failure of a statement or of the connection, `what` naming it.
AppException databaseFailure(const QString &what, const QSqlError &error);

// Runs `sql` (or the statement already prepared on `query`) and throws AppException
// on failure.
void execOrThrow(QSqlQuery &query, const QString &sql);
void execOrThrow(QSqlQuery &query);

} // namespace orvenna

#pragma once

#include "store/sql_connection.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace orvenna::server {

// A connection through Qt's SQL drivers (PostgreSQL), whose notifications the server
// listens to as well.
class QtSqlConnection final : public SqlConnection {
public:
    // url: "postgresql://user:password@host:port/database" (or "?host=" for a socket
    // folder). Used by the thread that opens it, and only by that thread.
    static std::unique_ptr<QtSqlConnection> openPostgres(const QString &url);
    ~QtSqlConnection() override;
    QtSqlConnection(const QtSqlConnection &) = delete;
    QtSqlConnection &operator=(const QtSqlConnection &) = delete;

    void run(const QString &sql, const QVariantList &params, const RowVisitor &visit) override;
    QSqlDatabase &database() { return m_db; }

private:
    QtSqlConnection(QSqlDatabase db, QString name);
    QSqlQuery &preparedFor(const QString &sql);

    QSqlDatabase m_db;
    QString m_name;
    QHash<QString, QSqlQuery> m_prepared;
};

} // namespace orvenna::server

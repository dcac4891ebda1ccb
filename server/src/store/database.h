#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <stdexcept>

namespace orvenna::server {

enum class Dialect { sqlite, postgres };

// A failed statement, with the PostgreSQL SQLSTATE of its cause where one is known
// ("23505" unique violation, "23503" foreign key, "23502" not null, "22P02" bad value),
// so the layers above answer the same on both engines.
class SqlError : public std::runtime_error {
public:
    SqlError(QString sqlState, const QString &message);
    const QString &sqlState() const { return m_sqlState; }

private:
    QString m_sqlState;
};

struct SqlResult {
    QStringList columns;
    QList<QVariantList> rows;
    int affected = 0;

    // The first column of the first row (a count, a maximum), null when no row came back.
    QVariant scalar() const { return rows.isEmpty() ? QVariant() : rows.first().value(0); }
};

// One connection to the server's database. Statements use "?" placeholders; values
// are always bound, never spliced into the text.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // url: empty or "sqlite:///path" or a path for SQLite; "postgresql://…" for PostgreSQL.
    static std::unique_ptr<Database> open(const QString &url, const QString &dataDir);

    Dialect dialect() const { return m_dialect; }
    QSqlDatabase &connection() { return m_db; }

    SqlResult exec(const QString &sql, const QVariantList &params = {});
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

private:
    Database(QSqlDatabase db, Dialect dialect, QString connectionName);

    QSqlDatabase m_db;
    Dialect m_dialect;
    QString m_connectionName;
    int m_transactionDepth = 0;
};

// Identifiers reach SQL only after the schema knows them, and always double-quoted.
QString quoteIdentifier(const QString &name);

// Rolls back unless committed; nested use joins the outer transaction.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace orvenna::server

#pragma once

#include "store/row_cursor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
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
    QList<QVariantList> rows;

    // The first column of the first row (a count, a maximum), null when no row came back.
    QVariant scalar() const { return rows.isEmpty() ? QVariant() : rows.first().value(0); }
};

class SqlConnection;
class QtSqlConnection;

// Where a connection that writes beside another thread's writer waits for its turn at
// the file's one write lock: enter() before it writes, leave() once done.
class WriteGate {
public:
    virtual ~WriteGate() = default;
    virtual void enter() = 0;
    virtual void leave() = 0;
};

// One connection to the server's database, used by one thread at a time. Statements
// use "?" placeholders; values are always bound, never spliced into the text.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // url: empty or "sqlite:///path" or a path for SQLite; "postgresql://…" for PostgreSQL.
    static std::unique_ptr<Database> open(const QString &url, const QString &dataDir);
    // Another connection to the same database that may only read, for a thread of its
    // own; opened and used by that thread. Its statements end (57014) after
    // `statementTimeout`, so no read holds a reader thread for long.
    static constexpr std::chrono::milliseconds readStatementTimeout{10000};
    std::unique_ptr<Database> openReader(std::chrono::milliseconds statementTimeout = readStatementTimeout) const;
    // Another connection to the same database that writes, for a thread of its own;
    // opened and used by that thread. On SQLite, writers take turns at the file's lock.
    std::unique_ptr<Database> openWriter() const;

    Dialect dialect() const { return m_dialect; }
    // The Qt connection underneath, for PostgreSQL's notifications; null on SQLite.
    QSqlDatabase *qtConnection();

    SqlResult exec(const QString &sql, const QVariantList &params = {});
    // Runs a query handing each row to `visit` as it comes, with nothing kept.
    void each(const QString &sql, const QVariantList &params, const RowVisitor &visit);
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }
    // A transaction that only reads: its statements all see one committed state.
    void beginSnapshot();

    // Each write of this connection, a statement outside any transaction or a write
    // transaction as a whole, first waits at `gate`; null: none.
    void setWriteGate(WriteGate *gate) { m_gate = gate; }
    // SQLite: this connection's commits leave checkpoints to the other connections;
    // logPages() is then the log's length in pages after its last commit. 0 elsewhere.
    void leaveCheckpointsToOthers();
    int logPages() const;

private:
    Database(std::unique_ptr<SqlConnection> connection, Dialect dialect, QString path, QString url);
    void run(const QString &sql, const QVariantList &params, const RowVisitor &visit);
    // Runs `statement` inside the gate when it is a write of its own.
    template <typename Statement> auto gated(const QString &sql, const Statement &statement);
    // Ends the outermost transaction with `how` (COMMIT, ROLLBACK), leaving the gate.
    void end(const QString &how);
    static std::unique_ptr<Database> openPostgresWriter(const QString &url);
    static std::unique_ptr<Database> openSqliteWriter(const QString &path);

    std::unique_ptr<SqlConnection> m_connection;
    Dialect m_dialect;
    QString m_path; // SQLite's file
    QString m_url; // PostgreSQL's address
    int m_transactionDepth = 0;
    WriteGate *m_gate = nullptr;
    bool m_entered = false; // the open transaction entered the gate
};

// Identifiers reach SQL only after the schema knows them, and always double-quoted.
QString quoteIdentifier(const QString &name);

// Rolls back unless committed; nested use joins the outer transaction.
class Transaction {
public:
    enum class Kind { write, snapshot };
    explicit Transaction(Database &db, Kind kind = Kind::write);
    ~Transaction();
    void commit();
    void rollback();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace orvenna::server

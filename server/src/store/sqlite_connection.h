#pragma once

#include "store/sql_connection.h"

#include <QDeadlineTimer>
#include <QHash>

#include <chrono>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace orvenna::server {

// A connection straight to the SQLite library. Rows are stepped in place and
// statements stay prepared between calls, the costs that dominate a busy read.
class SqliteConnection final : public SqlConnection {
public:
    // A reader may not write, and runs beside the one writer thanks to WAL.
    enum class Mode { readWrite, readOnly };
    static std::unique_ptr<SqliteConnection> open(const QString &path, Mode mode);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void run(const QString &sql, const QVariantList &params, const RowVisitor &visit) override;
    // A statement still running after this long is interrupted (57014); none by default.
    void setStatementTimeout(std::chrono::milliseconds timeout);
    // This connection's commits stop copying the log back into the database file (a
    // checkpoint, which pauses the committing thread), leaving that to another
    // connection; logPages() then tells how far the log had grown at its last commit.
    void leaveCheckpointsToOthers();
    int logPages() const { return m_logPages; }

private:
    explicit SqliteConnection(sqlite3 *db);

    struct Prepared {
        sqlite3_stmt *statement = nullptr;
        quint64 lastUse = 0;
        bool inUse = false;
    };
    // A statement for `sql`: the kept one, or a fresh one when it is already running
    // (a statement run from inside another's rows). `kept` tells which.
    sqlite3_stmt *statementFor(const QString &sql, bool *kept);
    void keep(const QString &sql, sqlite3_stmt *statement);
    [[noreturn]] void fail() const;

    sqlite3 *m_db;
    std::chrono::milliseconds m_statementTimeout{0};
    QDeadlineTimer m_statementDeadline = QDeadlineTimer::Forever;
    QHash<QString, Prepared> m_prepared;
    quint64 m_uses = 0;
    int m_logPages = 0;
};

} // namespace orvenna::server

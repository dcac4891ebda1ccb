#include "store/database.h"

#include "store/qt_sql_connection.h"
#include "store/sqlite_connection.h"

#include <QFile>
#include <QScopeGuard>
#include <QUrl>

#include <utility>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// The database holds password hashes and every restaurant's data: owner-only, like
// the secrets. SQLite gives its -wal and -shm files the database file's mode when it
// creates them; files left by an older, laxer start are narrowed as well.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// An empty file is an empty database to SQLite.
void createOwnerOnly(const QString &path)
{
    QFile file(path);
    if (!path.startsWith(u':') && !file.exists() && file.open(QIODevice::WriteOnly, ownerOnly))
        file.close();
}

void narrowToOwner(const QString &path)
{
    for (const QString &file : {path, path + u"-wal"_s, path + u"-shm"_s, path + u"-journal"_s}) {
        if (!path.startsWith(u':') && QFile::exists(file))
            QFile::setPermissions(file, ownerOnly);
    }
}

} // namespace

SqlError::SqlError(QString sqlState, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_sqlState(std::move(sqlState))
{
}

Database::Database(std::unique_ptr<SqlConnection> connection, Dialect dialect, QString path, QString url)
    : m_connection(std::move(connection))
    , m_dialect(dialect)
    , m_path(std::move(path))
    , m_url(std::move(url))
{
}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const QString &url, const QString &dataDir)
{
    if (url.startsWith(u"postgres://") || url.startsWith(u"postgresql://"))
        return openPostgresWriter(url);

    QString path = url;
    if (path.startsWith(u"sqlite://"))
        path = QUrl(path).path();
    if (path.isEmpty())
        path = dataDir + u"/orvenna.sqlite"_s;
    createOwnerOnly(path);
    narrowToOwner(path);
    std::unique_ptr<Database> database = openSqliteWriter(path);
    narrowToOwner(path);
    return database;
}

std::unique_ptr<Database> Database::openPostgresWriter(const QString &url)
{
    std::unique_ptr<Database> database(
        new Database(QtSqlConnection::openPostgres(url), Dialect::postgres, QString(), url));
    database->exec(u"SET TIME ZONE 'UTC'"_s);
    return database;
}

std::unique_ptr<Database> Database::openSqliteWriter(const QString &path)
{
    std::unique_ptr<Database> database(new Database(
        SqliteConnection::open(path, SqliteConnection::Mode::readWrite), Dialect::sqlite, path, QString()));
    // WAL with full synchronisation: a committed write is on disk before the reply
    // leaves, so it survives the process being killed; readers run beside the writers.
    database->exec(u"PRAGMA journal_mode = WAL"_s);
    database->exec(u"PRAGMA synchronous = FULL"_s);
    database->exec(u"PRAGMA foreign_keys = ON"_s);
    return database;
}

std::unique_ptr<Database> Database::openWriter() const
{
    return m_dialect == Dialect::postgres ? openPostgresWriter(m_url) : openSqliteWriter(m_path);
}

std::unique_ptr<Database> Database::openReader(std::chrono::milliseconds statementTimeout) const
{
    std::unique_ptr<Database> reader;
    if (m_dialect == Dialect::postgres) {
        reader.reset(new Database(QtSqlConnection::openPostgres(m_url), Dialect::postgres, QString(), m_url));
        reader->exec(u"SET TIME ZONE 'UTC'"_s);
        reader->exec(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s);
        reader->exec(u"SET statement_timeout = %1"_s.arg(statementTimeout.count()));
    } else {
        std::unique_ptr<SqliteConnection> connection = SqliteConnection::open(m_path, SqliteConnection::Mode::readOnly);
        connection->setStatementTimeout(statementTimeout);
        reader.reset(new Database(std::move(connection), Dialect::sqlite, m_path, QString()));
    }
    return reader;
}

void Database::leaveCheckpointsToOthers()
{
    if (auto *sqlite = dynamic_cast<SqliteConnection *>(m_connection.get()))
        sqlite->leaveCheckpointsToOthers();
}

int Database::logPages() const
{
    const auto *sqlite = dynamic_cast<const SqliteConnection *>(m_connection.get());
    return sqlite ? sqlite->logPages() : 0;
}

QSqlDatabase *Database::qtConnection()
{
    auto *qt = dynamic_cast<QtSqlConnection *>(m_connection.get());
    return qt ? &qt->database() : nullptr;
}

void Database::run(const QString &sql, const QVariantList &params, const RowVisitor &visit)
{
    m_connection->run(sql, params, visit);
}

template <typename Statement> auto Database::gated(const QString &sql, const Statement &statement)
{
    if (!m_gate || m_transactionDepth > 0 || sql.startsWith(u"SELECT"))
        return statement();
    m_gate->enter();
    const auto leave = qScopeGuard([this] { m_gate->leave(); });
    return statement();
}

SqlResult Database::exec(const QString &sql, const QVariantList &params)
{
    return gated(sql, [&] {
        SqlResult result;
        run(sql, params, [&result](const RowCursor &row) {
            QVariantList values;
            values.reserve(row.columnCount());
            for (int i = 0; i < row.columnCount(); ++i)
                values.append(row.value(i));
            result.rows.append(std::move(values));
        });
        return result;
    });
}

void Database::each(const QString &sql, const QVariantList &params, const RowVisitor &visit)
{
    gated(sql, [&] { run(sql, params, visit); });
}

void Database::beginSnapshot()
{
    // A deferred transaction on SQLite takes its snapshot at the first read and never
    // blocks the writer; PostgreSQL keeps the first statement's snapshot throughout.
    if (m_transactionDepth++ == 0)
        exec(m_dialect == Dialect::sqlite ? u"BEGIN DEFERRED"_s : u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
}

void Database::begin()
{
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return;
    }
    if (m_gate)
        m_gate->enter();
    try {
        run(m_dialect == Dialect::sqlite ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s, {}, [](const RowCursor &) {});
    } catch (...) {
        if (m_gate)
            m_gate->leave();
        throw;
    }
    m_transactionDepth = 1;
    m_entered = m_gate != nullptr;
}

void Database::commit()
{
    end(u"COMMIT"_s);
}

void Database::rollback()
{
    end(u"ROLLBACK"_s);
}

void Database::end(const QString &how)
{
    if (--m_transactionDepth > 0)
        return;
    // A snapshot never entered the gate; a write transaction did.
    const bool entered = std::exchange(m_entered, false);
    const auto leave = qScopeGuard([this, entered] {
        if (entered)
            m_gate->leave();
    });
    run(how, {}, [](const RowCursor &) {});
}

QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    return u'"' + escaped.replace(u'"', u"\"\""_s) + u'"';
}

Transaction::Transaction(Database &db, Kind kind)
    : m_db(db)
{
    if (kind == Kind::snapshot)
        m_db.beginSnapshot();
    else
        m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        rollback();
}

void Transaction::rollback()
{
    m_done = true;
    try {
        m_db.rollback();
    } catch (const SqlError &) {
        // The connection already ended the transaction.
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace orvenna::server

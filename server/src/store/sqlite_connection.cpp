#include "store/sqlite_connection.h"

#include "store/database.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Statements built from requests vary (in-lists of any length), so the cache is bounded.
constexpr qsizetype kKeptStatements = 256;

// SQLite's extended result codes for constraint failures, as SQLSTATEs.
QString sqliteState(int code)
{
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return u"23505"_s;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
    // SQLite runs ON DELETE RESTRICT as a trigger of its own; the schema declares none.
    case SQLITE_CONSTRAINT_TRIGGER:
        return u"23503"_s;
    case SQLITE_CONSTRAINT_NOTNULL:
        return u"23502"_s;
    case SQLITE_CONSTRAINT_CHECK:
        return u"23514"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"55P03"_s;
    case SQLITE_INTERRUPT: // a statement over its time (the engine's words for it)
        return u"57014"_s;
    default:
        return u"XX000"_s;
    }
}

class SqliteCursor final : public RowCursor {
public:
    explicit SqliteCursor(sqlite3_stmt *statement)
        : m_statement(statement)
        , m_count(sqlite3_column_count(statement))
    {
    }
    int columnCount() const override { return m_count; }
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }
    QByteArrayView text(int column) const override
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
    }
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return qlonglong(integer(column));
        case SQLITE_FLOAT:
            return real(column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                sqlite3_column_bytes(m_statement, column));
        case SQLITE_NULL:
            return QVariant();
        default:
            return QString::fromUtf8(text(column));
        }
    }

private:
    sqlite3_stmt *m_statement;
    int m_count;
};

int bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(
            statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

} // namespace

SqliteConnection::SqliteConnection(sqlite3 *db)
    : m_db(db)
{
}

SqliteConnection::~SqliteConnection()
{
    for (const Prepared &prepared : std::as_const(m_prepared))
        sqlite3_finalize(prepared.statement);
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString &path, Mode mode)
{
    // One thread uses a connection at a time, so SQLite's own locking is not needed.
    const int flags = SQLITE_OPEN_NOMUTEX
        | (mode == Mode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int status = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (status != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"cannot open the database"_s;
        sqlite3_close_v2(db);
        throw SqlError(sqliteState(status), message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

void SqliteConnection::leaveCheckpointsToOthers()
{
    // A hook of its own replaces the connection's automatic checkpoints.
    sqlite3_wal_hook(
        m_db,
        [](void *self, sqlite3 *, const char *, int pages) {
            static_cast<SqliteConnection *>(self)->m_logPages = pages;
            return SQLITE_OK;
        },
        this);
}

void SqliteConnection::setStatementTimeout(std::chrono::milliseconds timeout)
{
    m_statementTimeout = timeout;
    // Looked at every few thousand steps of the engine: a clock read costs less than those.
    sqlite3_progress_handler(
        m_db, 4096,
        [](void *self) { return static_cast<SqliteConnection *>(self)->m_statementDeadline.hasExpired() ? 1 : 0; },
        this);
}

void SqliteConnection::fail() const
{
    throw SqlError(sqliteState(sqlite3_extended_errcode(m_db)), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

sqlite3_stmt *SqliteConnection::statementFor(const QString &sql, bool *kept)
{
    const auto found = m_prepared.find(sql);
    if (found != m_prepared.end() && !found->inUse) {
        found->inUse = true;
        found->lastUse = ++m_uses;
        *kept = true;
        return found->statement;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail();
    if (!statement) // only a comment or white space
        throw SqlError(u"42601"_s, u"empty statement"_s);
    *kept = found == m_prepared.end();
    if (*kept)
        keep(sql, statement);
    return statement;
}

void SqliteConnection::keep(const QString &sql, sqlite3_stmt *statement)
{
    if (m_prepared.size() >= kKeptStatements) {
        auto oldest = m_prepared.end();
        for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
            if (!it->inUse && (oldest == m_prepared.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (oldest != m_prepared.end()) {
            sqlite3_finalize(oldest->statement);
            m_prepared.erase(oldest);
        }
    }
    m_prepared.insert(sql, Prepared{statement, ++m_uses, true});
}

void SqliteConnection::run(const QString &sql, const QVariantList &params, const RowVisitor &visit)
{
    if (m_statementTimeout.count() > 0)
        m_statementDeadline.setRemainingTime(m_statementTimeout);
    bool kept = false;
    sqlite3_stmt *statement = statementFor(sql, &kept);
    // Whatever happens, the statement is reset for its next use, or dropped.
    const auto release = qScopeGuard([&] {
        if (kept) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            m_prepared[sql].inUse = false;
        } else {
            sqlite3_finalize(statement);
        }
    });

    if (params.size() != sqlite3_bind_parameter_count(statement))
        throw SqlError(u"08P01"_s,
            u"bind message supplies %1 parameters, but the statement requires %2"_s.arg(params.size())
                .arg(sqlite3_bind_parameter_count(statement)));
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (bind(statement, int(i) + 1, params[i]) != SQLITE_OK)
            fail();
    }
    const SqliteCursor cursor(statement);
    for (;;) {
        const int status = sqlite3_step(statement);
        if (status == SQLITE_DONE)
            break;
        if (status != SQLITE_ROW)
            fail();
        if (visit)
            visit(cursor);
    }
}

} // namespace orvenna::server

#include "store/database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// SQLite's extended result codes for constraint failures, as SQLSTATEs.
QString sqliteState(const QString &nativeCode)
{
    switch (nativeCode.toInt()) {
    case 2067: // SQLITE_CONSTRAINT_UNIQUE
    case 1555: // SQLITE_CONSTRAINT_PRIMARYKEY
        return u"23505"_s;
    case 787: // SQLITE_CONSTRAINT_FOREIGNKEY
    // SQLITE_CONSTRAINT_TRIGGER: SQLite runs ON DELETE RESTRICT as a trigger of its
    // own; the schema declares no triggers.
    case 1811:
        return u"23503"_s;
    case 1299: // SQLITE_CONSTRAINT_NOTNULL
        return u"23502"_s;
    case 275: // SQLITE_CONSTRAINT_CHECK
        return u"23514"_s;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return u"55P03"_s;
    default:
        return u"XX000"_s;
    }
}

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

SqlError errorOf(const QSqlError &error, Dialect dialect)
{
    const QString state = dialect == Dialect::sqlite ? sqliteState(error.nativeErrorCode()) : error.nativeErrorCode();
    return SqlError(state.isEmpty() ? u"XX000"_s : state, error.databaseText());
}

} // namespace

SqlError::SqlError(QString sqlState, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_sqlState(std::move(sqlState))
{
}

Database::Database(QSqlDatabase db, Dialect dialect, QString connectionName)
    : m_db(std::move(db))
    , m_dialect(dialect)
    , m_connectionName(std::move(connectionName))
{
}

Database::~Database()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<Database> Database::open(const QString &url, const QString &dataDir)
{
    const QString name = u"orvenna-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (url.startsWith(u"postgres://") || url.startsWith(u"postgresql://")) {
        const QUrl parsed(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        const QString host = QUrlQuery(parsed).queryItemValue(u"host"_s);
        db.setHostName(host.isEmpty() ? parsed.host() : host);
        db.setPort(parsed.port(5432));
        db.setDatabaseName(parsed.path().mid(1));
        db.setUserName(parsed.userName());
        db.setPassword(parsed.password());
        if (!db.open())
            throw errorOf(db.lastError(), Dialect::postgres);
        std::unique_ptr<Database> database(new Database(db, Dialect::postgres, name));
        database->exec(u"SET TIME ZONE 'UTC'"_s);
        return database;
    }

    QString path = url;
    if (path.startsWith(u"sqlite://"))
        path = QUrl(path).path();
    if (path.isEmpty())
        path = dataDir + u"/orvenna.sqlite"_s;
    createOwnerOnly(path);
    narrowToOwner(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(path);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open())
        throw errorOf(db.lastError(), Dialect::sqlite);
    std::unique_ptr<Database> database(new Database(db, Dialect::sqlite, name));
    // WAL with full synchronisation: a committed write is on disk before the reply
    // leaves, so it survives the process being killed.
    database->exec(u"PRAGMA journal_mode = WAL"_s);
    database->exec(u"PRAGMA synchronous = FULL"_s);
    database->exec(u"PRAGMA foreign_keys = ON"_s);
    narrowToOwner(path);
    return database;
}

SqlResult Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL or SET, so statements without values run directly.
    if (params.isEmpty()) {
        if (!query.exec(sql))
            throw errorOf(query.lastError(), m_dialect);
    } else {
        if (!query.prepare(sql))
            throw errorOf(query.lastError(), m_dialect);
        for (const QVariant &param : params)
            query.addBindValue(param);
        if (!query.exec())
            throw errorOf(query.lastError(), m_dialect);
    }

    SqlResult result;
    result.affected = query.numRowsAffected();
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            result.columns.append(record.fieldName(i));
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row.append(query.value(i));
            result.rows.append(std::move(row));
        }
        if (query.lastError().isValid())
            throw errorOf(query.lastError(), m_dialect);
    }
    return result;
}

void Database::begin()
{
    if (m_transactionDepth++ == 0)
        exec(m_dialect == Dialect::sqlite ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
}

void Database::commit()
{
    if (--m_transactionDepth == 0)
        exec(u"COMMIT"_s);
}

void Database::rollback()
{
    if (--m_transactionDepth == 0)
        exec(u"ROLLBACK"_s);
}

QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    return u'"' + escaped.replace(u'"', u"\"\""_s) + u'"';
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (const SqlError &) {
            // The connection already ended the transaction.
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace orvenna::server

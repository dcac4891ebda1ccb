#include "store/qt_sql_connection.h"

#include "store/database.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <optional>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Statements built from requests vary (in-lists of any length), so the cache is bounded.
constexpr qsizetype kKeptStatements = 256;

SqlError errorOf(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return SqlError(state.isEmpty() ? u"XX000"_s : state, error.databaseText());
}

class QueryCursor final : public RowCursor {
public:
    explicit QueryCursor(const QSqlQuery &query, int count)
        : m_query(query)
        , m_count(count)
        , m_text(count)
    {
    }
    int columnCount() const override { return m_count; }
    bool isNull(int column) const override { return m_query.isNull(column); }
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    double real(int column) const override { return m_query.value(column).toDouble(); }
    QByteArrayView text(int column) const override
    {
        m_text[column] = m_query.value(column).toString().toUtf8();
        return m_text[column];
    }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    const QSqlQuery &m_query;
    int m_count;
    mutable QList<QByteArray> m_text;
};

} // namespace

QtSqlConnection::QtSqlConnection(QSqlDatabase db, QString name)
    : m_db(std::move(db))
    , m_name(std::move(name))
{
}

QtSqlConnection::~QtSqlConnection()
{
    m_prepared.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<QtSqlConnection> QtSqlConnection::openPostgres(const QString &url)
{
    const QString name = u"orvenna-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QUrl parsed(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
    const QString host = QUrlQuery(parsed).queryItemValue(u"host"_s);
    db.setHostName(host.isEmpty() ? parsed.host() : host);
    db.setPort(parsed.port(5432));
    db.setDatabaseName(parsed.path().mid(1));
    db.setUserName(parsed.userName());
    db.setPassword(parsed.password());
    if (!db.open()) {
        const SqlError error = errorOf(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw error;
    }
    return std::unique_ptr<QtSqlConnection>(new QtSqlConnection(db, name));
}

QSqlQuery &QtSqlConnection::preparedFor(const QString &sql)
{
    auto found = m_prepared.find(sql);
    if (found != m_prepared.end())
        return *found;
    if (m_prepared.size() >= kKeptStatements)
        m_prepared.clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw errorOf(query.lastError());
    return *m_prepared.insert(sql, query);
}

void QtSqlConnection::run(const QString &sql, const QVariantList &params, const RowVisitor &visit)
{
    // PostgreSQL cannot prepare DDL or SET, so statements without values run directly.
    std::optional<QSqlQuery> direct;
    QSqlQuery *query = nullptr;
    if (params.isEmpty()) {
        query = &direct.emplace(m_db);
        query->setForwardOnly(true);
        if (!query->exec(sql))
            throw errorOf(query->lastError());
    } else {
        query = &preparedFor(sql);
        for (qsizetype i = 0; i < params.size(); ++i)
            query->bindValue(int(i), params[i]);
        if (!query->exec())
            throw errorOf(query->lastError());
    }
    if (query->isSelect()) {
        const QueryCursor cursor(*query, query->record().count());
        while (query->next()) {
            if (visit)
                visit(cursor);
        }
        if (query->lastError().isValid())
            throw errorOf(query->lastError());
    }
    query->finish();
}

} // namespace orvenna::server

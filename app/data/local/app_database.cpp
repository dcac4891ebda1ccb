#include "data/local/app_database.h"

#include "core/errors/app_exception.h"
#include "data/local/database_worker.h"
#include "data/local/operation_payload.h"

#include <QAtomicInteger>
#include <QDir>
#include <QSqlQuery>
#include <QStandardPaths>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint32> counter;
    return u"orvenna-local-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

void requireValue(QLatin1StringView column, const QString &value)
{
    if (value.isEmpty())
        throw AppException(u"LOCAL_DATABASE_ERROR"_s, u"Operazione offline incompleta: manca %1."_s.arg(column));
}

// The restaurant's rows that also meet `condition` (a fixed text of ours), oldest first.
QList<PendingOperation> queueRows(QSqlDatabase &database, const QString &restaurantId, const QString &condition)
{
    QSqlQuery query(database);
    // Rows written within the same second keep their insertion order.
    query.prepare(
        u"SELECT %1 FROM pending_operations WHERE restaurant_id = ? %2 ORDER BY created_at ASC, rowid ASC"_s.arg(
            QLatin1StringView(pendingOperationColumns), condition));
    query.addBindValue(restaurantId);
    execOrThrow(query);
    QList<PendingOperation> rows;
    while (query.next())
        rows.append(PendingOperation::fromQuery(query));
    return rows;
}

} // namespace

AppDatabase::AppDatabase(QString filePath)
    : m_filePath(filePath.isEmpty() ? defaultFilePath() : std::move(filePath))
    , m_worker(new DatabaseWorker(m_filePath, nextConnectionName()))
{
    m_thread.setObjectName(u"AppDatabase"_s);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    // Statements already queued run first; then the connection closes on its own thread.
    DatabaseWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

QString AppDatabase::defaultFilePath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(fileName);
}

void AppDatabase::setTemporaryDirectory()
{
    // SQLite reads it from the environment on Unix; Windows already gives it the
    // user's temporary folder.
    if (qEnvironmentVariableIsEmpty("SQLITE_TMPDIR"))
        qputenv("SQLITE_TMPDIR", QDir::tempPath().toLocal8Bit());
}

QSqlDatabase &AppDatabase::connectionOf(DatabaseWorker &worker)
{
    return worker.connection();
}

void AppDatabase::post(std::function<void(DatabaseWorker &)> job)
{
    DatabaseWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { job(*worker); }, Qt::QueuedConnection);
}

QCoro::Task<> AppDatabase::enqueueOperation(
    QString id, QString restaurantId, QString operationType, QJsonObject payload)
{
    // A row without one of its required values never reaches SQL.
    requireValue("id"_L1, id);
    requireValue("restaurant_id"_L1, restaurantId);
    requireValue("operation_type"_L1, operationType);

    const QString payloadText = operationPayloadText(payload);
    // The statement task is named rather than awaited in place: g++ 12 destroys the
    // temporaries of a co_await full-expression twice.
    auto done = run<void>([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"INSERT INTO pending_operations (id, restaurant_id, operation_type, payload) "
                      "VALUES (?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                      "restaurant_id = excluded.restaurant_id, operation_type = excluded.operation_type, "
                      "payload = excluded.payload"_s);
        query.addBindValue(id);
        query.addBindValue(restaurantId);
        query.addBindValue(operationType);
        query.addBindValue(payloadText);
        execOrThrow(query);
    });
    co_await done;
}

QCoro::Task<QList<PendingOperation>> AppDatabase::pendingFor(QString restaurantId)
{
    auto rows = run<QList<PendingOperation>>(
        [=](QSqlDatabase &database) { return queueRows(database, restaurantId, u"AND status = 'pending'"_s); });
    co_return co_await rows;
}

QCoro::Task<QList<PendingOperation>> AppDatabase::queuedFor(QString restaurantId)
{
    auto rows = run<QList<PendingOperation>>(
        [=](QSqlDatabase &database) { return queueRows(database, restaurantId, QString()); });
    co_return co_await rows;
}

QCoro::Task<> AppDatabase::incrementAttempts(QString id, std::optional<QString> error)
{
    // Read and update run as one job, so no other statement can come between them.
    auto done = run<void>([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"SELECT attempts FROM pending_operations WHERE id = ?"_s);
        query.addBindValue(id);
        execOrThrow(query);
        if (!query.next())
            return;
        const int attempts = query.value(0).toInt() + 1;
        query.finish();

        query.prepare(u"UPDATE pending_operations SET attempts = ?, last_error = ?, status = ? WHERE id = ?"_s);
        query.addBindValue(attempts);
        query.addBindValue(error ? QVariant(*error) : QVariant(QMetaType::fromType<QString>()));
        query.addBindValue(attempts < maxFailedAttempts ? u"pending"_s : u"failed"_s);
        query.addBindValue(id);
        execOrThrow(query);
    });
    co_await done;
}

QCoro::Task<> AppDatabase::runOnRow(QString statement, QString id)
{
    auto done = run<void>([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(statement);
        query.addBindValue(id);
        execOrThrow(query);
    });
    co_await done;
}

QCoro::Task<> AppDatabase::deleteOperation(QString id)
{
    co_await runOnRow(u"DELETE FROM pending_operations WHERE id = ?"_s, std::move(id));
}

QCoro::Task<> AppDatabase::requeueOperation(QString id)
{
    co_await runOnRow(
        u"UPDATE pending_operations SET status = 'pending', attempts = 0 WHERE id = ?"_s, std::move(id));
}

QCoro::Task<std::optional<PendingOperation>> AppDatabase::operation(QString id)
{
    auto rows = run<std::optional<PendingOperation>>([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"SELECT %1 FROM pending_operations WHERE id = ?"_s.arg(QLatin1StringView(pendingOperationColumns)));
        query.addBindValue(id);
        execOrThrow(query);
        return query.next() ? std::optional(PendingOperation::fromQuery(query)) : std::nullopt;
    });
    co_return co_await rows;
}

} // namespace orvenna

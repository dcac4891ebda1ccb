#pragma once

#include "data/local/pending_operation.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvenna {

class DatabaseWorker;

// The application's SQLite database. Every statement runs on one worker thread that
// owns the connection, in the order the statements reach it; callers await the
// results. Creating it touches no file: the first statement opens the database.
class AppDatabase {
public:
    static constexpr QLatin1StringView fileName{"quillon.sqlite"};

    // `filePath` empty means the file in the user's documents folder.
    explicit AppDatabase(QString filePath = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    static QString defaultFilePath();
    // Points SQLite's temporary files at the platform's temporary folder. It changes the
    // environment, which any other thread may be reading at the time: the program calls
    // it once at start, before its first thread.
    static void setTemporaryDirectory();
    const QString &filePath() const { return m_filePath; }

    // Runs `statement` on the worker with the open connection. What it throws, or a
    // failure to open the file, is rethrown to the awaiting caller. The statement is
    // queued at once, before the task is awaited.
    template <typename T> QCoro::Task<T> run(std::function<T(QSqlDatabase &)> statement)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, statement = std::move(statement)](DatabaseWorker &worker) {
            try {
                if constexpr (std::is_void_v<T>) {
                    statement(connectionOf(worker));
                } else {
                    promise->addResult(statement(connectionOf(worker)));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return awaitResult(std::move(future));
    }

    // Inserts a queue row with these four columns; an existing row with the same id
    // gets them overwritten and keeps its attempts, status, error and time.
    QCoro::Task<> enqueueOperation(QString id, QString restaurantId, QString operationType, QJsonObject payload);
    // The restaurant's rows still to replay, oldest first.
    QCoro::Task<QList<PendingOperation>> pendingFor(QString restaurantId);
    // Counts one failed replay; the fifth marks the row "failed". No-op for an unknown id.
    QCoro::Task<> incrementAttempts(QString id, std::optional<QString> error);
    QCoro::Task<> deleteOperation(QString id);
    // One row by id, whatever its status.
    QCoro::Task<std::optional<PendingOperation>> operation(QString id);
    // Every row of the restaurant, pending and given up alike, oldest first.
    QCoro::Task<QList<PendingOperation>> queuedFor(QString restaurantId);
    // The row pending again with no failed attempts (a user's retry); no-op for an unknown id.
    QCoro::Task<> requeueOperation(QString id);

private:
    template <typename T> static QCoro::Task<T> awaitResult(QFuture<T> future) { co_return co_await future; }
    static QSqlDatabase &connectionOf(DatabaseWorker &worker);
    void post(std::function<void(DatabaseWorker &)> job);
    // Runs one statement whose only parameter is a queued row's id.
    QCoro::Task<> runOnRow(QString statement, QString id);

    QString m_filePath;
    QThread m_thread;
    DatabaseWorker *m_worker;
};

} // namespace orvenna

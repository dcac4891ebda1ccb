// The raw rate of committed SQLite write transactions with the server's durability
// (WAL, synchronous=FULL), each inserting one small row, in a folder on the disk
// under test. The reference that create-order throughput is measured against.
// Usage: orvenna_bench_commit_rate DIR [TRANSACTIONS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s DIR [TRANSACTIONS]\n", argv[0]);
        return 2;
    }
    const int transactions = args.size() > 2 ? args[2].toInt() : 2000;
    const QString path = args[1] + QStringLiteral("/commit-rate.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        if (!db.open())
            return 1;
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (id TEXT PRIMARY KEY, body TEXT)"));

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < transactions; ++i) {
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.prepare(QStringLiteral("INSERT INTO t (id, body) VALUES (?, ?)"));
            query.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            query.addBindValue(QStringLiteral("ordine di prova"));
            if (!query.exec() || !query.exec(QStringLiteral("COMMIT"))) {
                std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
                return 1;
            }
        }
        std::printf("commits/s: %.1f\n", transactions * 1000.0 / double(timer.elapsed()));
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return 0;
}

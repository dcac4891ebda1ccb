#include "data/local/local_schema.h"

#include "core/errors/app_exception.h"
#include "data/local/database_worker.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The caches and the metadata table are created with the file but nothing uses
// them yet; the queue is the only working content. "IF NOT EXISTS": a file that an
// earlier version left half-created at version 0 is completed, not refused.
const char *const createStatements[] = {
    "CREATE TABLE IF NOT EXISTS pending_operations ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "restaurant_id TEXT NOT NULL, "
    "operation_type TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "attempts INTEGER NOT NULL DEFAULT 0, "
    "status TEXT NOT NULL DEFAULT 'pending', "
    "last_error TEXT NULL, "
    "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    "CREATE TABLE IF NOT EXISTS cached_menu_items ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "restaurant_id TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    "CREATE TABLE IF NOT EXISTS cached_tables ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "restaurant_id TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    "CREATE TABLE IF NOT EXISTS cached_orders ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "restaurant_id TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    "CREATE TABLE IF NOT EXISTS sync_meta ("
    "key TEXT NOT NULL PRIMARY KEY, "
    "value TEXT NOT NULL)",
};

} // namespace

void prepareLocalSchema(QSqlDatabase &database)
{
    QSqlQuery query(database);
    execOrThrow(query, u"PRAGMA user_version"_s);
    const int version = query.next() ? query.value(0).toInt() : 0;
    if (version == localSchemaVersion)
        return;
    if (version != 0)
        throw AppException(
            u"LOCAL_DATABASE_ERROR"_s, u"Versione dell'archivio locale non supportata: %1."_s.arg(version));

    // One transaction: a crash or a failure part-way leaves the file as it was, never
    // some tables at version 0.
    if (!database.transaction())
        throw databaseFailure(u"BEGIN"_s, database.lastError());
    try {
        for (const char *statement : createStatements)
            execOrThrow(query, QString::fromLatin1(statement));
        execOrThrow(query, u"PRAGMA user_version = %1"_s.arg(localSchemaVersion));
    } catch (...) {
        query.finish();
        database.rollback();
        throw;
    }
    if (!database.commit())
        throw databaseFailure(u"COMMIT"_s, database.lastError());
}

} // namespace orvenna

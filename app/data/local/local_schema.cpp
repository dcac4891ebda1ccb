#include "data/local/local_schema.h"

#include "core/errors/app_exception.h"
#include "data/local/database_worker.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>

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

// What each version adds to the one before it, from version 1 on.
const char *const upgradeStatements[] = {
    // 1 -> 2: the orders whose kitchen ticket this machine printed, or that were already
    // on the board when it became the print station: never printed again by themselves.
    "CREATE TABLE IF NOT EXISTS printed_orders ("
    "order_id TEXT NOT NULL PRIMARY KEY, "
    "restaurant_id TEXT NOT NULL, "
    "printed_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
};
static_assert(std::size(upgradeStatements) == localSchemaVersion - 1);

} // namespace

void prepareLocalSchema(QSqlDatabase &database)
{
    QSqlQuery query(database);
    execOrThrow(query, u"PRAGMA user_version"_s);
    const int version = query.next() ? query.value(0).toInt() : 0;
    if (version == localSchemaVersion)
        return;
    if (version < 0 || version > localSchemaVersion)
        throw AppException(
            u"LOCAL_DATABASE_ERROR"_s, u"Versione dell'archivio locale non supportata: %1."_s.arg(version));

    // One transaction: a crash or a failure part-way leaves the file as it was, never
    // some tables at version 0.
    if (!database.transaction())
        throw databaseFailure(u"BEGIN"_s, database.lastError());
    try {
        if (version == 0) {
            for (const char *statement : createStatements)
                execOrThrow(query, QString::fromLatin1(statement));
        }
        for (int step = std::max(version, 1); step < localSchemaVersion; ++step)
            execOrThrow(query, QString::fromLatin1(upgradeStatements[step - 1]));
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

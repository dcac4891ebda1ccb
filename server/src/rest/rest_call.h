#pragma once

#include "http/http_message.h"
#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "store/schema_catalog.h"

#include <QStringList>

namespace orvenna::server {

// One request of the data API, parsed and attributed: its table, the caller's policy
// scope, the query plan and what the headers ask of the reply.
struct RestCall {
    const HttpRequest &request;
    const TableSchema &table;
    const TablePolicy &policy;
    PolicyScope scope;
    QueryPlan plan;
    bool singular = false; // Accept: application/vnd.pgrst.object+json
    bool representation = false; // Prefer: return=representation
    bool exactCount = false; // Prefer: count=exact
    // Prefer: resolution=…: what an insert does with a row that collides with a stored
    // one on `conflictColumns` (on_conflict, else the primary key).
    enum class Duplicates { refuse, merge, ignore } duplicates = Duplicates::refuse;
    QStringList conflictColumns;
};

} // namespace orvenna::server

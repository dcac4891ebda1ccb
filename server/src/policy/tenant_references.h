#pragma once

#include "policy/table_policies.h"
#include "store/schema_catalog.h"

#include <QList>
#include <QString>

namespace orvenna::server {

// A restaurant's row may point only at rows of the same restaurant. The engine's
// foreign keys know nothing of restaurants: without this, one restaurant could hang
// its rows on another's (blocking that one's deletes) and learn which ids exist there.

// The foreign keys of the table that point at rows belonging to a restaurant.
QList<ForeignKey> tenantReferences(const TablePolicy &policy, const TableSchema &table);

// SQL that holds when the row under `alias` leaves `key` empty or points at a row of
// its own restaurant; it fails alike for another restaurant's row and for none.
QString referenceStaysHome(const TablePolicy &policy, const ForeignKey &key, const QString &alias);

} // namespace orvenna::server

#pragma once

#include "store/database.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvenna::server {

// A long write's pause between two slices of its one transaction: the event loop serves
// what waits meanwhile (reads on the reader threads' own snapshots, sockets' heartbeats),
// the transaction left open. Anything else that reaches the connection in the pause has
// the transaction rolled back first, so it never runs inside it; the write then starts
// over. True when the transaction is still open. Never resumes once `context` is gone.
QCoro::Task<bool> stepAside(Database &db, Transaction &transaction, QObject &context);

} // namespace orvenna::server

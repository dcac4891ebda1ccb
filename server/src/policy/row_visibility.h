#pragma once

#include "auth/caller.h"
#include "server_context.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace orvenna::server {

// Everyone who may read this row, by the read rule of the row policies, found once for
// all of them (realtime weighs each change against every subscriber): every signed-in
// user, or the given users (the active members of the restaurants the row belongs to,
// and for a profile its own user).
struct RowReaders {
    bool everyone = false;
    QSet<QString> users;

    bool contains(const Caller &caller) const
    {
        return caller.signedIn() && (everyone || users.contains(caller.userId));
    }
};
RowReaders readersOfRow(ServerContext &context, const QString &table, const QJsonObject &record);

} // namespace orvenna::server

#pragma once

#include "auth/caller.h"
#include "store/database.h"

#include <QHash>

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace orvenna::server {

struct TablePolicy;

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

// Finds the readers of rows, keeping each restaurant's members and each parent row's
// restaurant it looked up: a write of a thousand rows of one restaurant costs a query or
// two, not a thousand. For the changes of one write, read after it committed; a later
// write may change who is a member, so a new lookup is made for each.
class RowReadersLookup {
public:
    explicit RowReadersLookup(Database &db)
        : m_db(db)
    {
    }

    RowReaders of(const QString &table, const QJsonObject &record);

private:
    QStringList restaurantsOfRow(const TablePolicy &policy, const QJsonObject &record);
    QStringList parentsRestaurants(const QString &sql, const QJsonValue &key);
    const QSet<QString> &membersOf(const QString &restaurant);

    Database &m_db;
    QHash<QString, QStringList> m_parents; // by the look-up's statement and key
    QHash<QString, QSet<QString>> m_members; // by restaurant
};

} // namespace orvenna::server

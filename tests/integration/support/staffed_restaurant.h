#pragma once

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"

#include <QString>
#include <QTemporaryDir>

#include <list>

class ServerProcess;

// A restaurant registered on a real server with its owner signed in. More staff join
// through the owner's invitations, each signed in on a client of its own, as from
// separate machines.
class StaffedRestaurant {
public:
    explicit StaffedRestaurant(const ServerProcess &server);

    orvenna::SupabaseClient &owner() { return m_machines.front().client; }
    const QString &restaurantId() const { return m_restaurantId; }
    const QString &ownerEmail() const { return m_ownerEmail; }
    const QString &joinCode() const { return m_joinCode; }

    // A table and one dish (in a category of its own) that the owner adds; returns the
    // table's id and the dish's row.
    std::pair<QString, QJsonObject> addTableAndDish(int tableNumber);
    // A dish in a category of its own called `category`, as the owner adds it; returns its row.
    QJsonObject addDish(const QString &category, const QString &name, double price);
    // Links the dish to the allergens of `codes` ("glutine", "latte"…), as the owner.
    void linkAllergens(const QString &dishId, const QStringList &codes);

    // A fresh invitation of the owner's for `role` (its wire name).
    QString invite(const QString &role);

    // A new account that joined with `role` (its wire name) from a machine called `deviceName`.
    orvenna::SupabaseClient &join(const QString &role, const QString &deviceName, const QString &platform);

private:
    struct Machine {
        Machine(const ServerProcess &server, const QString &storeFolder);
        orvenna::FileSessionStore store;
        orvenna::SupabaseClient client;
    };
    Machine &newMachine();

    const ServerProcess &m_server;
    QTemporaryDir m_stores;
    std::list<Machine> m_machines;
    QString m_restaurantId;
    QString m_joinCode;
    QString m_ownerEmail;
};

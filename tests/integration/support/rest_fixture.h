#pragma once

#include "server_process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <memory>

namespace orvenna::server {
class Database;
}

// One restaurant with a row in every table the data API serves.
struct SeededRestaurant {
    QString restaurant, owner, ownerMembership, device;
    QString table1, table2;
    QString category, item, otherItem, ingredient, spareIngredient, itemIngredient, itemAllergen, variant, option;
    QString order, orderItem, modification, departure, event, transcription;
};

// Rows seeded straight into a running server's database (its SQLite file, or its
// PostgreSQL database), and access tokens signed with its secret, so data API tests
// need no sign-up flow.
class RestFixture {
public:
    explicit RestFixture(const ServerProcess &server);
    ~RestFixture();
    RestFixture(const RestFixture &) = delete;
    RestFixture &operator=(const RestFixture &) = delete;

    // Inserts a row and returns its id (made here when `values` has none).
    QString insert(const QString &table, QVariantHash values);

    QString addUser(const QString &email, const QString &fullName = {});
    QString addRestaurant(const QString &name);
    QString addMember(const QString &restaurantId, const QString &userId, const QString &role,
        const QStringList &permissions = {}, const QString &status = QStringLiteral("active"));
    QString addTable(const QString &restaurantId, int number);
    QString addCategory(const QString &restaurantId, const QString &name, int sortOrder = 0);
    QString addMenuItem(const QString &restaurantId, const QString &categoryId, const QString &name, double price = 10);
    QString addOrder(const QString &restaurantId, const QString &tableId, int number, const QString &status,
        const QString &createdAt = {});
    QString addOrderItem(const QString &orderId, const QString &restaurantId, const QString &name);

    // Owner, two tables, a menu with every link, one SUBMITTED order with one item.
    SeededRestaurant seedRestaurant(const QString &name, const QString &ownerEmail);

    // A valid access token for the user.
    QByteArray token(const QString &userId) const;

    // One value of a query on the server's database (e.g. "SELECT count(*) FROM orders"),
    // timestamps as canonical UTC text and booleans as 0/1 whatever the engine.
    QVariant value(const QString &sql, const QVariantList &params = {});
    // Every row of the table, as text, in a stable order: a snapshot to compare.
    QStringList snapshot(const QString &table);

private:
    const ServerProcess &m_server;
    std::unique_ptr<orvenna::server::Database> m_db;
};

#include "rest_fixture.h"

#include "auth/jwt.h"
#include "store/database.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

using namespace Qt::StringLiterals;

RestFixture::RestFixture(const ServerProcess &server)
    : m_server(server)
    , m_db(orvenna::server::Database::open(server.databaseUrl(), server.dataDir()))
{
}

RestFixture::~RestFixture() = default;

QString RestFixture::insert(const QString &table, QVariantHash values)
{
    if (!values.contains(u"id"_s))
        values.insert(u"id"_s, newId());
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names.append(u'"' + it.key() + u'"');
        marks.append(u"?"_s);
        params.append(it.value());
    }
    try {
        m_db->exec(
            u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s), marks.join(u", "_s)), params);
    } catch (const orvenna::server::SqlError &error) {
        qFatal("seeding %s failed: %s", qPrintable(table), error.what());
    }
    return values.value(u"id"_s).toString();
}

QString RestFixture::addUser(const QString &email, const QString &fullName)
{
    const QString id = insert(u"users"_s, {{u"email"_s, email}});
    insert(u"profiles"_s, {{u"id"_s, id}, {u"email"_s, email}, {u"full_name"_s, fullName}});
    return id;
}

QString RestFixture::addRestaurant(const QString &name)
{
    return insert(u"restaurants"_s, {{u"name"_s, name}, {u"join_code"_s, newId().left(8)}});
}

QString RestFixture::addMember(const QString &restaurantId, const QString &userId, const QString &role,
    const QStringList &permissions, const QString &status)
{
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(permissions)).toJson(QJsonDocument::Compact);
    return insert(u"restaurant_members"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"user_id"_s, userId}, {u"role"_s, role},
            {u"permissions"_s, QString::fromUtf8(list)}, {u"status"_s, status}});
}

QString RestFixture::addTable(const QString &restaurantId, int number)
{
    return insert(u"tables"_s, {{u"restaurant_id"_s, restaurantId}, {u"table_number"_s, number}});
}

QString RestFixture::addCategory(const QString &restaurantId, const QString &name, int sortOrder)
{
    return insert(
        u"categories"_s, {{u"restaurant_id"_s, restaurantId}, {u"name"_s, name}, {u"sort_order"_s, sortOrder}});
}

QString RestFixture::addMenuItem(
    const QString &restaurantId, const QString &categoryId, const QString &name, double price)
{
    return insert(u"menu_items"_s,
        {{u"restaurant_id"_s, restaurantId}, {u"category_id"_s, categoryId}, {u"name"_s, name}, {u"price"_s, price}});
}

QString RestFixture::addOrder(
    const QString &restaurantId, const QString &tableId, int number, const QString &status, const QString &createdAt)
{
    QVariantHash values{{u"restaurant_id"_s, restaurantId}, {u"table_id"_s, tableId}, {u"order_number"_s, number},
        {u"status"_s, status}};
    if (!createdAt.isEmpty())
        values.insert(u"created_at"_s, createdAt);
    return insert(u"orders"_s, values);
}

QString RestFixture::addOrderItem(const QString &orderId, const QString &restaurantId, const QString &name)
{
    return insert(u"order_items"_s,
        {{u"order_id"_s, orderId}, {u"restaurant_id"_s, restaurantId}, {u"item_name_snapshot"_s, name}});
}

SeededRestaurant RestFixture::seedRestaurant(const QString &name, const QString &ownerEmail)
{
    SeededRestaurant r;
    r.restaurant = addRestaurant(name);
    r.owner = addUser(ownerEmail, name + u" owner"_s);
    r.ownerMembership = addMember(r.restaurant, r.owner, u"owner"_s);
    r.device = insert(
        u"devices"_s, {{u"restaurant_id"_s, r.restaurant}, {u"user_id"_s, r.owner}, {u"device_name"_s, u"tablet"_s}});
    r.table1 = addTable(r.restaurant, 1);
    r.table2 = addTable(r.restaurant, 2);
    r.category = addCategory(r.restaurant, u"Primi"_s, 2);
    r.item = addMenuItem(r.restaurant, r.category, u"Carbonara"_s, 12.5);
    r.otherItem = addMenuItem(r.restaurant, r.category, u"Amatriciana"_s, 11);
    r.ingredient = insert(u"ingredients"_s, {{u"restaurant_id"_s, r.restaurant}, {u"name"_s, u"Guanciale"_s}});
    r.spareIngredient = insert(u"ingredients"_s, {{u"restaurant_id"_s, r.restaurant}, {u"name"_s, u"Pecorino"_s}});
    r.itemIngredient = insert(u"menu_item_ingredients"_s,
        {{u"menu_item_id"_s, r.item}, {u"ingredient_id"_s, r.ingredient}, {u"quantity_description"_s, u"80 g"_s}});
    const QString allergen = value(u"SELECT id FROM allergens ORDER BY code LIMIT 1"_s).toString();
    r.itemAllergen = insert(u"menu_item_allergens"_s, {{u"menu_item_id"_s, r.item}, {u"allergen_id"_s, allergen}});
    r.variant = insert(u"menu_item_variants"_s, {{u"menu_item_id"_s, r.item}, {u"name"_s, u"Size"_s}});
    r.option = insert(u"variant_options"_s, {{u"variant_id"_s, r.variant}, {u"name"_s, u"Large"_s}});
    r.order = addOrder(r.restaurant, r.table1, 1, u"SUBMITTED"_s);
    r.orderItem = addOrderItem(r.order, r.restaurant, u"Carbonara"_s);
    r.modification = insert(u"order_item_modifications"_s,
        {{u"order_item_id"_s, r.orderItem}, {u"restaurant_id"_s, r.restaurant}, {u"type"_s, u"remove"_s},
            {u"value"_s, u"pepper"_s}});
    r.departure = insert(u"kitchen_departures"_s,
        {{u"restaurant_id"_s, r.restaurant}, {u"order_id"_s, r.order}, {u"table_id"_s, r.table1},
            {u"order_item_id"_s, r.orderItem}});
    r.event = insert(u"order_events"_s,
        {{u"restaurant_id"_s, r.restaurant}, {u"order_id"_s, r.order}, {u"event_type"_s, u"created"_s}});
    r.transcription = insert(u"voice_transcriptions"_s,
        {{u"restaurant_id"_s, r.restaurant}, {u"user_id"_s, r.owner}, {u"transcription"_s, u"due carbonare"_s}});
    return r;
}

QByteArray RestFixture::token(const QString &userId) const
{
    return signedAccessToken(m_server, userId, 3600);
}

QVariant RestFixture::value(const QString &sql, const QVariantList &params)
{
    const orvenna::server::SqlResult result = m_db->exec(sql, params);
    const QVariant found = result.rows.isEmpty() ? QVariant() : result.rows.first().value(0);
    // The same text on both engines: times as stored by SQLite, booleans as 0/1.
    if (found.typeId() == QMetaType::QDateTime)
        return found.toDateTime().toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
    if (found.typeId() == QMetaType::Bool)
        return found.toBool() ? 1 : 0;
    return found;
}

QStringList RestFixture::snapshot(const QString &table)
{
    QStringList rows;
    for (const QVariantList &row : m_db->exec(u"SELECT * FROM \"%1\" ORDER BY id"_s.arg(table)).rows) {
        QStringList fields;
        for (const QVariant &field : row)
            fields.append(field.toString());
        rows.append(fields.join(u'|'));
    }
    return rows;
}

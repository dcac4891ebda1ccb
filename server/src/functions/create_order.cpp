#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_rules.h"

#include "features/orders/domain/course.h"

#include "auth/password_hash.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxQuantity = 99;
constexpr double kMaxPriceModifier = 1000.0;
// A table's order is a few dozen lines at the most; each line is written and announced.
constexpr int kMaxLines = 200;
const QStringList kModificationTypes = {u"REMOVE"_s, u"ADD"_s, u"VARIANT"_s, u"NOTE"_s};

struct OrderLine {
    QJsonObject dish;
    int quantity = 1;
    QString notes;
    QJsonArray modifications; // validated, in the stored form
    double unitPrice = 0;
    std::optional<Course> course; // as the waiter chose it; else the dish's category's
};

QJsonArray validModifications(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        failValidation(u"\"modifications\" deve essere una lista."_s);
    QJsonArray out;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject m = element.toObject();
        const QString type = m.value(u"type"_s).toString();
        const QJsonValue price = m.value(u"price_modifier"_s);
        const QJsonValue affected = m.value(u"quantity_affected"_s);
        if (!element.isObject() || !kModificationTypes.contains(type) || !m.value(u"value"_s).isString()
            || (!price.isUndefined() && (!price.isDouble() || std::abs(price.toDouble()) > kMaxPriceModifier))
            || (!affected.isUndefined() && (!affected.isDouble() || affected.toDouble() < 1)))
            failValidation(u"Modifica non valida: tipo REMOVE, ADD, VARIANT o NOTE con un valore."_s);
        out.append(QJsonObject{{u"type"_s, type}, {u"value"_s, m.value(u"value"_s).toString().trimmed()},
            {u"price_modifier"_s, price.toDouble(0)}, {u"quantity_affected"_s, int(affected.toDouble(1))}});
    }
    return out;
}

// A line whose course the waiter did not choose goes with its dish's category.
void setDefaultCourses(FunctionCall &call, QList<OrderLine> &lines)
{
    QStringList categoryIds;
    for (const OrderLine &line : std::as_const(lines))
        categoryIds.append(line.dish.value(u"category_id"_s).toString());
    const QHash<QString, QJsonObject> categories = call.rows.byIds(u"categories"_s, categoryIds);
    for (OrderLine &line : lines) {
        if (!line.course)
            line.course = courseForCategory(
                categories.value(line.dish.value(u"category_id"_s).toString()).value(u"name"_s).toString());
    }
}

QList<OrderLine> validLines(FunctionCall &call, const QString &restaurantId)
{
    const QJsonValue items = call.body.value(u"items"_s);
    if (!items.isArray() || items.toArray().isEmpty())
        failValidation(u"L'ordine deve contenere almeno un piatto."_s);
    if (items.toArray().size() > kMaxLines)
        failValidation(u"Un ordine può contenere al massimo %1 righe."_s.arg(kMaxLines));
    QList<OrderLine> lines;
    QStringList dishIds;
    for (const QJsonValue &element : items.toArray()) {
        const QJsonObject item = element.toObject();
        const QJsonValue quantity = item.value(u"quantity"_s);
        if (!element.isObject() || !quantity.isDouble() || std::trunc(quantity.toDouble()) != quantity.toDouble()
            || quantity.toDouble() < 1 || quantity.toDouble() > kMaxQuantity)
            failValidation(u"Quantità non valida: da 1 a 99 per piatto."_s);
        const QJsonValue notes = item.value(u"notes"_s);
        if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
            failValidation(u"Le note di un piatto devono essere un testo."_s);
        const QJsonValue course = item.value(u"course"_s);
        if (!course.isUndefined() && !course.isNull() && !parseCourse(course.toString()))
            failValidation(u"Portata non valida: ANTIPASTI, PRIMI, SECONDI, DOLCI o BEVANDE."_s);
        lines.append({.quantity = int(quantity.toDouble()),
            .notes = notes.toString().trimmed(),
            .modifications = validModifications(item.value(u"modifications"_s)),
            .course = parseCourse(course.toString())});
        const QJsonValue dishId = item.value(u"menu_item_id"_s);
        dishIds.append(dishId.isString() ? dishId.toString() : QString());
    }

    const auto unavailable = [] {
        return FunctionFailure(409, u"MENU_ITEM_UNAVAILABLE"_s, u"Uno o più piatti non sono più disponibili."_s);
    };
    if (dishIds.contains(QString()))
        throw unavailable();
    const QHash<QString, QJsonObject> dishes = call.rows.byIds(u"menu_items"_s, dishIds);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject dish = dishes.value(dishIds[i]);
        if (dish.value(u"restaurant_id"_s).toString() != restaurantId || !dish.value(u"active"_s).toBool()
            || !dish.value(u"available"_s).toBool())
            throw unavailable();
        OrderLine &line = lines[i];
        line.dish = dish;
        line.unitPrice = dish.value(u"price"_s).toDouble();
        for (const QJsonValue &m : std::as_const(line.modifications))
            line.unitPrice += m.toObject().value(u"price_modifier"_s).toDouble();
    }
    setDefaultCourses(call, lines);
    return lines;
}

// Serialises the order writes of one restaurant, so concurrent calls (even from
// several server processes) see each other's keys and get distinct, gapless numbers.
// SQLite's write transaction already excludes every other writer.
void lockRestaurant(Database &db, const QString &restaurantId)
{
    if (db.dialect() == Dialect::postgres)
        db.exec(u"SELECT id FROM restaurants WHERE id = CAST(? AS uuid) FOR UPDATE"_s, {restaurantId});
}

int nextOrderNumber(Database &db, const QString &restaurantId)
{
    return db.exec(u"SELECT MAX(order_number) FROM orders WHERE restaurant_id = ?"_s, {restaurantId}).scalar().toInt()
        + 1;
}

} // namespace

// A new order for a table. Repeating a call with the same idempotency key gives the
// first reply again instead of a second order.
FunctionReply createOrder(FunctionCall &call)
{
    const Membership member = call.membershipWithPermission(u"orders.create"_s);
    const QString key = call.text("idempotency_key");
    if (key.size() > 200)
        failValidation(u"Chiave di idempotenza troppo lunga."_s);
    const QString digest = QString::fromLatin1(secretDigest(QJsonDocument(call.body).toJson(QJsonDocument::Compact)));

    lockRestaurant(call.rows.db(), member.restaurantId);
    const QList<QJsonObject> earlier = call.rows.select(u"idempotency_records"_s,
        u"restaurant_id = ? AND function_name = 'create-order' AND idempotency_key = ?"_s, {member.restaurantId, key});
    if (!earlier.isEmpty()) {
        if (earlier.first().value(u"request_digest"_s).toString() != digest)
            failValidation(u"Questa chiave di idempotenza è già stata usata per un altro ordine."_s);
        return {200, earlier.first().value(u"response"_s).toObject()};
    }

    const QString tableId = call.text("table_id");
    const std::optional<QJsonObject> table = call.rows.byId(u"tables"_s, tableId);
    if (!table || table->value(u"restaurant_id"_s).toString() != member.restaurantId
        || !table->value(u"active"_s).toBool())
        throw FunctionFailure(404, u"TABLE_NOT_FOUND"_s, u"Il tavolo indicato non esiste."_s);
    const int covers = call.integer("covers", 0, 1000, 0);
    const QJsonValue notes = call.body.value(u"notes"_s);
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        failValidation(u"Le note dell'ordine devono essere un testo."_s);
    const QList<OrderLine> lines = validLines(call, member.restaurantId);

    const int number = nextOrderNumber(call.rows.db(), member.restaurantId);
    const QJsonObject order = call.rows.insert(u"orders"_s,
        {{u"restaurant_id"_s, member.restaurantId}, {u"table_id"_s, tableId}, {u"order_number"_s, number},
            {u"status"_s, u"SUBMITTED"_s}, {u"covers"_s, covers}, {u"notes"_s, notes.toString()},
            {u"idempotency_key"_s, key}, {u"created_by"_s, call.caller.userId}});
    const QString orderId = order.value(u"id"_s).toString();
    // The dishes in one statement and their modifications in another.
    QList<QJsonObject> items;
    QList<QJsonObject> modifications;
    QList<Course> courses;
    for (const OrderLine &line : lines)
        courses.append(*line.course);
    const QString now = timestampNow();
    for (const OrderLine &line : lines) {
        const QString itemId = newUuid();
        items.append({{u"id"_s, itemId}, {u"order_id"_s, orderId}, {u"restaurant_id"_s, member.restaurantId},
            {u"menu_item_id"_s, line.dish.value(u"id"_s)}, {u"item_name_snapshot"_s, line.dish.value(u"name"_s)},
            {u"unit_price_snapshot"_s, line.unitPrice}, {u"quantity"_s, line.quantity}, {u"status"_s, u"PENDING"_s},
            {u"notes"_s, line.notes}, {u"course"_s, courseWire(*line.course)},
            {u"fired_at"_s, firedOnArrival(*line.course, courses) ? QJsonValue(now) : QJsonValue()}});
        for (const QJsonValue &m : line.modifications) {
            QJsonObject row = m.toObject();
            row.insert(u"id"_s, newUuid());
            row.insert(u"order_item_id"_s, itemId);
            row.insert(u"restaurant_id"_s, member.restaurantId);
            modifications.append(row);
        }
    }
    call.rows.insertAll(u"order_items"_s, items);
    call.rows.insertAll(u"order_item_modifications"_s, modifications);
    recordOrderEvent(call, member.restaurantId, orderId, u"CREATED"_s);

    const QJsonObject reply{{u"order_id"_s, orderId}, {u"order_number"_s, number}, {u"status"_s, u"SUBMITTED"_s}};
    call.rows.insert(u"idempotency_records"_s,
        {{u"restaurant_id"_s, member.restaurantId}, {u"idempotency_key"_s, key},
            {u"function_name"_s, u"create-order"_s}, {u"response"_s, reply}, {u"status"_s, 201},
            {u"request_digest"_s, digest}});
    return {201, reply};
}

} // namespace orvenna::server

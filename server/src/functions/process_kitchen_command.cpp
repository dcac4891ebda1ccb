#include "functions/dish_availability.h"
#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_reading.h"
#include "functions/order_rules.h"

#include "features/speech/domain/italian_numbers.h"
#include "features/speech/domain/menu_matcher.h"
#include "features/speech/domain/order_intent_parser.h"
#include "features/speech/domain/text_normalizer.h"

#include <QRegularExpression>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

const QString kNotUnderstood
    = u"Non ho capito il comando. Prova con «tavolo 5 in uscita» o «ordine 12 in preparazione»."_s;

// A table or order number: digits, or any number word up to the largest table a
// kitchen names («quattordici», «centododici»), as well as the order parser's own.
int numberOf(const QString &token)
{
    if (const std::optional<int> spoken = spokenNumber(token))
        return *spoken;
    return italianNumberValue(token).value_or(-1);
}

QJsonObject tableByNumber(FunctionCall &call, const QString &restaurantId, int number)
{
    const QList<QJsonObject> tables
        = call.rows.select(u"tables"_s, u"restaurant_id = ? AND table_number = ?"_s, {restaurantId, number});
    if (tables.isEmpty())
        throw FunctionFailure(404, u"TABLE_NOT_FOUND"_s, u"Il tavolo %1 non esiste."_s.arg(number));
    return tables.first();
}

QList<QJsonObject> activeOrdersOfTable(FunctionCall &call, const QJsonObject &table)
{
    QList<QJsonObject> orders
        = call.rows.select(u"orders"_s, u"table_id = ?"_s, {table.value(u"id"_s).toString()}, u"order_number"_s);
    orders.removeIf([](const QJsonObject &o) { return !isActiveOrderStatus(o.value(u"status"_s).toString()); });
    if (orders.isEmpty())
        throw FunctionFailure(404, u"NO_ACTIVE_ORDERS"_s, u"Nessun ordine attivo sul tavolo indicato."_s);
    return orders;
}

QJsonObject orderByNumber(FunctionCall &call, const QString &restaurantId, int number)
{
    const QList<QJsonObject> orders
        = call.rows.select(u"orders"_s, u"restaurant_id = ? AND order_number = ?"_s, {restaurantId, number});
    if (orders.isEmpty())
        throw FunctionFailure(404, u"ORDER_NOT_FOUND"_s, u"L'ordine %1 non esiste."_s.arg(number));
    return orders.first();
}

QJsonObject activeOrderByNumber(FunctionCall &call, const QString &restaurantId, int number)
{
    const QJsonObject order = orderByNumber(call, restaurantId, number);
    if (!isActiveOrderStatus(order.value(u"status"_s).toString()))
        throw FunctionFailure(409, u"ORDER_NOT_ACTIVE"_s, u"L'ordine %1 non è più attivo."_s.arg(number));
    return order;
}

QString tableOutgoing(FunctionCall &call, const Membership &member, int number)
{
    QList<QJsonObject> orders = activeOrdersOfTable(call, tableByNumber(call, member.restaurantId, number));
    orders.removeIf([](const QJsonObject &o) { return o.value(u"status"_s).toString() == u"OUT_FOR_DELIVERY"; });
    if (orders.isEmpty())
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s, u"Il tavolo %1 è già in uscita."_s.arg(number));
    if (orders.size() > 1)
        throw FunctionFailure(409, u"AMBIGUOUS_ORDER"_s, u"Ci sono più ordini attivi sul tavolo %1."_s.arg(number));
    markOrderOutgoing(call, orders.first());
    return u"Confermato, tavolo %1 in uscita."_s.arg(number);
}

QString orderOutgoing(FunctionCall &call, const Membership &member, int number)
{
    markOrderOutgoing(call, activeOrderByNumber(call, member.restaurantId, number));
    return u"Confermato, ordine %1 in uscita."_s.arg(number);
}

QString orderPreparing(FunctionCall &call, const Membership &member, int number)
{
    const QJsonObject order = activeOrderByNumber(call, member.restaurantId, number);
    const QString status = order.value(u"status"_s).toString();
    if (status != u"SUBMITTED" && status != u"ACCEPTED" && status != u"IN_PREPARATION")
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s, u"L'ordine %1 è già avanti."_s.arg(number));
    call.rows.update(u"orders"_s, order.value(u"id"_s).toString(), {{u"status"_s, u"IN_PREPARATION"_s}});
    for (const QJsonObject &item : call.rows.select(u"order_items"_s,
             u"order_id = ? AND status IN ('PENDING', 'ACCEPTED') AND fired_at IS NOT NULL"_s, {order.value(u"id"_s).toString()}))
        call.rows.update(u"order_items"_s, item.value(u"id"_s).toString(), {{u"status"_s, u"IN_PREPARATION"_s}});
    recordOrderEvent(call, member.restaurantId, order.value(u"id"_s).toString(), u"IN_PREPARATION"_s);
    return u"Confermato, ordine %1 in preparazione."_s.arg(number);
}

// One dish of the table's active orders is ready; the order follows.
QString dishReady(FunctionCall &call, const Membership &member, int number, const QString &dish)
{
    const QList<QJsonObject> orders = activeOrdersOfTable(call, tableByNumber(call, member.restaurantId, number));
    QList<QJsonObject> best;
    double bestScore = 0;
    for (const QJsonObject &order : orders) {
        for (const QJsonObject &item : call.rows.select(u"order_items"_s,
                 u"order_id = ? AND status NOT IN ('DELIVERED', 'CANCELLED')"_s, {order.value(u"id"_s).toString()})) {
            const MenuItem candidate{
                .id = item.value(u"id"_s).toString(), .name = item.value(u"item_name_snapshot"_s).toString()};
            const std::optional<MenuMatch> match = matchMenuItem(dish, {candidate});
            if (!match || match->score < bestScore)
                continue;
            if (match->score > bestScore)
                best.clear();
            bestScore = match->score;
            best.append(item);
        }
    }
    if (best.isEmpty())
        throw FunctionFailure(
            404, u"ITEM_NOT_FOUND"_s, u"«%1» non è tra gli ordini attivi del tavolo %2."_s.arg(dish).arg(number));
    // The same dish written on several lines of one order is one dish for the kitchen.
    for (const QJsonObject &item : best) {
        if (item.value(u"order_id"_s) != best.first().value(u"order_id"_s)
            || item.value(u"item_name_snapshot"_s) != best.first().value(u"item_name_snapshot"_s))
            throw FunctionFailure(409, u"AMBIGUOUS_ITEM"_s, u"Più portate corrispondono a «%1»."_s.arg(dish));
    }
    for (const QJsonObject &item : best)
        call.rows.update(u"order_items"_s, item.value(u"id"_s).toString(), {{u"status"_s, u"READY"_s}});

    const QString orderId = best.first().value(u"order_id"_s).toString();
    const bool allReady
        = call.rows
              .select(u"order_items"_s,
                  u"order_id = ? AND status NOT IN ('READY', 'DELIVERED', 'CANCELLED', 'OUTGOING') "
                  u"AND fired_at IS NOT NULL"_s,
                  {orderId})
              .isEmpty();
    call.rows.update(u"orders"_s, orderId, {{u"status"_s, allReady ? u"READY"_s : u"PARTIALLY_READY"_s}});
    recordOrderEvent(
        call, member.restaurantId, orderId, u"ITEM_READY"_s, {{u"order_item_id"_s, best.first().value(u"id"_s)}});
    return u"Confermato, tavolo %1: %2 pronta."_s.arg(number).arg(
        best.first().value(u"item_name_snapshot"_s).toString());
}

QString repeatOrder(FunctionCall &call, const Membership &member, int number)
{
    return spokenOrder(call, orderByNumber(call, member.restaurantId, number));
}

QString repeatTable(FunctionCall &call, const Membership &member, int number)
{
    QStringList speeches;
    for (const QJsonObject &order : activeOrdersOfTable(call, tableByNumber(call, member.restaurantId, number)))
        speeches.append(spokenOrder(call, order));
    return speeches.join(u' ');
}

QString recallByOrder(FunctionCall &call, const Membership &member, int number)
{
    recallOutgoingOrder(call, orderByNumber(call, member.restaurantId, number));
    return u"Confermato, ordine %1 richiamato in preparazione."_s.arg(number);
}

QString recallByTable(FunctionCall &call, const Membership &member, int number)
{
    QList<QJsonObject> orders = activeOrdersOfTable(call, tableByNumber(call, member.restaurantId, number));
    orders.removeIf([](const QJsonObject &o) { return o.value(u"status"_s).toString() != u"OUT_FOR_DELIVERY"; });
    if (orders.isEmpty())
        throw FunctionFailure(409, u"INVALID_TRANSITION"_s, u"Il tavolo %1 non ha ordini in uscita."_s.arg(number));
    if (orders.size() > 1)
        throw FunctionFailure(409, u"AMBIGUOUS_ORDER"_s,
            u"Il tavolo %1 ha più ordini in uscita: quale numero d'ordine richiamo?"_s.arg(number));
    recallOutgoingOrder(call, orders.first());
    return u"Confermato, tavolo %1 richiamato in preparazione."_s.arg(number);
}

// The course a cook names after «marcia»; none when they name none (the next one).
std::optional<Course> namedCourse(const QString &word)
{
    if (word.isEmpty())
        return std::nullopt;
    if (const std::optional<Course> course = spokenCourse(word))
        return course;
    throw FunctionFailure(409, u"AMBIGUOUS_COURSE"_s, u"Quale portata: antipasti, primi, secondi, dolci o bevande?"_s);
}

QString fireByTable(FunctionCall &call, const Membership &member, int number, const QString &word)
{
    const std::optional<Course> course = namedCourse(word);
    QList<QJsonObject> orders = activeOrdersOfTable(call, tableByNumber(call, member.restaurantId, number));
    orders.removeIf([&](const QJsonObject &o) {
        const QList<Course> held = heldCourses(call, o.value(u"id"_s).toString());
        return course ? !held.contains(*course) : held.isEmpty();
    });
    const QString table = u"Il tavolo %1"_s.arg(number);
    if (orders.size() > 1)
        throw FunctionFailure(409, u"AMBIGUOUS_ORDER"_s,
            u"Il tavolo %1 ha più ordini con portate in attesa: quale numero d'ordine faccio marciare?"_s.arg(number));
    if (orders.isEmpty())
        throw FunctionFailure(409, u"NOTHING_HELD"_s,
            course ? u"%1 non ha %2 in attesa."_s.arg(table, courseName(*course).toLower())
                   : u"%1 non ha portate in attesa."_s.arg(table));
    const Course fired = fireCourse(call, orders.first(), course, table);
    return u"Confermato, marciano %1 del tavolo %2."_s.arg(courseWithArticle(fired)).arg(number);
}

QString fireByOrder(FunctionCall &call, const Membership &member, int number, const QString &word)
{
    const std::optional<Course> course = namedCourse(word);
    const QJsonObject order = activeOrderByNumber(call, member.restaurantId, number);
    const Course fired = fireCourse(call, order, course, u"L'ordine %1"_s.arg(number));
    return u"Confermato, marciano %1 dell'ordine %2."_s.arg(courseWithArticle(fired)).arg(number);
}

QString cancelByNumber(FunctionCall &call, const Membership &member, int number)
{
    if (!member.hasPermission(u"orders.cancel"_s))
        failForbidden();
    cancelActiveOrder(call, orderByNumber(call, member.restaurantId, number), u"Annullato dalla cucina a voce"_s);
    return u"Confermato, ordine %1 annullato."_s.arg(number);
}

} // namespace

// Spoken or typed commands of the kitchen, answered with a sentence fit to be read aloud.
FunctionReply processKitchenCommand(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin", "kitchen"});
    const QString said = normalizeItalian(call.text("transcription"));

    static const QRegularExpression cancel(u"^annulla(?: l)? ordine (\\S+)$"_s);
    static const QRegularExpression orderOut(u"^(?:l )?ordine (\\S+) (?:e )?(?:in uscita|pronto)$"_s);
    static const QRegularExpression orderPrep(u"^(?:l )?ordine (\\S+) (?:e )?in preparazione$"_s);
    static const QRegularExpression tableOut(u"^(?:il )?tavolo (\\S+) (?:e )?(?:in uscita|pronto|pronta)$"_s);
    static const QRegularExpression tableDish(
        u"^(?:il )?tavolo (\\S+) (.+?) (?:e |sono )?(?:pronta|pronto|pronte|pronti)$"_s);
    static const QRegularExpression orderRecall(u"^richiama (?:l )?ordine (\\S+)$"_s);
    static const QRegularExpression tableRecall(u"^richiama (?:il )?tavolo (\\S+)$"_s);
    static const QRegularExpression repeatByOrder(u"^(?:ripeti|rileggi) (?:l )?ordine (\\S+)$"_s);
    static const QRegularExpression repeatByTable(u"^(?:ripeti|rileggi) (?:il )?tavolo (\\S+)$"_s);
    // «tavolo 5 marcia i secondi», «marcia i secondi al tavolo 5», «marcia il tavolo 5».
    static const QRegularExpression tableFire(
        u"^(?:al |il )?tavolo (\\S+) marcia(?: (?:(?:i|gli|le|il|lo|la) )?(\\S+))?$"_s);
    static const QRegularExpression fireTable(
        u"^marcia (?:(?:i|gli|le|il|lo|la) )?(\\S+) (?:al|del|per il|per) tavolo (\\S+)$"_s);
    static const QRegularExpression fireNextOfTable(u"^marcia (?:il )?tavolo (\\S+)$"_s);
    static const QRegularExpression orderFire(
        u"^(?:l )?ordine (\\S+) marcia(?: (?:(?:i|gli|le|il|lo|la) )?(\\S+))?$"_s);
    // «finita la carbonara», «è finito il tiramisù», «carbonara esaurita», «gli gnocchi sono finiti».
    static const QRegularExpression dishOffFirst(
        u"^(?:e |sono )?(?:finit|esaurit)[aoie] (?:(?:la|il|lo|l|i|gli|le) )?(.+)$"_s);
    static const QRegularExpression dishOffLast(
        u"^(?:(?:la|il|lo|l|i|gli|le) )?(.+?) (?:e |sono )?(?:finit|esaurit)[aoie]$"_s);
    // «di nuovo disponibile la carbonara», «la carbonara è di nuovo disponibile».
    static const QRegularExpression dishOnFirst(
        u"^(?:e |sono )?(?:di nuovo|ancora|torna|tornano) disponibil[ei] (?:(?:la|il|lo|l|i|gli|le) )?(.+)$"_s);
    static const QRegularExpression dishOnLast(
        u"^(?:(?:la|il|lo|l|i|gli|le) )?(.+?) (?:e |sono |torna |tornano )?(?:di nuovo |ancora )?disponibil[ei]$"_s);

    QString message;
    QRegularExpressionMatch m;
    const auto number = [&m] { return numberOf(m.captured(1)); };
    if ((m = cancel.match(said)).hasMatch() && number() > 0)
        message = cancelByNumber(call, member, number());
    else if ((m = orderOut.match(said)).hasMatch() && number() > 0)
        message = orderOutgoing(call, member, number());
    else if ((m = orderPrep.match(said)).hasMatch() && number() > 0)
        message = orderPreparing(call, member, number());
    else if ((m = tableOut.match(said)).hasMatch() && number() > 0)
        message = tableOutgoing(call, member, number());
    else if ((m = tableDish.match(said)).hasMatch() && number() > 0)
        message = dishReady(call, member, number(), m.captured(2));
    else if ((m = orderRecall.match(said)).hasMatch() && number() > 0)
        message = recallByOrder(call, member, number());
    else if ((m = tableRecall.match(said)).hasMatch() && number() > 0)
        message = recallByTable(call, member, number());
    else if ((m = tableFire.match(said)).hasMatch() && number() > 0)
        message = fireByTable(call, member, number(), m.captured(2));
    else if ((m = fireNextOfTable.match(said)).hasMatch() && number() > 0)
        message = fireByTable(call, member, number(), QString());
    else if ((m = fireTable.match(said)).hasMatch() && numberOf(m.captured(2)) > 0)
        message = fireByTable(call, member, numberOf(m.captured(2)), m.captured(1));
    else if ((m = orderFire.match(said)).hasMatch() && number() > 0)
        message = fireByOrder(call, member, number(), m.captured(2));
    else if ((m = repeatByOrder.match(said)).hasMatch() && number() > 0)
        message = repeatOrder(call, member, number());
    else if ((m = repeatByTable.match(said)).hasMatch() && number() > 0)
        message = repeatTable(call, member, number());
    else if ((m = dishOffFirst.match(said)).hasMatch() || (m = dishOffLast.match(said)).hasMatch())
        message = setDishAvailable(call, member, m.captured(1), false);
    else if ((m = dishOnFirst.match(said)).hasMatch() || (m = dishOnLast.match(said)).hasMatch())
        message = setDishAvailable(call, member, m.captured(1), true);
    else
        return {200, {{u"executed"_s, false}, {u"message"_s, kNotUnderstood}}};
    return {200, {{u"executed"_s, true}, {u"message"_s, message}}};
}

} // namespace orvenna::server

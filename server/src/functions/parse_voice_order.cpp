#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/language_model_reading.h"
#include "functions/restaurant_menu.h"

#include "features/speech/domain/order_intent_parser.h"

#include <QJsonArray>

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kLongestTranscription = 2000;

QJsonObject itemOf(const ParsedOrderLine &line)
{
    const MenuItem &dish = *line.menuItem;
    double unitPrice = dish.price;
    QJsonArray modifications;
    for (const OrderModification &m : line.modifications) {
        unitPrice += m.priceModifier;
        modifications.append(m.toJson());
    }
    QJsonObject item{{u"menu_item_id"_s, dish.id}, {u"matched_name"_s, dish.name}, {u"spoken_name"_s, line.spokenName},
        {u"quantity"_s, line.quantity}, {u"unit_price"_s, unitPrice}, {u"notes"_s, line.notes},
        {u"modifications"_s, modifications}, {u"resolved"_s, dish.available}};
    if (!dish.available)
        item.insert(u"reason"_s, u"PIATTO_NON_DISPONIBILE"_s);
    return item;
}

} // namespace

// Interprets a spoken order against the restaurant's active dishes: with the
// configured language model when there is one and its answer holds up, otherwise
// with the same parser the application runs on the device. Keeps the transcription.
QCoro::Task<FunctionReply> parseVoiceOrder(FunctionCall &call)
{
    const Membership member = call.membership();
    const QString transcription = call.text("transcription");
    if (transcription.size() > kLongestTranscription)
        failValidation(u"Trascrizione troppo lunga."_s);
    const std::optional<QString> tableId = call.optionalText("table_id");
    if (tableId) {
        const std::optional<QJsonObject> table = call.rows.byId(u"tables"_s, *tableId);
        if (!table || table->value(u"restaurant_id"_s).toString() != member.restaurantId)
            throw FunctionFailure(404, u"TABLE_NOT_FOUND"_s, u"Il tavolo indicato non esiste."_s);
    }

    QList<MenuItem> menu = restaurantMenu(call, member.restaurantId);
    menu.removeIf([](const MenuItem &item) { return !item.active; });
    if (menu.isEmpty())
        throw FunctionFailure(409, u"MENU_EMPTY"_s, u"Il menu è vuoto: aggiungi almeno un piatto."_s);

    QString parser = u"deterministic"_s;
    QList<ParsedOrderLine> lines;
    QJsonArray unresolved;
    QJsonArray corrections;
    const std::optional<LanguageModelReading> reading
        = co_await readWithLanguageModel(call.context.outside, call.context.settings, transcription, menu);
    if (reading) {
        parser = u"llm"_s;
        lines = reading->lines;
        unresolved = QJsonArray::fromStringList(reading->unresolved);
        corrections = QJsonArray::fromStringList(reading->corrections);
    } else {
        for (const ParsedOrderLine &line : parseOrderIntent(transcription, menu).lines()) {
            if (line.menuItem)
                lines.append(line);
            else
                unresolved.append(line.spokenName);
        }
        if (const std::optional<OrderCorrection> correction = findOrderCorrection(transcription, menu))
            corrections.append(
                u"%1: quantità corretta a %2"_s.arg(correction->match.item.name).arg(correction->quantity));
    }
    QJsonArray items;
    for (const ParsedOrderLine &line : lines)
        items.append(itemOf(line));

    QJsonObject result{
        {u"parser"_s, parser}, {u"items"_s, items}, {u"unresolved"_s, unresolved}, {u"corrections"_s, corrections}};
    QJsonObject stored{{u"restaurant_id"_s, member.restaurantId}, {u"user_id"_s, call.caller.userId},
        {u"transcription"_s, transcription}, {u"parser"_s, parser}, {u"result"_s, result}};
    if (tableId)
        stored.insert(u"table_id"_s, *tableId);
    // The membership may have ended while the model was reading.
    call.membership();
    const QJsonObject row = call.rows.insert(u"voice_transcriptions"_s, stored);
    result.insert(u"transcription_id"_s, row.value(u"id"_s));
    co_return FunctionReply{200, result};
}

} // namespace orvenna::server

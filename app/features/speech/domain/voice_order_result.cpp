#include "features/speech/domain/voice_order_result.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

VoiceOrderLine VoiceOrderLine::fromMap(const QJsonObject &map)
{
    const RecordReader r(map, "VoiceOrderLine");
    return {
        .menuItemId = r.optionalText("menu_item_id"_L1),
        .matchedName = r.optionalText("matched_name"_L1),
        .spokenName = r.text("spoken_name"_L1),
        .quantity = r.integer("quantity"_L1, 1),
        .unitPrice = r.real("unit_price"_L1, 0.0),
        .notes = r.text("notes"_L1),
        .modifications = r.records<OrderModification>("modifications"_L1, &OrderModification::fromMap),
        .resolved = r.boolean("resolved"_L1, false),
        .reason = r.optionalText("reason"_L1),
    };
}

VoiceOrderResult VoiceOrderResult::fromMap(const QJsonObject &map)
{
    const RecordReader r(map, "VoiceOrderResult");
    return {
        .transcriptionId = r.optionalText("transcription_id"_L1),
        .parser = r.text("parser"_L1, u"deterministic"_s),
        .items = r.records<VoiceOrderLine>("items"_L1, &VoiceOrderLine::fromMap),
        .unresolved = r.textList("unresolved"_L1),
        .corrections = r.textList("corrections"_L1),
    };
}

} // namespace orvenna

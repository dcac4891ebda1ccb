#pragma once

#include "features/menu/domain/menu_item.h"
#include "features/speech/domain/order_intent_parser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace orvenna::server {

class OutsideCalls;
struct ServerSettings;

// A spoken order as the language model understood it, already checked against the menu.
struct LanguageModelReading {
    QList<ParsedOrderLine> lines; // every line names a dish of the menu
    QStringList unresolved;
    QStringList corrections;
};

// Asks the configured chat model to read the order; none when no model is set up or
// its answer cannot be used, and the caller then falls back to the parser.
QCoro::Task<std::optional<LanguageModelReading>> readWithLanguageModel(
    OutsideCalls &outside, const ServerSettings &settings, QString transcription, QList<MenuItem> menu);

} // namespace orvenna::server

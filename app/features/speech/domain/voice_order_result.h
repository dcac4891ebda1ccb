#pragma once

#include "features/orders/domain/order_modification.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna {

// One dish of the backend's interpretation of a spoken order. `resolved` is false
// when the backend could not tie it to an orderable dish; `reason` then says why
// (for example "PIATTO_NON_DISPONIBILE").
struct VoiceOrderLine {
    std::optional<QString> menuItemId;
    std::optional<QString> matchedName;
    QString spokenName;
    int quantity = 1;
    double unitPrice = 0.0; // carried as sent; prices in the draft come from the menu
    QString notes;
    QList<OrderModification> modifications;
    bool resolved = false;
    std::optional<QString> reason;

    static VoiceOrderLine fromMap(const QJsonObject &map);
};

// The backend's answer to "parse-voice-order". `parser` names the interpreter it
// used: "llm" or, by default, "deterministic".
struct VoiceOrderResult {
    std::optional<QString> transcriptionId;
    QString parser = QStringLiteral("deterministic");
    QList<VoiceOrderLine> items;
    QStringList unresolved;
    QStringList corrections;

    static VoiceOrderResult fromMap(const QJsonObject &map);
};

} // namespace orvenna

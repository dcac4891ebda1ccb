#pragma once

#include "features/menu/domain/menu_catalog.h"
#include "features/menu/domain/menu_item.h"
#include "features/orders/domain/course.h"
#include "features/orders/domain/order_modification.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// One line of the order being composed: a dish, how many, and what to change.
struct DraftLine {
    MenuItem menuItem;
    int quantity = 1;
    QString notes;
    QList<OrderModification> modifications;
    // Chosen in the line editor; none: the course of the dish's category.
    std::optional<Course> course;

    // The course chosen, else the one of the dish's category in `catalog` (what the server
    // will pick too).
    Course courseIn(const MenuCatalog &catalog) const;

    // The dish's price plus every modification's price change.
    double unitPrice() const;
    double total() const { return unitPrice() * quantity; }

    // The dish never changes; absent values keep the current ones.
    DraftLine copyWith(int newQuantity, std::optional<QString> newNotes = std::nullopt,
        std::optional<QList<OrderModification>> newModifications = std::nullopt) const;

    // The item object sent with "create-order": the note trimmed, left out when blank;
    // the course only when chosen, the server knows the dish's category.
    QJsonObject toOrderItemJson() const;
};

// The order being composed on this device before it is sent.
struct OrderDraft {
    std::optional<QString> tableId;
    std::optional<int> tableNumber;
    int covers = 2;
    QString notes;
    QList<DraftLine> lines;

    bool isReady() const { return tableId.has_value() && !lines.isEmpty(); }
    double total() const;
    int itemCount() const;

    struct Changes {
        std::optional<QString> tableId = std::nullopt;
        std::optional<int> tableNumber = std::nullopt;
        std::optional<int> covers = std::nullopt;
        std::optional<QString> notes = std::nullopt;
        std::optional<QList<DraftLine>> lines = std::nullopt;
        bool clearTable = false; // wins over tableId and tableNumber
    };
    OrderDraft copyWith(const Changes &changes) const;

    // What is left of this draft once `sent` (a snapshot of it taken earlier) has
    // left: each sent line takes away the same dish with the same notes and changes,
    // by its quantity. Lines added or edited since stay, with the table they were
    // added for; with none left the draft starts over.
    OrderDraft afterSending(const OrderDraft &sent) const;
};

// The outcome of sending a draft: sent with the backend's order id and number, or
// queued on this device for later sending.
struct SubmitResult {
    // Why an order waits on this machine: no answer came, or the server answered that
    // it cannot take it now (a 5xx or 429).
    enum class Waiting { offline, serverFailing };

    bool queued = false;
    Waiting waiting = Waiting::offline;
    std::optional<QString> orderId;
    std::optional<int> orderNumber;
};

} // namespace orvenna

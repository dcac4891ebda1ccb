#include "features/orders/domain/order_draft.h"

#include <QJsonArray>

#include <algorithm>
#include <numeric>

namespace orvenna {

using namespace Qt::StringLiterals;

Course DraftLine::courseIn(const MenuCatalog &catalog) const
{
    if (course)
        return *course;
    const std::optional<MenuCategory> category = catalog.categoryOf(menuItem);
    return courseForCategory(category ? category->name : QString());
}

double DraftLine::unitPrice() const
{
    return std::accumulate(modifications.cbegin(), modifications.cend(), menuItem.price,
        [](double sum, const OrderModification &m) { return sum + m.priceModifier; });
}

DraftLine DraftLine::copyWith(
    int newQuantity, std::optional<QString> newNotes, std::optional<QList<OrderModification>> newModifications) const
{
    return {
        .menuItem = menuItem,
        .quantity = newQuantity,
        .notes = newNotes.value_or(notes),
        .modifications = newModifications.value_or(modifications),
        .course = course,
    };
}

QJsonObject DraftLine::toOrderItemJson() const
{
    QJsonArray changes;
    for (const OrderModification &modification : modifications)
        changes.append(modification.toJson());
    QJsonObject item{
        {"menu_item_id"_L1, menuItem.id},
        {"quantity"_L1, quantity},
        {"modifications"_L1, changes},
    };
    const QString trimmedNotes = notes.trimmed();
    if (!trimmedNotes.isEmpty())
        item.insert("notes"_L1, trimmedNotes);
    if (course)
        item.insert("course"_L1, courseWire(*course));
    return item;
}

double OrderDraft::total() const
{
    return std::accumulate(
        lines.cbegin(), lines.cend(), 0.0, [](double sum, const DraftLine &line) { return sum + line.total(); });
}

int OrderDraft::itemCount() const
{
    return std::accumulate(
        lines.cbegin(), lines.cend(), 0, [](int sum, const DraftLine &line) { return sum + line.quantity; });
}

OrderDraft OrderDraft::copyWith(const Changes &changes) const
{
    OrderDraft next{
        .tableId = changes.tableId ? changes.tableId : tableId,
        .tableNumber = changes.tableNumber ? changes.tableNumber : tableNumber,
        .covers = changes.covers.value_or(covers),
        .notes = changes.notes.value_or(notes),
        .lines = changes.lines.value_or(lines),
    };
    if (changes.clearTable) {
        next.tableId.reset();
        next.tableNumber.reset();
    }
    return next;
}

OrderDraft OrderDraft::afterSending(const OrderDraft &sent) const
{
    QList<DraftLine> left = lines;
    for (const DraftLine &gone : sent.lines) {
        const auto same = std::find_if(left.begin(), left.end(), [&gone](const DraftLine &line) {
            return line.menuItem.id == gone.menuItem.id && line.notes == gone.notes
                && line.modifications == gone.modifications && line.course == gone.course;
        });
        if (same == left.end())
            continue;
        if (same->quantity > gone.quantity)
            *same = same->copyWith(same->quantity - gone.quantity);
        else
            left.erase(same);
    }
    if (left.isEmpty())
        return OrderDraft();
    // The order note went with the order, unless it was rewritten meanwhile.
    return copyWith({.notes = notes == sent.notes ? QString() : notes, .lines = left});
}

} // namespace orvenna

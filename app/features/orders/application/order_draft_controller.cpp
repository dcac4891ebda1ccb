#include "features/orders/application/order_draft_controller.h"

#include <algorithm>

namespace orvenna {

namespace {

constexpr int kMaxCovers = 100;

} // namespace

OrderDraftController::OrderDraftController(QObject *parent)
    : QObject(parent)
{
}

void OrderDraftController::replace(OrderDraft draft)
{
    m_draft = std::move(draft);
    emit draftChanged();
}

void OrderDraftController::addItem(const MenuItem &item)
{
    QList<DraftLine> lines = m_draft.lines;
    const auto plainLine = std::find_if(lines.begin(), lines.end(), [&item](const DraftLine &line) {
        return line.menuItem.id == item.id && line.notes.isEmpty() && line.modifications.isEmpty();
    });
    if (plainLine != lines.end())
        *plainLine = plainLine->copyWith(plainLine->quantity + 1);
    else
        lines.append(DraftLine{.menuItem = item});
    replace(m_draft.copyWith({.lines = lines}));
}

void OrderDraftController::addLine(const DraftLine &line)
{
    QList<DraftLine> lines = m_draft.lines;
    lines.append(line);
    replace(m_draft.copyWith({.lines = lines}));
}

void OrderDraftController::updateLine(qsizetype index, const DraftLine &line)
{
    if (index < 0 || index >= m_draft.lines.size())
        return;
    QList<DraftLine> lines = m_draft.lines;
    lines[index] = line;
    replace(m_draft.copyWith({.lines = lines}));
}

void OrderDraftController::removeLine(qsizetype index)
{
    if (index < 0 || index >= m_draft.lines.size())
        return;
    QList<DraftLine> lines = m_draft.lines;
    lines.removeAt(index);
    replace(m_draft.copyWith({.lines = lines}));
}

void OrderDraftController::setNotes(const QString &notes)
{
    replace(m_draft.copyWith({.notes = notes}));
}

void OrderDraftController::setCovers(int covers)
{
    replace(m_draft.copyWith({.covers = std::clamp(covers, 0, kMaxCovers)}));
}

void OrderDraftController::selectTable(const QString &tableId, int tableNumber, int covers)
{
    replace(m_draft.copyWith({.tableId = tableId, .tableNumber = tableNumber, .covers = covers}));
}

void OrderDraftController::clearTable()
{
    replace(m_draft.copyWith({.clearTable = true}));
}

void OrderDraftController::clear()
{
    replace(OrderDraft());
}

} // namespace orvenna

#include "features/orders/application/order_draft_controller.h"

#include "core/errors/app_exception.h"
#include "core/errors/failure_kind.h"
#include "core/json/record_reader.h"
#include "data/local/app_database.h"
#include "data/local/operation_payload.h"
#include "data/sync/order_sender.h"

#include <QUuid>

#include <algorithm>

namespace orvenna {

namespace {

constexpr int kMaxCovers = 100;

} // namespace

using namespace Qt::StringLiterals;

OrderDraftController::OrderDraftController(
    std::shared_ptr<OrderSender> sender, std::shared_ptr<AppDatabase> database, QObject *parent)
    : QObject(parent)
    , m_sender(std::move(sender))
    , m_database(std::move(database))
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
        return line.menuItem.id == item.id && line.notes.isEmpty() && line.modifications.isEmpty() && !line.course;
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

QCoro::Task<SubmitResult> OrderDraftController::submit(QString restaurantId)
{
    const OrderDraft sent = m_draft;
    if (!sent.isReady())
        throw AppException(u"DRAFT_INCOMPLETE"_s, u"Seleziona un tavolo e almeno un piatto."_s);
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<QJsonObject> items;
    for (const DraftLine &line : sent.lines)
        items.append(line.toOrderItemJson());
    const QJsonObject payload = createOrderPayload(*sent.tableId, sent.covers, sent.notes, items, key);

    std::optional<QJsonObject> reply;
    SubmitResult::Waiting waiting = SubmitResult::Waiting::offline;
    try {
        reply = co_await m_sender->createOrder(restaurantId, *sent.tableId, sent.covers, sent.notes, items, key);
    } catch (const AppException &error) {
        if (!isTransientFailure(error))
            throw;
        if (error.code() != u"NETWORK")
            waiting = SubmitResult::Waiting::serverFailing;
    }
    if (!reply) {
        // Unreachable or failing backend: the order waits in the queue under its own
        // key, which keeps a send that did reach the server from making a second order.
        co_await m_database->enqueueOperation(key, restaurantId, u"create_order"_s, payload);
        replace(m_draft.afterSending(sent));
        emit queued(restaurantId);
        co_return SubmitResult{.queued = true, .waiting = waiting};
    }
    replace(m_draft.afterSending(sent));
    const QJsonValue orderId = reply->value(u"order_id"_s);
    const QJsonValue orderNumber = reply->value(u"order_number"_s);
    co_return SubmitResult{.queued = false,
        .orderId = orderId.isString() ? std::optional(orderId.toString()) : std::nullopt,
        .orderNumber = orderNumber.isDouble() ? std::optional(truncatedInt(orderNumber.toDouble())) : std::nullopt};
}

} // namespace orvenna

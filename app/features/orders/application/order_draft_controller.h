#pragma once

#include "features/orders/domain/order_draft.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvenna {

class AppDatabase;
class OrderSender;

// Holds the one order being composed on this device, shared by every screen that
// adds to it. Each operation replaces the draft and emits draftChanged.
class OrderDraftController : public QObject {
    Q_OBJECT

public:
    // `sender` and `database` are where submit sends an order, or queues it when the
    // backend cannot be reached.
    OrderDraftController(
        std::shared_ptr<OrderSender> sender, std::shared_ptr<AppDatabase> database, QObject *parent = nullptr);

    const OrderDraft &draft() const { return m_draft; }

    // Grows the first plain line (no notes, no modifications, no course chosen) of the same
    // dish, or appends one.
    void addItem(const MenuItem &item);
    // Appends the line as it is, never merging.
    void addLine(const DraftLine &line);
    // Out-of-range indexes do nothing.
    void updateLine(qsizetype index, const DraftLine &line);
    void removeLine(qsizetype index);
    void setNotes(const QString &notes);
    // Clamped to 0–100.
    void setCovers(int covers);
    // Sets the table and takes `covers` as given (the table's capacity).
    void selectTable(const QString &tableId, int tableNumber, int covers);
    void clearTable();
    void clear();

    // Sends the draft as it is now, with a new idempotency key; when the backend is
    // unreachable or fails for a passing reason (5xx, 429) the order is queued on this
    // device instead. Either way the lines sent leave the draft, and lines added while it
    // was sending stay; any other failure leaves the draft as it is and is thrown
    // (AppException).
    QCoro::Task<SubmitResult> submit(QString restaurantId);

signals:
    void draftChanged();
    // An order of the restaurant was stored in the offline queue.
    void queued(const QString &restaurantId);

private:
    void replace(OrderDraft draft);

    std::shared_ptr<OrderSender> m_sender;
    std::shared_ptr<AppDatabase> m_database;
    OrderDraft m_draft;
};

} // namespace orvenna

#pragma once

#include "features/orders/domain/order_draft.h"

#include <QObject>

namespace orvenna {

// Holds the one order being composed on this device, shared by every screen that
// adds to it. Each operation replaces the draft and emits draftChanged.
class OrderDraftController : public QObject {
    Q_OBJECT

public:
    explicit OrderDraftController(QObject *parent = nullptr);

    const OrderDraft &draft() const { return m_draft; }

    // Grows the first plain line (no notes, no modifications) of the same dish, or appends one.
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

signals:
    void draftChanged();

private:
    void replace(OrderDraft draft);

    OrderDraft m_draft;
};

} // namespace orvenna

#pragma once

#include "features/orders/domain/order_draft.h"

#include <QString>
#include <QStringList>

namespace orvenna {

// What the line editor shows and takes back: the line's changes as comma-separated
// words, one field per kind.
struct LineEdit {
    int quantity = 1;
    QString removals; // "REMOVE"
    QString additions; // "ADD"
    QString variants; // "VARIANT" and "NOTE"
    QString notes;

    static LineEdit of(const DraftLine &line);
    // The line with the edited quantity and note (kept as typed) and its changes rebuilt
    // from the fields: removals, then additions, then variants, each at no extra price
    // and affecting the whole quantity. Former notes come back as variants.
    DraftLine appliedTo(const DraftLine &line) const;
};

} // namespace orvenna

#pragma once

#include "features/menu/domain/menu_item.h"
#include "features/orders/domain/order_modification.h"
#include "features/speech/domain/menu_matcher.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace orvenna {

// One dish understood from a spoken order. `menuItem` is empty when the dish was
// not recognised; `errorCode` then says so ("PIATTO_NON_RICONOSCIUTO").
struct ParsedOrderLine {
    std::optional<MenuItem> menuItem;
    QString spokenName; // normalised, without quantity and changes
    int quantity = 1;
    QList<OrderModification> modifications;
    QString notes; // the parser never writes notes
    double confidence = 0.0;
    std::optional<QString> errorCode;

    ParsedOrderLine copyWith(int newQuantity) const;
};

// The lines of a spoken order in the order they were said; read-only once built.
class ParsedOrder {
public:
    ParsedOrder() = default;
    explicit ParsedOrder(QList<ParsedOrderLine> lines)
        : m_lines(std::move(lines))
    {
    }

    const QList<ParsedOrderLine> &lines() const & { return m_lines; }
    // By value on a temporary, so `for (auto &l : parseOrderIntent(...).lines())` is safe.
    QList<ParsedOrderLine> lines() && { return std::move(m_lines); }

private:
    QList<ParsedOrderLine> m_lines;
};

// Interprets a waiter's spoken order against the restaurant's menu (catalog order),
// on the device and without the backend.
ParsedOrder parseOrderIntent(const QString &transcript, const QList<MenuItem> &menuItems);

// «…, anzi le margherite diventano 2»: the dish named after the first «anzi» and its
// new quantity, when the dish is on the menu and the quantity is above zero.
struct OrderCorrection {
    QString spokenName;
    int quantity = 0;
    MenuMatch match;
};
std::optional<OrderCorrection> findOrderCorrection(const QString &transcript, const QList<MenuItem> &menuItems);

// The transcript cut into one normalised piece per dish, table references removed.
QStringList splitSegments(const QString &text);

// A number as spoken, such as a quantity or a table number: one to three ASCII digits
// or a known Italian number word.
std::optional<int> spokenNumber(QStringView token);

namespace detail {

// One piece of a transcript: how many, which dish as said, and what changes.
struct Segment {
    int quantity = 1;
    QString name;
    QList<OrderModification> modifications;
};

Segment parseSegment(const QString &segment);

// "le margherite diventano 2" inside the words after «anzi»: the dish as said and
// the new quantity token, both as heard.
struct CorrectionMatch {
    QString dishName;
    QString quantityToken;

    friend bool operator==(const CorrectionMatch &, const CorrectionMatch &) = default;
};

// First correction in a normalised tail; the same answer as the plain pattern
// search, in time linear in the tail.
std::optional<CorrectionMatch> findCorrection(const QString &tail);

} // namespace detail

} // namespace orvenna

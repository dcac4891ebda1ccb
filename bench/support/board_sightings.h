#pragma once

#include "features/orders/domain/order.h"

#include <QElapsedTimer>
#include <QHash>

#include <array>
#include <optional>

// When one board first showed each order, and each line at each status, in
// nanoseconds of a clock shared by the whole run. A board whose reads fold several
// changes into one may never show a status in between: a line counts as having
// reached every status up to the one shown.
class BoardSightings {
public:
    explicit BoardSightings(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }

    // Everything in a list the board just published.
    void record(const QList<orvenna::Order> &orders)
    {
        const qint64 now = m_clock.nsecsElapsed();
        ++m_lists;
        for (const orvenna::Order &order : orders) {
            if (!m_orders.contains(order.id))
                m_orders.insert(order.id, now);
            for (const orvenna::OrderItem &item : order.items) {
                auto found = m_items.find(item.id);
                if (found == m_items.end())
                    found = m_items.insert(item.id, kNever);
                Reached &reached = *found;
                for (int rank = int(item.status); rank >= 0 && reached[rank] < 0; --rank)
                    reached[rank] = now;
            }
        }
    }

    // How many lists the board published.
    int lists() const { return m_lists; }

    std::optional<qint64> orderSeen(const QString &orderId) const
    {
        const auto found = m_orders.constFind(orderId);
        return found == m_orders.cend() ? std::nullopt : std::optional(*found);
    }

    std::optional<qint64> itemReached(const QString &itemId, orvenna::OrderItemStatus status) const
    {
        const auto found = m_items.constFind(itemId);
        if (found == m_items.cend() || (*found)[int(status)] < 0)
            return std::nullopt;
        return (*found)[int(status)];
    }

private:
    using Reached = std::array<qint64, int(orvenna::OrderItemStatus::cancelled) + 1>;
    static constexpr Reached kNever = [] {
        Reached never{};
        never.fill(-1);
        return never;
    }();

    const QElapsedTimer &m_clock;
    QHash<QString, qint64> m_orders;
    QHash<QString, Reached> m_items;
    int m_lists = 0;
};

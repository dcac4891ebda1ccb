#pragma once

#include "wait_until.h"

#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"

#include <functional>

// What a kitchen board's machine holds of the restaurant: activeOrdersProvider in a
// reactive scope of its own, read through `client` and its own realtime socket.
// `published` hears every list the provider publishes, as it publishes it.
class LiveBoard {
public:
    using Published = std::function<void(const QList<orvenna::Order> &)>;

    LiveBoard(orvenna::SupabaseClient &client, const QString &restaurantId, Published published = {})
        : m_restaurantId(restaurantId)
        , m_published(std::move(published))
    {
        using namespace orvenna;
        m_scope.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&client](Ref) { return &client; }));
        m_watching = m_scope.watch(activeOrdersProvider, m_restaurantId, [this] {
            if (m_published)
                m_published(orders());
        });
    }

    // Waits until the feed behind the list is live, so no change can slip past it.
    bool waitLive(int timeoutMs = 10000)
    {
        return waitUntil(
            [this] {
                const auto value = m_scope.read(orvenna::activeOrdersProvider, m_restaurantId).value();
                return value && value->health == orvenna::FeedHealth::live;
            },
            timeoutMs);
    }

    // The feed's health and, when the server refuses it, why: what a board that never
    // went live says of itself.
    QString state()
    {
        const auto value = m_scope.read(orvenna::activeOrdersProvider, m_restaurantId).value();
        if (!value)
            return QStringLiteral("no value yet");
        return QStringLiteral("health %1%2")
            .arg(int(value->health))
            .arg(value->refusal.isEmpty() ? QString() : QStringLiteral(", refused: ") + value->refusal);
    }

    QList<orvenna::Order> orders()
    {
        const auto value = m_scope.read(orvenna::activeOrdersProvider, m_restaurantId).value();
        return value ? value->items : QList<orvenna::Order>();
    }

    bool shows(const QString &orderId)
    {
        const QList<orvenna::Order> list = orders();
        return std::any_of(list.begin(), list.end(), [&](const orvenna::Order &o) { return o.id == orderId; });
    }

private:
    QString m_restaurantId;
    Published m_published;
    orvenna::ProviderContainer m_scope;
    orvenna::Subscription m_watching;
};

#pragma once

#include "core/state/provider_container.h"
#include "core/supabase/live_list.h"

#include <QDateTime>

#include <memory>

namespace orvenna {

// What a screen watching a live list sees: the latest rows and whether the feed
// behind them is live, so a board can say when it may be stale.
template <typename Record> struct LiveListValue {
    QList<Record> items;
    FeedHealth health = FeedHealth::connecting;
    // When the rows were last read: what a screen shows as its last update.
    QDateTime readAt;
    // Why the server refuses the feed when retrying cannot help; empty otherwise.
    QString refusal;
};

// Feeds a reactive value from a live list for as long as the value exists. `open`
// makes the list from the three callbacks; the list is closed with the value.
template <typename Record, typename Open> void feedLiveList(const FeedRef<LiveListValue<Record>> &feed, Open open)
{
    struct State {
        std::optional<QList<Record>> items;
        FeedHealth health = FeedHealth::connecting;
        QDateTime readAt;
        QString refusal;
        std::unique_ptr<LiveList<Record>> list;
    };
    const auto state = std::make_shared<State>();
    const std::weak_ptr<State> weak = state;
    state->list = open(
        [feed, weak](const QList<Record> &items) {
            if (const auto s = weak.lock()) {
                s->items = items;
                s->readAt = QDateTime::currentDateTime();
                feed.setData({items, s->health, s->readAt, s->refusal});
            }
        },
        [feed](const AppException &error) { feed.setError(error); },
        [feed, weak](FeedHealth health) {
            if (const auto s = weak.lock()) {
                s->health = health;
                s->refusal = s->list ? s->list->refusal() : QString();
                if (s->items)
                    feed.setData({*s->items, health, s->readAt, s->refusal});
            }
        });
    feed.onDispose([state] { state->list.reset(); });
}

} // namespace orvenna

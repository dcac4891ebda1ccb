#pragma once

#include "core/errors/app_exception.h"
#include "core/supabase/realtime_client.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvenna {

// A list that follows the backend: read once, read again after every change on its
// channel and after every re-join (changes made while the socket was away were not
// heard). Reads that are asked for while one runs are folded into one more read, so
// the list always ends on the latest state. Owned by whoever watches it; destroying
// it leaves the channel, and a read still under way publishes nothing.
template <typename Record> class LiveList {
public:
    using Fetch = std::function<QCoro::Task<QList<Record>>()>;
    using Publish = std::function<void(const QList<Record> &)>;
    using Fail = std::function<void(const AppException &)>;
    using HealthChanged = std::function<void(FeedHealth)>;

    LiveList(RealtimeClient &realtime, const QString &channelName, const QList<ChangeBinding> &bindings, Fetch fetch,
        Publish publish, Fail fail, HealthChanged healthChanged = {})
        : m_realtime(realtime)
        , m_state(std::make_shared<State>(State{std::move(fetch), std::move(publish), std::move(fail)}))
    {
        m_channel = realtime.channel(channelName, bindings);
        const std::weak_ptr<State> state = m_state;
        QObject::connect(m_channel, &RealtimeChannel::changed, m_channel, [state] { reload(state); });
        QObject::connect(m_channel, &RealtimeChannel::joined, m_channel, [state] { reload(state); });
        if (healthChanged)
            QObject::connect(m_channel, &RealtimeChannel::healthChanged, m_channel, std::move(healthChanged));
        reload(state);
    }

    ~LiveList() { m_realtime.removeChannel(m_channel); }
    LiveList(const LiveList &) = delete;
    LiveList &operator=(const LiveList &) = delete;

    FeedHealth health() const { return m_channel->health(); }

private:
    struct State {
        Fetch fetch;
        Publish publish;
        Fail fail;
        bool running = false;
        bool again = false;
    };

    static void reload(const std::weak_ptr<State> &weak)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        if (state->running) {
            state->again = true;
            return;
        }
        state->running = true;
        run(weak);
    }

    static QCoro::Task<> run(std::weak_ptr<State> weak)
    {
        for (;;) {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                co_return;
            state->again = false;
            Fetch fetch = state->fetch;
            state.reset(); // the list may be destroyed while the read runs
            std::optional<QList<Record>> rows;
            std::optional<AppException> failure;
            try {
                rows = co_await fetch();
            } catch (...) {
                failure = AppException::from(std::current_exception());
            }
            state = weak.lock();
            if (!state)
                co_return;
            if (rows)
                state->publish(*rows);
            else
                state->fail(*failure);
            if (!state->again) {
                state->running = false;
                co_return;
            }
        }
    }

    RealtimeClient &m_realtime;
    std::shared_ptr<State> m_state;
    RealtimeChannel *m_channel = nullptr;
};

} // namespace orvenna

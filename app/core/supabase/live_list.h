#pragma once

#include "core/errors/app_exception.h"
#include "core/supabase/live_rows.h"
#include "core/supabase/realtime_client.h"

#include <QHash>
#include <QList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

namespace orvenna {

// A list that follows the backend. It reads itself whole at first, after every re-join
// (changes made while the socket was away were not heard) and after a change it cannot
// pin on one row. Given a row path, it reads only the row that a change concerns and
// puts it in place; without one, every change reads the whole list.
// One read runs at a time: changes heard meanwhile are folded into the next one, and a
// whole read that is due replaces the row reads, so that a slower, older read never
// has the last word. It says it is live only once a whole read begun after the join has
// been published: until then the rows shown may miss what changed while it was away.
// Owned by whoever watches it; destroying it leaves the channel, and a read still under
// way publishes nothing.
template <typename Record> class LiveList {
public:
    using Fetch = std::function<QCoro::Task<QList<Record>>()>;
    using Publish = std::function<void(const QList<Record> &)>;
    using Fail = std::function<void(const AppException &)>;
    using HealthChanged = std::function<void(FeedHealth)>;

    LiveList(RealtimeClient &realtime, const QString &channelName, const QList<ChangeBinding> &bindings,
        LiveSource<Record> source, Publish publish, Fail fail, HealthChanged healthChanged = {})
        : m_realtime(realtime)
    {
        m_channel = realtime.channel(channelName, bindings);
        m_state = std::make_shared<State>(
            State{std::move(source), std::move(publish), std::move(fail), std::move(healthChanged), m_channel});
        const std::weak_ptr<State> state = m_state;
        QObject::connect(m_channel, &RealtimeChannel::changed, m_channel,
            [state](
                const QString &table, const QString &type, const QJsonObject &record, const QJsonObject &oldRecord) {
                hear(state, TableChange{table, type, record, oldRecord});
            });
        QObject::connect(m_channel, &RealtimeChannel::healthChanged, m_channel,
            [state](FeedHealth health) { channelHealthChanged(state, health); });
        QObject::connect(m_channel, &RealtimeChannel::joined, m_channel, [state] { wantWhole(state); });
        wantWhole(state);
    }

    LiveList(RealtimeClient &realtime, const QString &channelName, const QList<ChangeBinding> &bindings, Fetch fetch,
        Publish publish, Fail fail, HealthChanged healthChanged = {})
        : LiveList(realtime, channelName, bindings, LiveSource<Record>{std::move(fetch), std::nullopt},
            std::move(publish), std::move(fail), std::move(healthChanged))
    {
    }

    ~LiveList() { m_realtime.removeChannel(m_channel); }
    LiveList(const LiveList &) = delete;
    LiveList &operator=(const LiveList &) = delete;

    FeedHealth health() const { return m_state->shown; }
    // Why the server refused the feed for good, in the user's words; empty otherwise.
    QString refusal() const { return m_channel->refusal(); }

private:
    struct State {
        LiveSource<Record> source;
        Publish publish;
        Fail fail;
        HealthChanged healthChanged;
        QObject *context = nullptr; // the channel, which goes with the list
        // The health as told to the watcher, which turns live after the join's read.
        FeedHealth shown = FeedHealth::connecting;
        bool catchingUp = false;
        // The rows as last published; none before the first whole read or after a failed one.
        std::optional<QList<Record>> held;
        // Rows to bring up to date, the latest change deciding what to do with each.
        QHash<QString, RowTouch::Effect> pending;
        bool wholeWanted = false;
        bool running = false;
    };

    static void hear(const std::weak_ptr<State> &weak, const TableChange &change)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        std::optional<RowTouch> touch;
        if (state->source.rows && (state->held || state->running))
            touch = state->source.rows->touched(change, state->held.value_or(QList<Record>()));
        if (touch) {
            // A refresh cannot bring back a row that an earlier change showed gone.
            const auto due = state->pending.constFind(touch->key);
            if (due == state->pending.cend() || *due != RowTouch::drop || touch->effect != RowTouch::refresh)
                state->pending.insert(touch->key, touch->effect);
        } else {
            state->wholeWanted = true;
        }
        start(state, weak);
    }

    static void channelHealthChanged(const std::weak_ptr<State> &weak, FeedHealth health)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        // The channel turns live just before it reports the join, whose read follows.
        state->catchingUp = health == FeedHealth::live && (state->catchingUp || state->shown != FeedHealth::live);
        if (!state->catchingUp)
            show(state, health);
    }

    static void show(const std::shared_ptr<State> &state, FeedHealth health)
    {
        state->shown = health;
        if (state->healthChanged)
            state->healthChanged(health);
    }

    static void wantWhole(const std::weak_ptr<State> &weak)
    {
        if (const std::shared_ptr<State> state = weak.lock()) {
            state->wholeWanted = true;
            start(state, weak);
        }
    }

    static void start(const std::shared_ptr<State> &state, const std::weak_ptr<State> &weak)
    {
        if (state->running)
            return;
        state->running = true;
        // From the event loop, so that the changes of one write, which arrive together,
        // are folded into one read.
        QTimer::singleShot(0, state->context, [weak] { run(weak); });
    }

    static QCoro::Task<> run(std::weak_ptr<State> weak)
    {
        for (;;) {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                co_return;
            if (!state->held && !state->pending.isEmpty())
                state->wholeWanted = true; // no list to put the rows in
            if (state->wholeWanted) {
                state.reset();
                co_await readWhole(weak);
            } else if (!state->pending.isEmpty()) {
                state.reset();
                co_await readPending(weak);
            } else {
                state->running = false;
                co_return;
            }
        }
    }

    static QCoro::Task<> readWhole(std::weak_ptr<State> weak)
    {
        std::shared_ptr<State> state = weak.lock();
        state->wholeWanted = false;
        state->pending.clear(); // this read sees what they changed
        const bool catchesUp = state->catchingUp;
        const Fetch fetch = state->source.fetchAll;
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
        state->held = rows;
        if (!rows) {
            state->fail(*failure);
            co_return;
        }
        state->publish(*rows);
        if (catchesUp && state->catchingUp) {
            state->catchingUp = false;
            show(state, FeedHealth::live);
        }
    }

    static QCoro::Task<> readPending(std::weak_ptr<State> weak)
    {
        std::shared_ptr<State> state = weak.lock();
        const QHash<QString, RowTouch::Effect> batch = std::exchange(state->pending, {});
        const RowPath<Record> path = *state->source.rows;
        QStringList reads;
        QStringList drops;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it)
            (it.value() == RowTouch::drop ? drops : reads).append(it.key());
        applyRows(*state->held, drops, {}, path);
        if (!reads.isEmpty()) {
            state.reset();
            std::optional<QList<Record>> rows;
            try {
                rows = co_await path.fetchRows(reads);
            } catch (...) {
                // Left to the whole read below, which reports its own failure.
            }
            state = weak.lock();
            if (!state)
                co_return;
            if (!rows) {
                state->wholeWanted = true;
                co_return;
            }
            applyRows(*state->held, reads, *rows, path);
        }
        state->publish(*state->held);
    }

    RealtimeClient &m_realtime;
    RealtimeChannel *m_channel = nullptr;
    std::shared_ptr<State> m_state;
};

} // namespace orvenna

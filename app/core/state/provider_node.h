#pragma once

#include "core/state/subscription.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvenna {

class ProviderContainer;
class Ref;

namespace detail {

// Identifies one build of a node; a new one replaces it on every rebuild, so
// late results and feeds of an older build can tell they are out of date.
struct BuildToken { };

using NodeKey = std::pair<const void *, QString>;

// One live value inside a container: its watchers, the values it watches and
// the clean-up of its current build.
class ProviderNode : public std::enable_shared_from_this<ProviderNode> {
public:
    ProviderNode(ProviderContainer *container, NodeKey key, bool autoDispose)
        : container(container)
        , key(std::move(key))
        , autoDispose(autoDispose)
    {
    }
    virtual ~ProviderNode() = default;
    ProviderNode(const ProviderNode &) = delete;
    ProviderNode &operator=(const ProviderNode &) = delete;

    // Computes the value for the current build token.
    virtual void build(const Ref &ref) = 0;

    quint64 addWatcher(std::function<void()> listener);
    // True when the removed watcher was the last one.
    bool removeWatcher(quint64 id);
    bool hasWatchers() const { return !m_watchers.empty(); }
    void notify();
    // Runs and forgets the onDispose hooks of the current build.
    void runDisposers();

    ProviderContainer *const container;
    const NodeKey key;
    const bool autoDispose;
    std::shared_ptr<BuildToken> token;
    bool building = false;
    std::vector<Subscription> dependencies;
    std::vector<std::function<void()>> disposers;

private:
    std::map<quint64, std::function<void()>> m_watchers;
    quint64 m_nextWatcher = 1;
};

template <typename V> class Node final : public ProviderNode {
public:
    using Builder = std::function<void(Node &, const Ref &)>;

    Node(ProviderContainer *container, NodeKey key, bool autoDispose, Builder builder)
        : ProviderNode(container, std::move(key), autoDispose)
        , m_builder(std::move(builder))
    {
    }

    void build(const Ref &ref) override { m_builder(*this, ref); }

    // Watchers hear of a change made outside a build; a build notifies once at its end.
    void set(V next)
    {
        value = std::move(next);
        if (!building)
            notify();
    }

    std::optional<V> value;

private:
    Builder m_builder;
};

} // namespace detail
} // namespace orvenna

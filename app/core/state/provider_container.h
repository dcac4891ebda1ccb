#pragma once

#include "core/errors/app_exception.h"
#include "core/state/async_value.h"
#include "core/state/provider_node.h"
#include "core/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvenna {

// What a factory gets: it can watch other values (and is rebuilt when they
// change) and register clean-up for when its value is rebuilt or disposed. It is
// a cheap handle, safe to keep across co_await: once its build is out of date it
// watches nothing and its onDispose hooks run at once.
class Ref {
public:
    Ref(std::weak_ptr<detail::ProviderNode> node, std::weak_ptr<detail::BuildToken> token)
        : m_node(std::move(node))
        , m_token(std::move(token))
    {
    }

    template <typename P> typename P::Value watch(const P &provider, const QString &key = {}) const;
    template <typename P> typename P::Value read(const P &provider, const QString &key = {}) const;
    // Hears every later change of another value without being rebuilt by it; the
    // listening ends with this build.
    template <typename P>
    void listen(
        const P &provider, std::function<void(const typename P::Value &)> listener, const QString &key = {}) const;
    void onDispose(std::function<void()> hook) const;
    // False once the value was rebuilt or disposed after this build started.
    bool isCurrent() const { return currentNode() != nullptr; }

protected:
    std::shared_ptr<detail::ProviderNode> currentNode() const;

private:
    std::weak_ptr<detail::ProviderNode> m_node;
    std::weak_ptr<detail::BuildToken> m_token;
};

// The Ref of a value fed from outside (a realtime feed, a task): it can publish
// data or an error at any time; what an out-of-date build publishes is dropped.
template <typename T> class FeedRef : public Ref {
public:
    explicit FeedRef(const Ref &ref)
        : Ref(ref)
    {
    }

    void setData(T value) const
    {
        if (const auto node = currentNode())
            static_cast<detail::Node<AsyncValue<T>> &>(*node).set(AsyncValue<T>::data(std::move(value)));
    }

    // The previous data stays readable beside the error.
    void setError(AppException error) const
    {
        if (const auto node = currentNode()) {
            auto &typed = static_cast<detail::Node<AsyncValue<T>> &>(*node);
            typed.set(typed.value ? typed.value->withError(std::move(error)) : AsyncValue<T>::error(std::move(error)));
        }
    }
};

namespace detail {

template <typename T> struct ValueTraits {
    static constexpr bool isAsync = false;
    using FactoryResult = T;
};

template <typename T> struct ValueTraits<AsyncValue<T>> {
    static constexpr bool isAsync = true;
    using Data = T;
    using FactoryResult = QCoro::Task<T>;
};

template <typename T> QCoro::Task<> deliver(QCoro::Task<T> task, FeedRef<T> feed)
{
    std::optional<T> result;
    try {
        result = co_await task;
    } catch (...) {
        feed.setError(AppException::from(std::current_exception()));
        co_return;
    }
    feed.setData(std::move(*result));
}

template <typename V> void startLoading(Node<V> &node)
{
    node.value = node.value ? node.value->toLoading() : V::loading();
}

// Runs a factory for one build: a plain value is stored, a task is started and
// its outcome delivered to this build only.
template <typename V, typename Make> void buildValue(Node<V> &node, const Ref &ref, const Make &make)
{
    if constexpr (ValueTraits<V>::isAsync) {
        using T = typename ValueTraits<V>::Data;
        startLoading(node);
        const FeedRef<T> feed(ref);
        try {
            deliver<T>(make(ref), feed);
        } catch (...) {
            feed.setError(AppException::from(std::current_exception()));
        }
    } else {
        node.value = make(ref);
    }
}

} // namespace detail

// An application-wide value, alive until the container dies. With
// T = AsyncValue<D> the factory returns QCoro::Task<D> (take the Ref by value in
// a coroutine).
template <typename T> class Provider {
public:
    using Value = T;
    static constexpr bool isFamily = false;
    using Factory = std::function<typename detail::ValueTraits<T>::FactoryResult(Ref)>;

    explicit Provider(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    std::shared_ptr<detail::Node<T>> makeNode(ProviderContainer *container, const detail::NodeKey &key) const
    {
        return std::make_shared<detail::Node<T>>(
            container, key, false, [factory = m_factory](detail::Node<T> &node, const Ref &ref) {
                detail::buildValue(node, ref, [&](const Ref &r) { return factory(r); });
            });
    }

private:
    Factory m_factory;
};

// Values keyed by text (the restaurant id); a member is disposed when its last
// watcher lets go and built afresh on the next watch.
template <typename T> class FamilyProvider {
public:
    using Value = T;
    static constexpr bool isFamily = true;
    using Factory = std::function<typename detail::ValueTraits<T>::FactoryResult(Ref, QString)>;

    explicit FamilyProvider(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    std::shared_ptr<detail::Node<T>> makeNode(ProviderContainer *container, const detail::NodeKey &key) const
    {
        return std::make_shared<detail::Node<T>>(
            container, key, true, [factory = m_factory, id = key.second](detail::Node<T> &node, const Ref &ref) {
                detail::buildValue(node, ref, [&](const Ref &r) { return factory(r, id); });
            });
    }

private:
    Factory m_factory;
};

// An application-wide value that callers may replace (a choice made on screen); the
// factory gives its first value. Dependents are rebuilt on every replacement.
template <typename T> class StateProvider {
public:
    using Value = T;
    static constexpr bool isFamily = false;
    using Factory = std::function<T(Ref)>;

    explicit StateProvider(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    std::shared_ptr<detail::Node<T>> makeNode(ProviderContainer *container, const detail::NodeKey &key) const
    {
        return std::make_shared<detail::Node<T>>(container, key, false,
            [factory = m_factory](detail::Node<T> &node, const Ref &ref) { node.value = factory(ref); });
    }

private:
    Factory m_factory;
};

// An application-wide value fed from outside: the factory opens the feed, keeps
// the FeedRef to publish into and closes the feed in onDispose.
template <typename T> class FeedProvider {
public:
    using Value = AsyncValue<T>;
    static constexpr bool isFamily = false;
    using Factory = std::function<void(FeedRef<T>)>;

    explicit FeedProvider(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    std::shared_ptr<detail::Node<Value>> makeNode(ProviderContainer *container, const detail::NodeKey &key) const
    {
        return std::make_shared<detail::Node<Value>>(
            container, key, false, [factory = m_factory](detail::Node<Value> &node, const Ref &ref) {
                detail::startLoading(node);
                factory(FeedRef<T>(ref));
            });
    }

private:
    Factory m_factory;
};

// A fed value per key, disposed (and its feed closed) with its last watcher.
template <typename T> class FeedFamilyProvider {
public:
    using Value = AsyncValue<T>;
    static constexpr bool isFamily = true;
    using Factory = std::function<void(FeedRef<T>, QString)>;

    explicit FeedFamilyProvider(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    std::shared_ptr<detail::Node<Value>> makeNode(ProviderContainer *container, const detail::NodeKey &key) const
    {
        return std::make_shared<detail::Node<Value>>(
            container, key, true, [factory = m_factory, id = key.second](detail::Node<Value> &node, const Ref &ref) {
                detail::startLoading(node);
                factory(FeedRef<T>(ref), id);
            });
    }

private:
    Factory m_factory;
};

// Holds the application's shared values. Providers are declared once, as
// constants, and name their value by their address; family members add the key.
// Everything runs on the thread that owns the container.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // Builds the value if needed; the listener runs after each change.
    template <typename P>
    requires(!P::isFamily) Subscription watch(const P &provider, std::function<void()> listener = {})
    {
        return subscribe(*node(provider, {}), std::move(listener));
    }

    template <typename P>
    requires P::isFamily Subscription watch(const P &provider, const QString &key, std::function<void()> listener = {})
    {
        return subscribe(*node(provider, key), std::move(listener));
    }

    // The current value; a family member nobody watches is built for this read only.
    template <typename P> typename P::Value read(const P &provider, const QString &key = {})
    {
        const auto target = node(provider, key);
        auto value = *target->value;
        if (target->autoDispose && !target->hasWatchers())
            dispose(*target);
        return value;
    }

    // Replaces the value of a state provider and notifies its watchers.
    template <typename T> void set(const StateProvider<T> &provider, T value)
    {
        node(provider, {})->set(std::move(value));
    }

    // Builds this provider's value with `replacement` instead, in this container only:
    // the program hands in what it made at start (the backend client), tests their
    // own stand-ins. Takes effect for values not built yet.
    template <typename P> void overrideWith(const P &provider, P replacement)
    {
        m_overrides[&provider] = std::make_shared<const P>(std::move(replacement));
    }

    // Rebuilds the value if it exists and notifies its watchers.
    template <typename P> void invalidate(const P &provider, const QString &key = {})
    {
        if (const auto existing = find(nodeKey(provider, key)))
            rebuild(existing);
    }

    template <typename P> bool contains(const P &provider, const QString &key = {}) const
    {
        return find(nodeKey(provider, key)) != nullptr;
    }

private:
    friend class Ref;
    friend class Subscription;

    template <typename P> static detail::NodeKey nodeKey(const P &provider, const QString &key)
    {
        return {&provider, P::isFamily ? key : QString()};
    }

    template <typename P> std::shared_ptr<detail::Node<typename P::Value>> node(const P &provider, const QString &key)
    {
        const auto k = nodeKey(provider, key);
        if (const auto existing = find(k))
            return std::static_pointer_cast<detail::Node<typename P::Value>>(existing);
        const auto replaced = m_overrides.find(&provider);
        const P &maker = replaced == m_overrides.end() ? provider : *static_cast<const P *>(replaced->second.get());
        const auto created = maker.makeNode(this, k);
        m_nodes.emplace(k, created);
        try {
            build(*created);
        } catch (...) {
            dispose(*created);
            throw;
        }
        return created;
    }

    std::shared_ptr<detail::ProviderNode> find(const detail::NodeKey &key) const;
    Subscription subscribe(detail::ProviderNode &node, std::function<void()> listener);
    void build(detail::ProviderNode &node);
    void rebuild(const std::shared_ptr<detail::ProviderNode> &node);
    void unwatch(detail::ProviderNode &node, quint64 id);
    void dispose(detail::ProviderNode &node);

    std::map<detail::NodeKey, std::shared_ptr<detail::ProviderNode>> m_nodes;
    std::map<const void *, std::shared_ptr<const void>> m_overrides;
    bool m_closing = false;
};

template <typename P> typename P::Value Ref::watch(const P &provider, const QString &key) const
{
    const auto self = currentNode();
    if (!self)
        throw std::logic_error("Ref::watch on a value that was rebuilt or disposed");
    ProviderContainer &container = *self->container;
    const auto target = container.node(provider, key);
    self->dependencies.push_back(container.subscribe(*target, [dependent = m_node, token = m_token] {
        const auto node = dependent.lock();
        if (node && node->token && node->token == token.lock())
            node->container->rebuild(node);
    }));
    return *target->value;
}

template <typename P>
void Ref::listen(const P &provider, std::function<void(const typename P::Value &)> listener, const QString &key) const
{
    const auto self = currentNode();
    if (!self)
        throw std::logic_error("Ref::listen on a value that was rebuilt or disposed");
    ProviderContainer &container = *self->container;
    const auto target = container.node(provider, key);
    const std::weak_ptr<detail::ProviderNode> source = target;
    self->dependencies.push_back(container.subscribe(*target, [source, listener = std::move(listener)] {
        if (const auto node = std::static_pointer_cast<detail::Node<typename P::Value>>(source.lock()))
            listener(*node->value);
    }));
}

template <typename P> typename P::Value Ref::read(const P &provider, const QString &key) const
{
    const auto self = currentNode();
    if (!self)
        throw std::logic_error("Ref::read on a value that was rebuilt or disposed");
    return self->container->read(provider, key);
}

} // namespace orvenna

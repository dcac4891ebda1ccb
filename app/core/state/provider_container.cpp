#include "core/state/provider_container.h"

#include <utility>

namespace orvenna {

namespace detail {

quint64 ProviderNode::addWatcher(std::function<void()> listener)
{
    const quint64 id = m_nextWatcher++;
    m_watchers.emplace(id, std::move(listener));
    return id;
}

bool ProviderNode::removeWatcher(quint64 id)
{
    return m_watchers.erase(id) > 0 && m_watchers.empty();
}

void ProviderNode::notify()
{
    // A listener may release its own or another watch, rebuild values or dispose
    // this node; work on a copy and skip watchers removed meanwhile.
    const auto self = shared_from_this();
    const auto listeners = m_watchers;
    for (const auto &[id, listener] : listeners) {
        if (listener && m_watchers.contains(id))
            listener();
    }
}

void ProviderNode::runDisposers()
{
    for (const auto &hook : std::exchange(disposers, {}))
        hook();
}

} // namespace detail

std::shared_ptr<detail::ProviderNode> Ref::currentNode() const
{
    auto node = m_node.lock();
    const auto token = m_token.lock();
    if (!node || !token || node->token != token)
        return nullptr;
    return node;
}

void Ref::onDispose(std::function<void()> hook) const
{
    // What an out-of-date build opens is closed straight away.
    if (const auto node = currentNode())
        node->disposers.push_back(std::move(hook));
    else if (hook)
        hook();
}

ProviderContainer::~ProviderContainer()
{
    m_closing = true;
    const auto nodes = std::exchange(m_nodes, {});
    for (const auto &[key, node] : nodes) {
        node->token.reset();
        node->runDisposers();
    }
    for (const auto &[key, node] : nodes)
        node->dependencies.clear();
}

std::shared_ptr<detail::ProviderNode> ProviderContainer::find(const detail::NodeKey &key) const
{
    const auto it = m_nodes.find(key);
    return it == m_nodes.end() ? nullptr : it->second;
}

Subscription ProviderContainer::subscribe(detail::ProviderNode &node, std::function<void()> listener)
{
    return Subscription(node.weak_from_this(), node.addWatcher(std::move(listener)));
}

void ProviderContainer::build(detail::ProviderNode &node)
{
    node.runDisposers();
    // The previous build's watches are let go only after the new build took its
    // own, so a family member both builds watch is not disposed in between.
    auto previousDependencies = std::exchange(node.dependencies, {});
    node.token = std::make_shared<detail::BuildToken>();
    const Ref ref(node.weak_from_this(), node.token);
    node.building = true;
    try {
        node.build(ref);
    } catch (...) {
        node.building = false;
        throw;
    }
    node.building = false;
}

void ProviderContainer::rebuild(const std::shared_ptr<detail::ProviderNode> &node)
{
    build(*node);
    node->notify();
}

void ProviderContainer::unwatch(detail::ProviderNode &node, quint64 id)
{
    if (node.removeWatcher(id) && node.autoDispose && !m_closing)
        dispose(node);
}

void ProviderContainer::dispose(detail::ProviderNode &node)
{
    const auto self = node.shared_from_this();
    // A newer member may already hold the key.
    if (const auto it = m_nodes.find(node.key); it != m_nodes.end() && it->second == self)
        m_nodes.erase(it);
    node.token.reset();
    node.runDisposers();
    node.dependencies.clear();
}

} // namespace orvenna

#include "core/state/subscription.h"

#include "core/state/provider_container.h"

#include <utility>

namespace orvenna {

Subscription::Subscription(std::weak_ptr<detail::ProviderNode> node, quint64 id)
    : m_node(std::move(node))
    , m_id(id)
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_node(std::exchange(other.m_node, {}))
    , m_id(std::exchange(other.m_id, 0))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        release();
        m_node = std::exchange(other.m_node, {});
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Subscription::~Subscription()
{
    release();
}

bool Subscription::isActive() const
{
    return m_id != 0 && !m_node.expired();
}

void Subscription::release()
{
    // The node is gone with its container when the container died first.
    if (const auto node = std::exchange(m_node, {}).lock())
        node->container->unwatch(*node, m_id);
    m_id = 0;
}

} // namespace orvenna

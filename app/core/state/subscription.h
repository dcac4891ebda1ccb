#pragma once

#include <QtGlobal>

#include <memory>

namespace orvenna {

namespace detail {
class ProviderNode;
}

// A watcher's hold on a value; letting it go (or destroying it) stops the
// notifications and may dispose a family member nobody else watches.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ProviderNode> node, quint64 id);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    bool isActive() const;
    void release();

private:
    std::weak_ptr<detail::ProviderNode> m_node;
    quint64 m_id = 0;
};

} // namespace orvenna

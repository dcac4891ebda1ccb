#pragma once

#include <utility>

namespace orvenna {

// Stores a property's new value and emits its NOTIFY signal only when the value changed,
// so bindings on a page re-evaluate for what really moved.
template <typename Owner, typename T, typename V>
void updateProperty(Owner *owner, T &field, V &&value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = std::forward<V>(value);
    (owner->*changed)();
}

} // namespace orvenna

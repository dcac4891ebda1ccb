#include "core/state/value_watcher.h"

namespace orvenna {

ValueWatcher::ValueWatcher(QObject *parent)
    : QObject(parent)
{
}

void ValueWatcher::reload()
{
    // The container may have gone first; then there is nothing to reload.
    if (m_reload && m_subscription.isActive())
        m_reload();
}

void ValueWatcher::setState(bool loading, const QString &error, const QVariant &value)
{
    const bool loadingChange = m_loading != loading;
    const bool errorChange = m_error != error;
    const bool valueChange = m_value != value;
    m_loading = loading;
    m_error = error;
    m_value = value;
    if (loadingChange)
        emit loadingChanged();
    if (errorChange)
        emit errorChanged();
    if (valueChange)
        emit valueChanged();
}

} // namespace orvenna

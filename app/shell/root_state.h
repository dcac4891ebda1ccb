#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>

namespace orvenna {

class Router;

// What the root of the running program follows: every authentication event runs the
// router's guard again; while a restaurant session exists its offline queue keeps
// replaying; the connection badge reads whether the device is online.
class RootState : public QObject {
    Q_OBJECT
    // False only when the device is known to have no connection.
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)

public:
    RootState(ProviderContainer &state, Router &router, QObject *parent = nullptr);

    bool online() const { return m_online; }
    // The restaurant whose queue is being replayed, empty when none.
    const QString &syncedRestaurant() const { return m_syncedRestaurant; }

signals:
    void onlineChanged();

private:
    void followSession();

    ProviderContainer &m_state;
    Subscription m_authEvents;
    Subscription m_session;
    Subscription m_onlineWatch;
    Subscription m_bootstrap;
    QString m_syncedRestaurant;
    bool m_online = true;
};

} // namespace orvenna

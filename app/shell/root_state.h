#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>

namespace orvenna {

class Router;

// What the root of the running program follows: every authentication event runs the
// router's guard again; while a restaurant session exists its offline queue keeps
// replaying.
class RootState : public QObject {
    Q_OBJECT

public:
    RootState(ProviderContainer &state, Router &router, QObject *parent = nullptr);

    // The restaurant whose queue is being replayed, empty when none.
    const QString &syncedRestaurant() const { return m_syncedRestaurant; }

private:
    void followSession();

    ProviderContainer &m_state;
    Subscription m_authEvents;
    Subscription m_session;
    Subscription m_bootstrap;
    QString m_syncedRestaurant;
};

} // namespace orvenna

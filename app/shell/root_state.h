#pragma once

#include "core/state/provider_container.h"
#include "core/state/retry_backoff.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace orvenna {

class MessageBar;
class PrintStationFollower;
class Router;

// What the root of the running program follows: every authentication event runs the
// router's guard again; while a restaurant session exists its offline queue keeps
// replaying and, on the machine chosen for it, its kitchen tickets print. A re-read of
// the session that fails leaves the last session in force, says so in the message bar
// (with a retry) and is tried again after growing pauses.
class RootState : public QObject {
    Q_OBJECT

public:
    RootState(ProviderContainer &state, Router &router, MessageBar &messages, QObject *parent = nullptr);
    ~RootState() override;

    // The restaurant whose queue is being replayed, empty when none.
    const QString &syncedRestaurant() const { return m_syncedRestaurant; }

private:
    void followSession();
    void followReadFailure();
    void rereadSession();

    ProviderContainer &m_state;
    MessageBar &m_messages;
    Subscription m_authEvents;
    Subscription m_session;
    Subscription m_bootstrap;
    std::unique_ptr<PrintStationFollower> m_printing;
    QString m_syncedRestaurant;
    QTimer m_reread;
    RetryBackoff m_rereadBackoff{std::chrono::seconds(2), std::chrono::seconds(60)};
    // The failure shown in the bar, so that it goes when the session is read again.
    QString m_shownFailure;
};

} // namespace orvenna

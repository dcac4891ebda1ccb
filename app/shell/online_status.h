#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// Whether the device can reach the backend, for the connection badge of a page.
class OnlineStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // False only when the device is known to have no connection.
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)

public:
    explicit OnlineStatus(QObject *parent = nullptr);

    bool online() const { return m_online; }

signals:
    void onlineChanged();

private:
    Subscription m_source;
    bool m_online = true;
};

} // namespace orvenna

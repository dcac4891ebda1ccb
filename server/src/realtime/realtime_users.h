#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace orvenna::server {

// Which users' channels each realtime socket carries. Every change is weighed against
// every channel, so one account must not spread channels over sockets without end.
class RealtimeUsers {
public:
    // A few devices signed in with one account, several times over.
    static constexpr int maxSocketsPerUser = 10;

    // Whether `socket` may carry a channel of `userId`: it already does, or the user
    // has channels on fewer sockets than the cap.
    bool admits(const void *socket, const QString &userId) const;
    // The users whose channels `socket` carries now; none once it closes.
    void update(const void *socket, const QSet<QString> &userIds);

private:
    QHash<QString, QSet<const void *>> m_socketsByUser;
    QHash<const void *, QSet<QString>> m_usersBySocket;
};

} // namespace orvenna::server

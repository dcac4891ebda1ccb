#include "realtime/realtime_users.h"

namespace orvenna::server {

bool RealtimeUsers::admits(const void *socket, const QString &userId) const
{
    const QSet<const void *> sockets = m_socketsByUser.value(userId);
    return sockets.contains(socket) || sockets.size() < maxSocketsPerUser;
}

void RealtimeUsers::update(const void *socket, const QSet<QString> &userIds)
{
    const QSet<QString> before = m_usersBySocket.value(socket);
    for (const QString &gone : before - userIds) {
        auto sockets = m_socketsByUser.find(gone);
        if (sockets == m_socketsByUser.end())
            continue;
        sockets->remove(socket);
        if (sockets->isEmpty())
            m_socketsByUser.erase(sockets);
    }
    for (const QString &added : userIds - before)
        m_socketsByUser[added].insert(socket);
    if (userIds.isEmpty())
        m_usersBySocket.remove(socket);
    else
        m_usersBySocket.insert(socket, userIds);
}

} // namespace orvenna::server

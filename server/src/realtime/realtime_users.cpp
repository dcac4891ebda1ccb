#include "realtime/realtime_users.h"

#include <numeric>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QString RealtimeUsers::refusal(RealtimeSocket *socket, const QString &userId, int addedBindings) const
{
    const QHash<RealtimeSocket *, int> sockets = m_bindingsByUser.value(userId);
    if (!sockets.contains(socket) && sockets.size() >= maxSocketsPerUser)
        return u"Too many connections with channels of one user: at most %1"_s.arg(maxSocketsPerUser);
    const int held = std::accumulate(sockets.cbegin(), sockets.cend(), 0);
    if (held + addedBindings > maxBindingsPerUser)
        return u"Too many postgres_changes bindings of one user: at most %1"_s.arg(maxBindingsPerUser);
    return {};
}

void RealtimeUsers::update(RealtimeSocket *socket, const QHash<QString, int> &bindingsByUser)
{
    const QSet<QString> before = m_usersBySocket.value(socket);
    for (const QString &user : before) {
        if (bindingsByUser.contains(user))
            continue;
        auto sockets = m_bindingsByUser.find(user);
        if (sockets == m_bindingsByUser.end())
            continue;
        sockets->remove(socket);
        if (sockets->isEmpty())
            m_bindingsByUser.erase(sockets);
    }
    QSet<QString> now;
    for (auto it = bindingsByUser.cbegin(); it != bindingsByUser.cend(); ++it) {
        m_bindingsByUser[it.key()].insert(socket, it.value());
        now.insert(it.key());
    }
    if (now.isEmpty())
        m_usersBySocket.remove(socket);
    else
        m_usersBySocket.insert(socket, now);
}

} // namespace orvenna::server

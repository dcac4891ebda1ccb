#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace orvenna::server {

class RealtimeSocket;

// Which users' channels each realtime socket carries, and how many bindings of each.
// Every change is weighed against every binding its reader may see, so one account
// must not spread channels or bindings over sockets without end.
class RealtimeUsers {
public:
    // A few devices signed in with one account, several times over.
    static constexpr int maxSocketsPerUser = 10;
    // The application's screens hold a handful of bindings each.
    static constexpr int maxBindingsPerUser = 128;

    // Why `socket` may not carry `addedBindings` more bindings of `userId`; empty when
    // it may (it already carries that user's channels, or the user has channels on
    // fewer sockets than the cap, and the bindings stay within theirs).
    QString refusal(RealtimeSocket *socket, const QString &userId, int addedBindings) const;
    // The bindings, by user, that `socket` carries now; none once it closes.
    void update(RealtimeSocket *socket, const QHash<QString, int> &bindingsByUser);
    // The sockets carrying channels of `userId`: the only ones a change that user may
    // read is weighed on for them.
    QList<RealtimeSocket *> socketsOf(const QString &userId) const { return m_bindingsByUser.value(userId).keys(); }
    bool isEmpty() const { return m_bindingsByUser.isEmpty(); }

private:
    QHash<QString, QHash<RealtimeSocket *, int>> m_bindingsByUser; // by user, then socket
    QHash<RealtimeSocket *, QSet<QString>> m_usersBySocket;
};

} // namespace orvenna::server

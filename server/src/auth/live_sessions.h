#pragma once

#include "store/database.h"

#include <QHash>
#include <QString>

namespace orvenna::server {

// Whether the session an access token names still stands. Signing out, a password
// reset, a reused refresh token or a deleted account end the session at once, and a
// token of an ended session opens nothing even though its signature and expiry are
// still good.
//
// Answers are kept for a few seconds, so a busy client or socket costs one query per
// session and not one per request or change. This process forgets them as soon as it
// ends a session; another process on the same database sees the end within
// `cacheMs`.
class LiveSessions {
public:
    static constexpr qint64 cacheMs = 5000;
    // `fresh` asks the database whatever is known, for calls that change accounts and
    // memberships and so must not act on an answer seconds old.
    enum class Check { cached, fresh };

    explicit LiveSessions(Database &db);

    // True when the session exists, belongs to `userId` and that user still exists.
    bool isLive(const QString &sessionId, const QString &userId, Check check = Check::cached);
    // Drops what is known about the user's sessions, after some of them ended here.
    void forgetUser(const QString &userId);

private:
    struct Answer {
        QString userId;
        bool live = false;
        qint64 checkedMs = 0;
    };

    Database &m_db;
    QHash<QString, Answer> m_answers; // by session id
};

} // namespace orvenna::server

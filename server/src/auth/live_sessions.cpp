#include "auth/live_sessions.h"

#include "store/stored_values.h"

#include <QDateTime>
#include <QUuid>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Sessions in use at once are few; a table grown past this holds mostly stale answers.
constexpr qsizetype kPruneAbove = 10000;

} // namespace

LiveSessions::LiveSessions(Database &db)
    : m_db(db)
{
}

bool LiveSessions::isLive(const QString &sessionId, const QString &userId, Check check)
{
    if (userId.isEmpty())
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto known = m_answers.constFind(sessionId);
    if (check == Check::cached && known != m_answers.cend() && now - known->checkedMs < cacheMs)
        return known->live && known->userId == userId;
    // Anything but a session id of ours is no session, and never reaches the query.
    if (QUuid::fromString(sessionId).isNull())
        return false;

    if (m_answers.size() > kPruneAbove)
        m_answers.removeIf([now](const auto &entry) { return now - entry.value().checkedMs >= cacheMs; });
    // Both ids come from a token we signed; a session of another user is as good as none.
    const SqlResult found
        = m_db.exec(u"SELECT %1 FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.id = ?"_s.arg(
                        asText(m_db, u"s.user_id"_s)),
            {sessionId});
    const Answer answer{.userId = found.scalar().toString(), .live = !found.rows.isEmpty(), .checkedMs = now};
    m_answers.insert(sessionId, answer);
    return answer.live && answer.userId == userId;
}

void LiveSessions::forgetUser(const QString &userId)
{
    m_answers.removeIf([&userId](const auto &entry) { return entry.value().userId == userId; });
}

} // namespace orvenna::server

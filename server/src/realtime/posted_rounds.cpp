#include "realtime/posted_rounds.h"

namespace orvenna::server {

PostedRounds::PostedRounds(Round round, QObject *parent)
    : QObject(parent)
    , m_round(std::move(round))
{
}

void PostedRounds::runNow()
{
    if (!m_posted)
        run();
}

void PostedRounds::post()
{
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(this, &PostedRounds::runPosted, Qt::QueuedConnection);
}

void PostedRounds::runPosted()
{
    m_posted = false;
    run();
}

void PostedRounds::run()
{
    if (m_round())
        post();
}

} // namespace orvenna::server

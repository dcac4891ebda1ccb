#include "realtime/realtime_service.h"

namespace orvenna::server {

RealtimeService::RealtimeService(ServerContext &context, HttpServer &, QObject *parent)
    : QObject(parent), m_context(context)
{
}

} // namespace orvenna::server

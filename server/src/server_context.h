#pragma once

#include "auth/jwt.h"
#include "auth/live_sessions.h"
#include "auth/password_work.h"
#include "auth/sign_in_limits.h"
#include "http/outside_calls.h"
#include "realtime/change_bus.h"
#include "settings/server_settings.h"
#include "store/database.h"
#include "store/schema_catalog.h"
#include "store/write_queue.h"

#include <QThread>

#include <algorithm>

namespace orvenna::server {

// The long-lived parts every service of the server works with.
struct ServerContext {
    const ServerSettings &settings;
    Database &db; // the serving thread's: its reads, and the writes of accounts and sign-ins
    WriteQueue &writes; // the data API's and the orders' writes, on the writer's thread
    const SchemaCatalog &schema;
    const JwtCodec &jwt;
    ChangeBus &bus;
    OutsideCalls &outside; // speech, language model and Google, awaited
    // Kept here because every service that lets a caller in consults the same ones.
    LiveSessions sessions{db};
    SignInLimits signIns{};
    // Half the cores: the serving thread and the readers keep the rest.
    PasswordWork passwords{std::max(1, QThread::idealThreadCount() / 2)};
};

} // namespace orvenna::server

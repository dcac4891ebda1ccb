#pragma once

#include "fake_outside_service.h"

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"

#include <QTemporaryDir>
#include <QUrl>

// A backend client whose backend is a stand-in that answers as the test sets it, in the
// ways the real server never does; signed out, with sessions kept in a folder of its own.
struct StandInBackend {
    FakeOutsideService service;
    QTemporaryDir sessions;
    orvenna::FileSessionStore store{sessions.path()};
    orvenna::SupabaseClient client{QUrl(service.baseUrl()), QStringLiteral("key"), store};
};

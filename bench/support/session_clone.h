#pragma once

#include "server_process.h"

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

// A client of its own on `server`, signed in with a copy of `account`'s session: the
// same account on another machine, or talking to another server process on the same
// database.
class SessionClone {
public:
    SessionClone(const ServerProcess &server, orvenna::SupabaseClient &account)
        : m_store(m_folder.path())
        , m_client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), m_store)
    {
        m_store.save(account.storageKey(), QJsonDocument(account.session()->toJson()).toJson());
        QCoro::waitFor(m_client.restoreSession());
    }

    orvenna::SupabaseClient &client() { return m_client; }

private:
    QTemporaryDir m_folder;
    orvenna::FileSessionStore m_store;
    orvenna::SupabaseClient m_client;
};

#pragma once

#include "server_process.h"

#include "core/router/router.h"
#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "shell/program.h"

#include <QJsonDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

// The program in a window on its own machine, signed in with a copy of `account`'s
// session, on its home page.
class SignedInProgram {
public:
    SignedInProgram(const ServerProcess &server, orvenna::SupabaseClient &account)
        : m_store(m_folder.path())
        , m_client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), m_store)
    {
        m_store.save(account.storageKey(), QJsonDocument(account.session()->toJson()).toJson());
        QCoro::waitFor(m_client.restoreSession());
        m_program = std::make_unique<orvenna::Program>(&m_client);
        m_window = m_program->load(QStringLiteral("Main"));
        m_window->setGeometry(10, 10, 1280, 720);
        m_window->show();
        QTest::qWaitForWindowExposed(m_window);
        m_home = QTest::qWaitFor([&] { return m_program->router().page() == u"home"; }, 10000);
    }

    bool atHome() const { return m_home; }
    orvenna::Program &program() { return *m_program; }
    QQuickWindow *window() const { return m_window; }

private:
    QTemporaryDir m_folder;
    orvenna::FileSessionStore m_store;
    orvenna::SupabaseClient m_client;
    std::unique_ptr<orvenna::Program> m_program;
    QQuickWindow *m_window = nullptr;
    bool m_home = false;
};

#pragma once

#include "session_clone.h"

#include "core/router/router.h"
#include "shell/program.h"

#include <QQuickWindow>
#include <QTest>

// The program in a window on its own machine, signed in with a copy of `account`'s
// session, on its home page.
class SignedInProgram {
public:
    SignedInProgram(const ServerProcess &server, orvenna::SupabaseClient &account)
        : m_machine(server, account)
    {
        m_program = std::make_unique<orvenna::Program>(&m_machine.client());
        m_window = m_program->load(QStringLiteral("Main"));
        m_window->setGeometry(10, 10, 1280, 720);
        m_window->show();
        QTest::qWaitForWindowExposed(m_window);
        m_home = QTest::qWaitFor([&] { return m_program->router().page() == orvenna::Page::Home; }, 10000);
    }

    bool atHome() const { return m_home; }
    orvenna::Program &program() { return *m_program; }
    QQuickWindow *window() const { return m_window; }

private:
    SessionClone m_machine;
    std::unique_ptr<orvenna::Program> m_program;
    QQuickWindow *m_window = nullptr;
    bool m_home = false;
};

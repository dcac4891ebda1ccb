#pragma once

#include "server_process.h"

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "shell/program.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The first item of the visual tree below `root` that passes `test`.
QQuickItem *visualFind(QQuickItem *root, const std::function<bool(QQuickItem *)> &test);

// The program's window with the real pages, the real client and a real server, as the
// desktop host would run it, and the hands of a user on it: find an item by its object
// name on the page on top, type, click, wait for a page, take screenshots.
class ScreenHarness {
public:
    static const QString password;

    // Starts the server with `serverArguments` and opens the program on its first page;
    // `prepare` may replace the program's providers before any page reads them. False
    // when the server or the window cannot be started.
    bool start(const QStringList &serverArguments = {}, const std::function<void(orvenna::Program &)> &prepare = {});
    // Opens the program on a server that runs elsewhere (another machine's test owns it).
    bool open(const QString &baseUrl, const QString &publishableKey,
        const std::function<void(orvenna::Program &)> &prepare = {});
    void stop();

    orvenna::Program &program() { return *m_program; }
    orvenna::SupabaseClient &client() { return *m_client; }
    ServerProcess &server() { return *m_server; }
    QQuickWindow *window() const { return m_window; }

    // The page on top of the stack, once no transition runs.
    QQuickItem *page() const;
    // The item called `objectName` on the page on top, or null.
    QQuickItem *find(const QString &objectName) const;
    // The window's top item: pages and popups alike lie below it.
    QQuickItem *windowRoot() const;
    // A visible item anywhere in the window (dialogs included) whose text is `text`.
    QQuickItem *findText(const QString &text) const;
    // A visible item anywhere in the window (dialogs included) called `objectName`.
    QQuickItem *findShown(const QString &objectName) const;
    // The item called `name` inside the item called `container` on the page on top, or null.
    QQuickItem *within(const QString &container, const QString &name) const;
    // The first object of type T called `objectName` (a page's controller) among the
    // children of the page or of an item drawn on it (pages built by a Repeater are
    // not the page's children).
    template <typename T> T *controller(const QString &objectName) const
    {
        if (!page())
            return nullptr;
        if (T *child = page()->findChild<T *>(objectName))
            return child;
        const auto holds = [&objectName](QQuickItem *item) {
            return item->findChild<T *>(objectName, Qt::FindDirectChildrenOnly) != nullptr;
        };
        QQuickItem *holder = visualFind(page(), holds);
        return holder ? holder->findChild<T *>(objectName, Qt::FindDirectChildrenOnly) : nullptr;
    }

    bool waitForPage(const QString &pageName);
    void setText(const QString &field, const QString &text);
    // Types into the field key by key, as the user would.
    void type(const QString &field, const QString &text);
    void click(QQuickItem *item);
    void click(const QString &objectName) { click(find(objectName)); }
    // Pulls the list or content called `objectName` down past its top and lets go.
    void pullDown(const QString &objectName);
    // Clicks the visible button whose text is `text` (a dialog's action, say).
    void clickText(const QString &text);
    // Saves the window in the light and in the dark theme under `name`.
    void screenshot(const QString &name);
    // Waits until the window shows what changed and has stopped moving.
    void waitUntilDrawn();
    // Signs out whoever is in and signs `email` in through the sign-in page, up to home.
    void signInHere(const QString &email);

private:
    std::unique_ptr<ServerProcess> m_server;
    QTemporaryDir m_storeDir;
    std::unique_ptr<orvenna::FileSessionStore> m_store;
    std::unique_ptr<orvenna::SupabaseClient> m_client;
    std::unique_ptr<orvenna::Program> m_program;
    QQuickWindow *m_window = nullptr;
};

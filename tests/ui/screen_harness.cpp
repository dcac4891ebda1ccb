#include "screen_harness.h"

#include "accessibility_audit.h"

#include "task_failure.h"

#include "core/preferences/preference_providers.h"
#include "core/state/provider_container.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

const QString ScreenHarness::password = u"Password123!"_s;

QQuickItem *visualFind(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    for (QQuickItem *child : root->childItems()) {
        if (test(child))
            return child;
        if (QQuickItem *found = visualFind(child, test))
            return found;
    }
    return nullptr;
}

bool ScreenHarness::start(const QStringList &serverArguments, const std::function<void(Program &)> &prepare)
{
    m_server = std::make_unique<ServerProcess>(serverArguments);
    return m_server->isRunning() && open(m_server->baseUrl(), m_server->publishableKey(), prepare);
}

bool ScreenHarness::open(
    const QString &baseUrl, const QString &publishableKey, const std::function<void(Program &)> &prepare)
{
    m_store = std::make_unique<FileSessionStore>(m_storeDir.path());
    m_client = std::make_unique<SupabaseClient>(QUrl(baseUrl + u'/'), publishableKey, *m_store);
    QCoro::waitFor(m_client->restoreSession());
    // As with a screen reader running: controls take their names and roles.
    QAccessible::setActive(true);
    m_program = std::make_unique<Program>(m_client.get());
    if (prepare)
        prepare(*m_program);
    m_window = m_program->load(u"Main"_s);
    if (!m_window)
        return false;
    m_window->setGeometry(10, 10, 1280, 720);
    m_window->show();
    // Active, as a user's window is: shortcuts reach only the active window.
    m_window->requestActivate();
    QDir().mkpath(qEnvironmentVariable("ORVENNA_SCREENSHOTS"));
    return QTest::qWaitForWindowActive(m_window);
}

void ScreenHarness::stop()
{
    m_program.reset();
    m_window = nullptr;
}

QQuickItem *ScreenHarness::page() const
{
    const QQuickItem *stack
        = visualFind(m_window->contentItem(), [](QQuickItem *item) { return item->objectName() == u"pages"; });
    if (!stack || stack->property("busy").toBool())
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

QQuickItem *ScreenHarness::windowRoot() const
{
    QQuickItem *root = m_window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return root;
}

QQuickItem *ScreenHarness::find(const QString &objectName) const
{
    QQuickItem *current = page();
    return current ? visualFind(current, [&](QQuickItem *item) { return item->objectName() == objectName; }) : nullptr;
}

QQuickItem *ScreenHarness::within(const QString &container, const QString &name) const
{
    QQuickItem *outer = find(container);
    return outer ? visualFind(outer, [&](QQuickItem *item) { return item->objectName() == name; }) : nullptr;
}

QQuickItem *ScreenHarness::findText(const QString &text) const
{
    // Popups live in the window's overlay, outside the page.
    return visualFind(
        windowRoot(), [&](QQuickItem *item) { return item->isVisible() && item->property("text").toString() == text; });
}

QQuickItem *ScreenHarness::findShown(const QString &objectName) const
{
    return visualFind(
        windowRoot(), [&](QQuickItem *item) { return item->isVisible() && item->objectName() == objectName; });
}

bool ScreenHarness::waitForPage(const QString &name)
{
    // A location opened again replaces its page: wait for the new one.
    QTest::qWait(50);
    return QTest::qWaitFor([&] { return page() && page()->objectName() == name; }, 10000);
}

void ScreenHarness::setText(const QString &field, const QString &text)
{
    QQuickItem *item = find(field);
    QVERIFY2(item, qPrintable(field));
    item->setProperty("text", text);
}

void ScreenHarness::type(const QString &field, const QString &text)
{
    QQuickItem *item = find(field);
    QVERIFY2(item, qPrintable(field));
    auto *input = item->property("input").value<QQuickItem *>();
    if (!input)
        input = item;
    input->forceActiveFocus();
    QVERIFY(input->hasActiveFocus());
    for (const QChar key : text)
        QTest::keyClick(m_window, key.toLatin1());
}

void ScreenHarness::click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (m_window->contentItem()->contains(centre))
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    else // below the fold: pressed as the keyboard would
        QMetaObject::invokeMethod(item, "clicked");
}

void ScreenHarness::pullDown(const QString &objectName)
{
    QQuickItem *view = find(objectName);
    QVERIFY2(view, qPrintable(objectName));
    QPoint at = view->mapToScene(QPointF(view->width() / 2, 120)).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, {}, at);
    for (int step = 0; step < 12; ++step) {
        at.ry() += 20;
        QTest::mouseMove(m_window, at, 16);
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, at, 16);
}

void ScreenHarness::clickText(const QString &text)
{
    QQuickItem *button = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (button = findText(text)) != nullptr; }, 5000), qPrintable(text));
    click(button);
}

void ScreenHarness::waitUntilDrawn()
{
    // Entrances end first: a section waiting for its turn draws no frame until it starts.
    const auto entering = [this] {
        return visualFind(m_window->contentItem(), [](QQuickItem *item) {
            const QVariant progress = item->property("progress");
            return item->isVisible() && item->property("delay").isValid() && progress.isValid()
                && progress.toReal() < 1;
        });
    };
    (void)QTest::qWaitFor([&] { return entering() == nullptr; }, 2000);
    // Then the frame that shows the last change, and frames after it until none comes:
    // a colour's fade draws one frame after another until it ends. A page that animates
    // for ever (a spinner) is taken once the longest fade is over.
    int frames = 0;
    const QMetaObject::Connection counting
        = QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [&frames] { ++frames; });
    m_window->update();
    QElapsedTimer clock;
    clock.start();
    (void)QTest::qWaitFor([&] { return frames > 0; }, 1000);
    constexpr int longestFadeMs = 450;
    constexpr int stillFrames = 3;
    for (int seen = -1; seen != frames && clock.elapsed() < longestFadeMs;) {
        seen = frames;
        (void)QTest::qWaitFor([&] { return frames != seen; }, stillFrames * 16);
    }
    QObject::disconnect(counting);
}

void ScreenHarness::screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVENNA_SCREENSHOTS");
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        m_program->state().set(themeModeProvider, mode);
        waitUntilDrawn();
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        // Every page shot is also read as a screen reader would read it.
        const QStringList faults = accessibilityFaults(m_window);
        QVERIFY2(faults.isEmpty(), qPrintable(name + u": "_s + faults.join(u"; "_s)));
        QVERIFY(image.save(folder + u'/' + name + (mode == ThemeMode::dark ? u"-dark.png"_s : u"-light.png"_s)));
    }
    m_program->state().set(themeModeProvider, ThemeMode::light);
}

void ScreenHarness::signInHere(const QString &email)
{
    awaited(m_client->signOut());
    QVERIFY(waitForPage(u"authPage"_s));
    setText(u"emailField"_s, email);
    setText(u"passwordField"_s, password);
    click(u"submitButton"_s);
    QVERIFY(waitForPage(u"homePage"_s));
}

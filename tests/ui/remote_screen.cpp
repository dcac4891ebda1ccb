#include "screen_harness.h"
#include "scripted_speech_engine.h"

#include "core/router/router.h"
#include "features/speech/application/speech_providers.h"

#include <QSocketNotifier>
#include <QTest>

#include <cstdio>

#include <unistd.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The program on a second machine, driven line by line by another test process: it opens
// on the server named by ORVENNA_REMOTE_URL and ORVENNA_REMOTE_KEY and answers each
// command on standard input with a line "@ok" (and what was asked for). A command that
// cannot be done fails here, and the other side sees this process end with the reason.
//
//   signin EMAIL            go PATH                screenshot NAME
//   shown NAME [WITHIN]     gone NAME [WITHIN]     said
//   click NAME [WITHIN]     type NAME TEXT…        quit
class RemoteScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serve();

private:
    QString nextLine();
    void reply(const QString &text = {});
    QQuickItem *shown(const QString &name, const QString &within = {}) const;

    ScreenHarness m_ui;
    ScriptedEngine *m_voice = nullptr;
    QByteArray m_input;
    bool m_inputClosed = false;
};

void RemoteScreen::initTestCase()
{
    auto voice = std::make_unique<ScriptedEngine>();
    m_voice = voice.get();
    auto tts = std::make_shared<TtsService>(std::move(voice));
    QVERIFY(m_ui.open(qEnvironmentVariable("ORVENNA_REMOTE_URL"), qEnvironmentVariable("ORVENNA_REMOTE_KEY"),
        [tts](Program &program) {
            program.state().overrideWith(
                ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
        }));
    m_ui.window()->setPosition(640, 300);
}

QString RemoteScreen::nextLine()
{
    // The window keeps working while the other side thinks.
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, this, [this, &notifier] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_inputClosed = true;
            notifier.setEnabled(false);
        } else {
            m_input.append(buffer, got);
        }
    });
    while (!m_input.contains('\n') && !m_inputClosed)
        QTest::qWait(20);
    const qsizetype end = m_input.indexOf('\n');
    if (end < 0)
        return u"quit"_s;
    const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
    m_input.remove(0, end + 1);
    return line;
}

void RemoteScreen::reply(const QString &text)
{
    // Through stdio, as the test framework writes its own lines, so both stay in order.
    std::fputs(("@ok" + (text.isEmpty() ? QByteArray() : ' ' + text.toUtf8()) + '\n').constData(), stdout);
    std::fflush(stdout);
}

QQuickItem *RemoteScreen::shown(const QString &name, const QString &within) const
{
    QQuickItem *outer = within.isEmpty() ? m_ui.windowRoot() : m_ui.findShown(within);
    return outer ? visualFind(outer, [&](QQuickItem *item) { return item->isVisible() && item->objectName() == name; })
                 : nullptr;
}

void RemoteScreen::serve()
{
    for (;;) {
        const QStringList words = nextLine().split(u' ', Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        const QString argument = words.value(1);
        if (verb == u"quit")
            return;
        if (verb == u"signin") {
            QVERIFY(m_ui.waitForPage(u"authPage"_s));
            m_ui.signInHere(argument);
        } else if (verb == u"go") {
            m_ui.program().router().go(argument);
        } else if (verb == u"shown") {
            QTRY_VERIFY2_WITH_TIMEOUT(shown(argument, words.value(2)), qPrintable(argument), 20000);
        } else if (verb == u"gone") {
            QTRY_VERIFY2_WITH_TIMEOUT(!shown(argument, words.value(2)), qPrintable(argument), 20000);
        } else if (verb == u"type") {
            QTRY_VERIFY2_WITH_TIMEOUT(shown(argument), qPrintable(argument), 20000);
            m_ui.setText(argument, words.mid(2).join(u' '));
        } else if (verb == u"click") {
            QTRY_VERIFY2_WITH_TIMEOUT(shown(argument, words.value(2)), qPrintable(argument), 20000);
            m_ui.click(shown(argument, words.value(2)));
        } else if (verb == u"screenshot") {
            m_ui.screenshot(argument);
        } else if (verb == u"said") {
            reply(m_voice->said.join(u" | "_s));
            continue;
        } else {
            QFAIL(qPrintable(u"unknown command: "_s + verb));
        }
        reply();
    }
}

QTEST_MAIN(RemoteScreen)
#include "remote_screen.moc"

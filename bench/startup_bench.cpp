// How fast the program shows its first page and how much memory it holds at the home
// page, each beside a minimal Qt Quick window with one label, measured in one run.
//   orvenna_bench_startup                 runs everything and prints the ratios
//   orvenna_bench_startup minimal|signin  (child) prints "frame" at the first frame
//   orvenna_bench_startup minimal-rss     (child) prints "rss <kB>" a second after it
//   orvenna_bench_startup home URL KEY DIR (child) prints "rss <kB>" at the home page

#include "resident_memory.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/router/router.h"
#include "core/state/provider_container.h"
#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shell/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 7;

void reportAndQuit(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    QCoreApplication::quit();
}

// The program with its stored sign-in, as the host starts it, for a backend at `url`.
struct StartedProgram {
    StartedProgram(const QString &url, const QString &key, const QString &storeFolder)
        : store(storeFolder)
        , client(QUrl(url + u'/'), key, store)
    {
        QCoro::waitFor(client.restoreSession());
        program = std::make_unique<Program>(&client);
        window = program->load(u"Main"_s);
        window->setGeometry(10, 10, 1280, 720);
        window->show();
    }

    FileSessionStore store;
    SupabaseClient client;
    std::unique_ptr<Program> program;
    QQuickWindow *window = nullptr;
};

int child(int argc, char **argv)
{
    const QString probe = QString::fromLatin1(argv[1]);
    // The program runs in a QApplication as the host makes it; the reference window in
    // the least Qt Quick needs, so the ratio includes what the widgets' application costs.
    const std::unique_ptr<QGuiApplication> running = probe.startsWith(u"minimal")
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QGuiApplication &application = *running;
    if (probe.startsWith(u"minimal")) {
        QQmlApplicationEngine engine;
        engine.loadData(
            "import QtQuick\nimport QtQuick.Controls\n"
            "Window { x: 10; y: 10; width: 1280; height: 720; visible: true; Label { text: \"Orvenna\" } }");
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        const bool memory = probe == u"minimal-rss";
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &application,
            [memory, &application] {
                if (!memory)
                    return reportAndQuit("frame");
                QTimer::singleShot(
                    1000, &application, [] { reportAndQuit("rss " + QByteArray::number(residentKilobytes())); });
            },
            Qt::SingleShotConnection);
        return application.exec();
    }
    const QString url = argc > 4 ? QString::fromLatin1(argv[2]) : u"http://127.0.0.1:9"_s;
    const QString key = argc > 4 ? QString::fromLatin1(argv[3]) : u"none"_s;
    QTemporaryDir empty;
    StartedProgram program(url, key, argc > 4 ? QString::fromLocal8Bit(argv[4]) : empty.path());
    if (probe == u"signin") {
        QObject::connect(program.window, &QQuickWindow::frameSwapped, &application, [] { reportAndQuit("frame"); });
        return application.exec();
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&] {
        const auto session = program.program->state().read(restaurantSessionProvider);
        if (program.program->router().page() == Page::Home && session.value() && *session.value()) {
            poll.stop();
            // Let the page draw its content before the memory is read.
            QTimer::singleShot(
                1000, &application, [] { reportAndQuit("rss " + QByteArray::number(residentKilobytes())); });
        }
    });
    poll.start(20);
    return application.exec();
}

// Runs the child and returns the milliseconds to its line and the number on it.
std::pair<double, long> runChild(const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (process.canReadLine() || process.waitForReadyRead(50)) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "frame" || line.startsWith("rss ")) {
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                process.waitForFinished(5000);
                return {ms, line.startsWith("rss ") ? line.mid(4).toLong() : 0};
            }
        }
    }
    std::fprintf(stderr, "%s\n", process.readAllStandardError().constData());
    return {-1, -1};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        return child(argc, argv);
    QCoreApplication application(argc, argv);
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    if (!server.isRunning())
        return 1;
    StaffedRestaurant restaurant(server);
    // The owner's session, stored where the home probe's program reads it.
    QTemporaryDir session;
    FileSessionStore store(session.path());
    store.save(restaurant.owner().storageKey(), QJsonDocument(restaurant.owner().session()->toJson()).toJson());

    QList<double> minimalFrame, signinFrame, minimalRss, homeRss;
    for (int run = 0; run < kRuns; ++run) {
        minimalFrame.append(runChild({u"minimal"_s}).first);
        signinFrame.append(runChild({u"signin"_s}).first);
        minimalRss.append(double(runChild({u"minimal-rss"_s}).second));
        homeRss.append(double(runChild({u"home"_s, server.baseUrl(), server.publishableKey(), session.path()}).second));
    }
    std::printf("first frame: sign-in page %.0f ms, one-label window %.0f ms (medians of %d): %.2fx\n",
        median(signinFrame), median(minimalFrame), kRuns, median(signinFrame) / median(minimalFrame));
    std::printf("resident memory: home page %.0f kB, one-label window %.0f kB: %.2fx\n", median(homeRss),
        median(minimalRss), median(homeRss) / median(minimalRss));
    return 0;
}

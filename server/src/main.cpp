#include "discovery/lan_announcement.h"
#include "server_app.h"
#include "settings/data_folder.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

namespace {

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop from the loop itself, so the database is
// closed cleanly.
void stopOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Connections are capped below the descriptor limit (see HttpServer); the soft limit
// is often far below what the system allows this process.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Replies of a few hundred kilobytes are built on the reader threads and freed on
    // the main one. By default the allocator hands such pages back to the system at
    // every free and faults them in again at the next read; it keeps up to 8 MiB.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"orvenna-server"_s);

    const SettingsOutcome outcome
        = parseServerSettings(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    if (!outcome.settings) {
        std::fprintf(outcome.exitCode == 0 ? stdout : stderr, "%s\n", qPrintable(outcome.message));
        return outcome.exitCode;
    }
    ServerSettings settings = *outcome.settings;
    if (const QString problem = prepareDataFolder(settings); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    raiseDescriptorLimit();

    try {
        ServerApp server(settings);
        QString error;
        if (!server.listen(&error)) {
            std::fprintf(stderr, "orvenna-server: %s\n", qPrintable(error));
            return 1;
        }
        // With port 0 the system chose one; links in e-mails and token issuers name it.
        settings.port = server.port();
        if (settings.tlsCert.isEmpty() && settings.listensBeyondLoopback())
            std::fprintf(stderr,
                "orvenna-server: warning: plain HTTP beyond this machine; passwords cross the "
                "network unencrypted. Use --tls-cert and --tls-key.\n");
        stopOnSignals();
        std::unique_ptr<LanAnnouncement> announcement;
        if (settings.announceOnLan)
            announcement = std::make_unique<LanAnnouncement>(settings.port, !settings.tlsCert.isEmpty());
        std::printf("orvenna-server listening on %s://%s\n", settings.tlsCert.isEmpty() ? "http" : "https",
            qPrintable(settings.listenText()));
        std::fflush(stdout);
        return QCoreApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvenna-server: cannot start: %s\n", error.what());
        return 1;
    }
}

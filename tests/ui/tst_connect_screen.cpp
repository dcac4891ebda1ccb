#include "screen_harness.h"
#include "server_process.h"

#include "core/connection/connection_providers.h"
#include "core/connection/server_choice.h"
#include "core/preferences/preference_providers.h"
#include "shell/connect_page_controller.h"
#include "shell/program.h"

#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// A web server that is not Orvenna: every request gets a page that is not found.
class ForeignWebServer : public QTcpServer {
public:
    ForeignWebServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                                  "Connection: close\r\n\r\nNot found");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
};

// An mDNS daemon of the test's own: Avahi on a private system bus, on the machine's
// network interfaces, so that nothing outside the test is asked or changed. Avahi keeps
// its pid file and socket in /run, so it needs root and no other Avahi running.
class PrivateAvahi {
public:
    PrivateAvahi()
    {
        const QString bus = m_dir.filePath(u"bus"_s);
        writeFile(u"bus.conf"_s,
            u"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            u"\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            u"<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
            u"<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
            u"<allow send_destination=\"*\" eavesdrop=\"true\"/><allow receive_sender=\"*\"/></policy></busconfig>\n"_s
                .arg(bus));
        writeFile(u"avahi.conf"_s,
            u"[server]\nuse-ipv4=yes\nuse-ipv6=no\ndeny-interfaces=lo\nenable-dbus=yes\n"
            u"[wide-area]\nenable-wide-area=no\n"_s);
        m_busAddress = u"unix:path="_s + bus;
        m_bus.start(u"dbus-daemon"_s, {u"--nofork"_s, u"--config-file="_s + m_dir.filePath(u"bus.conf"_s)});
        if (!m_bus.waitForStarted() || !waitFor([&bus] { return QFile::exists(bus); }))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, m_busAddress);
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(u"avahi-daemon"_s,
            {u"--no-drop-root"_s, u"--no-chroot"_s, u"--no-rlimits"_s, u"-f"_s, m_dir.filePath(u"avahi.conf"_s)});
        m_ready = m_daemon.waitForStarted()
            && waitFor([this] { return m_log.append(m_daemon.readAll()).contains("Server startup complete"); });
    }
    ~PrivateAvahi()
    {
        for (QProcess *process : {&m_daemon, &m_bus}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished();
        }
    }

    bool isReady() const { return m_ready; }
    QByteArray log() const { return m_log; }
    QString busAddress() const { return m_busAddress; }

private:
    void writeFile(const QString &name, const QString &text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
    bool waitFor(const std::function<bool()> &condition)
    {
        for (int i = 0; i < 100 && !condition(); ++i)
            QTest::qWait(100);
        return condition();
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_busAddress;
    QByteArray m_log;
    bool m_ready = false;
};

// «Collega il server» as the desktop program opens it, with its preferences in a
// scratch file and what it connects to caught.
struct ConnectScreen {
    explicit ConnectScreen(const QString &preferencesFile, const OfferedServer &offered = {})
        : program(nullptr)
    {
        program.state().overrideWith(preferencesProvider,
            Provider<std::shared_ptr<Preferences>>(
                [preferencesFile](Ref) { return std::make_shared<Preferences>(preferencesFile); }));
        program.state().overrideWith(
            offeredServerProvider, Provider<OfferedServer>([offered](Ref) { return offered; }));
        program.state().overrideWith(serverConnectedProvider,
            Provider<std::function<void(const ServerChoice &)>>(
                [this](Ref) { return [this](const ServerChoice &server) { connected = server; }; }));
        window = program.load(u"MissingConfigurationApp"_s);
        if (window) {
            window->setGeometry(10, 10, 1280, 720);
            window->show();
        }
    }

    QQuickItem *item(const QString &name) const
    {
        return visualFind(window->contentItem(), [&name](QQuickItem *i) { return i->objectName() == name; });
    }
    ConnectPageController *controller() const { return window->findChild<ConnectPageController *>(); }
    void connectTo(const QString &address)
    {
        item(u"addressField"_s)->setProperty("text", address);
        QQuickItem *button = item(u"connectButton"_s);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void screenshot(const QString &name)
    {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            program.state().set(themeModeProvider, mode);
            QTest::qWait(300);
            QVERIFY(window->grabWindow().save(qEnvironmentVariable("ORVENNA_SCREENSHOTS") + u'/' + name
                + (mode == ThemeMode::dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
    }

    Program program;
    QQuickWindow *window = nullptr;
    std::optional<ServerChoice> connected;
};

} // namespace

class TestConnectScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsOnlyToAnOrvennaServer_data();
    void connectsOnlyToAnOrvennaServer();
    void storedServerReopensAndReachesSignIn();
    void addressGivenAtStartIsCheckedAtOnce();
    void searchSaysWhenNoDaemonAnswers();
    void announcedServerIsFoundAndConnects();

private:
    ServerProcess m_server;
    std::unique_ptr<ServerProcess> m_tlsServer;
    ForeignWebServer m_foreign;
    QTemporaryDir m_scratch;
};

void TestConnectScreen::initTestCase()
{
    QVERIFY(m_server.isRunning());
    const QString tls = QFINDTESTDATA("../integration/support/tls");
    m_tlsServer = std::make_unique<ServerProcess>(
        QStringList{u"--tls-cert"_s, tls + u"/cert.pem"_s, u"--tls-key"_s, tls + u"/key.pem"_s});
    QVERIFY(m_tlsServer->isRunning());
    QVERIFY(m_foreign.isListening());
    QDir().mkpath(qEnvironmentVariable("ORVENNA_SCREENSHOTS"));
}

void TestConnectScreen::connectsOnlyToAnOrvennaServer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("refusal"); // a part of the message shown

    const QString server = m_server.baseUrl();
    QTest::newRow("running server") << server << true << QString();
    QTest::newRow("trailing slash") << server + u"/"_s << true << QString();
    QTest::newRow("spaces around") << u"  "_s + server + u" "_s << true << QString();
    QTest::newRow("nothing listening") << u"http://127.0.0.1:%1"_s.arg(freePort()) << false
                                       << u"Nessuna risposta da http://127.0.0.1:"_s;
    QTest::newRow("not orvenna") << u"http://127.0.0.1:%1"_s.arg(m_foreign.serverPort()) << false
                                 << u"non è un server Orvenna"_s;
    // A certificate this machine does not trust.
    QTest::newRow("tls refused") << u"https://localhost:%1"_s.arg(m_tlsServer->port()) << false << u"certificato TLS"_s;
    QTest::newRow("missing scheme") << server.section(u"://"_s, 1) << false << u"con http:// o https:// davanti"_s;
    QTest::newRow("empty") << u"  "_s << false << u"Scrivi l'indirizzo del server"_s;
}

// Only a server that describes itself as Orvenna is stored, with the key it gave; the
// others are refused in words that say why.
void TestConnectScreen::connectsOnlyToAnOrvennaServer()
{
    QFETCH(QString, address);
    QFETCH(bool, connects);
    QFETCH(QString, refusal);

    const QString preferences = m_scratch.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_s);
    ConnectScreen screen(preferences);
    QVERIFY(screen.window);
    QVERIFY(QTest::qWaitForWindowExposed(screen.window));
    screen.connectTo(address);
    QTRY_VERIFY_WITH_TIMEOUT(screen.connected || !screen.controller()->errorMessage().isEmpty(), 15000);
    const std::optional<ServerChoice> stored = storedServer(Preferences(preferences));
    if (!connects) {
        QVERIFY2(
            screen.controller()->errorMessage().contains(refusal), qPrintable(screen.controller()->errorMessage()));
        QVERIFY(!screen.connected);
        QVERIFY(!stored);
        if (QTest::currentDataTag() == "not orvenna"_L1)
            screen.screenshot(u"connect-refused"_s);
        return;
    }
    QVERIFY(screen.connected);
    QCOMPARE(screen.connected->url.toString(), m_server.baseUrl());
    QCOMPARE(screen.connected->publishableKey, m_server.publishableKey());
    QVERIFY(stored);
    QCOMPARE(stored->url, screen.connected->url);
    QCOMPARE(stored->publishableKey, m_server.publishableKey());
}

// Started again without arguments, the program takes the stored server before the one
// built in, and that server's sign-in page opens.
void TestConnectScreen::storedServerReopensAndReachesSignIn()
{
    const QString preferences = m_scratch.filePath(u"reopen.ini"_s);
    {
        ConnectScreen screen(preferences);
        QVERIFY(QTest::qWaitForWindowExposed(screen.window));
        screen.screenshot(u"connect"_s);
        screen.connectTo(m_server.baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(screen.connected, 15000);
    }
    const ServerChoice built{QUrl(u"http://127.0.0.1:1"_s), u"built-in"_s};
    const ServerChoice chosen = chooseServer({}, Preferences(preferences), built);
    QCOMPARE(chosen.url.toString(), m_server.baseUrl());
    QCOMPARE(chosen.publishableKey, m_server.publishableKey());
    // The command line wins over both.
    QCOMPARE(chooseServer({u"--server"_s, u"http://10.0.0.9:54321"_s}, Preferences(preferences), built).url.toString(),
        u"http://10.0.0.9:54321"_s);

    ScreenHarness program;
    QVERIFY(program.open(chosen.url.toString(), chosen.publishableKey));
    QVERIFY(program.waitForPage(u"authPage"_s));
}

// An address given on the command line is checked as the page opens, without a click.
void TestConnectScreen::addressGivenAtStartIsCheckedAtOnce()
{
    ConnectScreen screen(m_scratch.filePath(u"given.ini"_s), {QUrl(m_server.baseUrl()), true});
    QVERIFY(screen.window);
    QTRY_VERIFY_WITH_TIMEOUT(screen.connected, 15000);
    QCOMPARE(screen.connected->publishableKey, m_server.publishableKey());
}

// Without an mDNS daemon the search says so, and the address can still be typed.
void TestConnectScreen::searchSaysWhenNoDaemonAnswers()
{
    ConnectScreen screen(m_scratch.filePath(u"search.ini"_s));
    QVERIFY(QTest::qWaitForWindowExposed(screen.window));
    // The system bus Avahi would answer on is one that does not exist.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_scratch.filePath(u"no-bus"_s).toUtf8());
    screen.controller()->search();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.controller()->searching(), 15000);
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QVERIFY2(screen.controller()->searchMessage().contains(u"non è disponibile"_s),
        qPrintable(screen.controller()->searchMessage()));
    QCOMPARE(screen.controller()->found()->count(), 0);
    QVERIFY(screen.item(u"connectButton"_s)->isEnabled());
    screen.screenshot(u"connect-no-mdns"_s);
}

// A server that announces itself is listed by the search, and choosing it connects.
void TestConnectScreen::announcedServerIsFoundAndConnects()
{
    if (::geteuid() != 0)
        QSKIP("Avahi keeps its pid file and socket in /run: its daemon starts only as root");
    PrivateAvahi avahi;
    QVERIFY2(avahi.isReady(), avahi.log().constData());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());
    const auto restoreBus = qScopeGuard([] { qunsetenv("DBUS_SYSTEM_BUS_ADDRESS"); });
    // Listening beyond this machine, announced where the daemon publishes.
    ServerProcess announced({u"--listen"_s, u"0.0.0.0:0"_s, u"--announce"_s, u"on"_s});
    QVERIFY(announced.isRunning());

    ConnectScreen screen(m_scratch.filePath(u"found.ini"_s));
    QVERIFY(QTest::qWaitForWindowExposed(screen.window));
    RowListModel &found = *screen.controller()->found();
    const auto row = [&found, &announced]() -> int {
        for (int i = 0; i < found.count(); ++i)
            if (QUrl(found.data(found.index(i), found.roleNames().key("address")).toString()).port()
                == announced.port())
                return i;
        return -1;
    };
    // The announcement reaches the daemon's cache a moment after the server starts.
    for (int attempt = 0; attempt < 10 && row() < 0; ++attempt) {
        screen.controller()->search();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.controller()->searching(), 15000);
    }
    QVERIFY2(row() >= 0, qPrintable(screen.controller()->searchMessage()));
    QVERIFY(found.data(found.index(row()), found.roleNames().key("name")).toString().startsWith(u"Orvenna su "_s));
    screen.screenshot(u"connect-found"_s);
    QQuickItem *item = screen.item(u"foundServer"_s + QString::number(row()));
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(screen.window, Qt::LeftButton, {}, centre.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(screen.connected, 15000);
    QCOMPARE(screen.connected->url.port(), int(announced.port()));
    QCOMPARE(screen.connected->publishableKey, announced.publishableKey());
}

QTEST_MAIN(TestConnectScreen)
#include "tst_connect_screen.moc"

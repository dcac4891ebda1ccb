// The kitchen board's memory over a long service: the resident memory of the board's
// program after 1,000 orders came onto its board and left it delivered, beside the same
// after the first 10, measured in one run. The board is a program of its own, as on the
// kitchen's machine. Needs a display (run under xvfb-run when there is none).
//   orvenna_bench_board_memory                      runs everything and prints the ratio
//   orvenna_bench_board_memory board URL KEY DIR    (child) the board: prints "board N" at
//                                                   each count of its cards, and "rss <kB>"
//                                                   for each "rss" line on its input

#include "resident_memory.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/router/router.h"
#include "core/supabase/rest_query.h"
#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "features/kitchen/presentation/kitchen_orders_page_controller.h"
#include "features/orders/data/orders_repository.h"
#include "shared/ui/row_list_model.h"
#include "shell/program.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cstdio>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFirst = 10;
constexpr int kAll = 1000;

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QQuickItem *named(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = named(child, name))
            return found;
    }
    return nullptr;
}

// The kitchen's machine: the program with the stored sign-in, on its board.
int board(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    FileSessionStore store(QString::fromLocal8Bit(argv[4]));
    SupabaseClient client(QUrl(QString::fromLatin1(argv[2]) + u'/'), QString::fromLatin1(argv[3]), store);
    QCoro::waitFor(client.restoreSession());
    Program program(&client);
    QQuickWindow *window = program.load(u"Main"_s);
    window->setGeometry(10, 10, 1280, 720);
    window->show();
    if (!QTest::qWaitFor([&] { return program.router().page() == Page::Home; }, 20000))
        return 1;
    program.router().go(u"/kitchen"_s);
    KitchenOrdersPageController *controller = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            QQuickItem *page = named(window->contentItem(), u"kitchenOrdersPage"_s);
            controller = page ? page->findChild<KitchenOrdersPageController *>(u"boardController"_s) : nullptr;
            return controller && !controller->updatedAt().isEmpty();
        },
        20000);
    if (!opened)
        return 1;
    controller->setReadAloud(false);

    const auto count = [controller] { return controller->toPrepare()->count() + controller->outgoing()->count(); };
    int told = -1;
    const auto tell = [&] {
        if (count() != told)
            say("board " + QByteArray::number(told = count()));
    };
    QObject::connect(controller->toPrepare(), &RowListModel::countChanged, &application, tell);
    QObject::connect(controller->outgoing(), &RowListModel::countChanged, &application, tell);
    tell();

    // Memory is read once what was deleted later has gone and the board has drawn.
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier asked(0, QSocketNotifier::Read);
    QObject::connect(&asked, &QSocketNotifier::activated, &application, [&] {
        const QByteArray line = input.readLine().trimmed();
        if (line.isEmpty() && input.atEnd())
            application.quit();
        if (line == "rss")
            QTimer::singleShot(1000, &application, [] { say("rss " + QByteArray::number(residentKilobytes())); });
    });
    return application.exec();
}

// The board program's lines, read as they come.
class BoardProcess {
public:
    BoardProcess(const ServerProcess &server, const QString &sessionFolder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
            {u"board"_s, server.baseUrl(), server.publishableKey(), sessionFolder});
    }
    ~BoardProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Waits for a line that starts with `prefix` and returns the number after it; -1 on
    // a time-out.
    long await(
        const QByteArray &prefix, const std::function<bool(long)> &wanted = [](long) { return true; })
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith(prefix + ' ')) {
                    const long number = line.mid(prefix.size() + 1).toLong();
                    if (wanted(number))
                        return number;
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                return -1;
            QTest::qWait(5);
        }
        return -1;
    }

    long rss()
    {
        m_process.write("rss\n");
        return await("rss");
    }

private:
    QProcess m_process;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 4 && QByteArray(argv[1]) == "board")
        return board(argc, argv);
    QGuiApplication application(argc, argv);
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    if (!server.isRunning())
        return 1;
    StaffedRestaurant restaurant(server);
    const auto [table, dish] = restaurant.addTableAndDish(1);
    const QString restaurantId = restaurant.restaurantId();
    QTemporaryDir session;
    FileSessionStore store(session.path());
    store.save(restaurant.owner().storageKey(), QJsonDocument(restaurant.owner().session()->toJson()).toJson());
    SupabaseClient &diningClient = restaurant.join(u"dining_room"_s, u"Sala"_s, u"windows"_s);
    OrdersRepository diningRoom(diningClient);
    OrdersRepository kitchen(restaurant.join(u"kitchen"_s, u"Pass"_s, u"linux"_s));
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, dish.value(u"id"_s).toString()}, {u"quantity"_s, 2}, {u"modifications"_s, QJsonArray()}}};

    BoardProcess board(server, session.path());
    if (board.await("board", [](long count) { return count == 0; }) != 0) {
        std::fprintf(stderr, "the kitchen's board did not open\n");
        return 1;
    }
    // One order onto the board, out of the kitchen and delivered to its table: off the board.
    const auto serve = [&](int number) {
        const QJsonObject created = QCoro::waitFor(diningRoom.createOrder(
            restaurantId, table, 2, {}, items, QUuid::createUuid().toString(QUuid::WithoutBraces)));
        const QString orderId = created.value(u"order_id"_s).toString();
        if (board.await("board", [](long count) { return count > 0; }) < 0)
            return false;
        QCoro::waitFor(kitchen.markOutgoing(orderId, restaurantId, 1));
        const QString departure = QCoro::waitFor(
            diningClient.selectSingle(RestQuery(u"kitchen_departures"_s, u"id"_s).eq(u"order_id"_s, orderId)))
                                      .value(u"id"_s)
                                      .toString();
        QCoro::waitFor(diningRoom.acknowledgeOutgoing(departure, restaurantId));
        QCoro::waitFor(diningRoom.markDelivered(departure, restaurantId));
        if (board.await("board", [](long count) { return count == 0; }) != 0) {
            std::fprintf(stderr, "order %d stayed on the board\n", number);
            return false;
        }
        return true;
    };

    QElapsedTimer clock;
    clock.start();
    long first = 0;
    for (int number = 1; number <= kAll; ++number) {
        if (!serve(number))
            return 1;
        if (number == kFirst)
            first = board.rss();
    }
    const long last = board.rss();
    std::printf("kitchen board program, resident memory after %d orders served: %ld kB; after %d: %ld kB "
                "(%.0f s)\n",
        kFirst, first, kAll, last, double(clock.elapsed()) / 1000);
    std::printf("ratio: %.3fx\n", double(last) / double(first));
    return 0;
}

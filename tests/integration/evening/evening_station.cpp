#include "scripted_connectivity.h"
#include "scripted_speech_engine.h"

#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"
#include "core/supabase/supabase_providers.h"
#include "data/local/app_database.h"
#include "data/sync/sync_providers.h"
#include "features/kitchen/presentation/kitchen_orders_page_controller.h"
#include "features/menu/domain/menu_item.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/restaurant/presentation/department_shell_controller.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/row_list_model.h"
#include "shell/program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <map>

#include <unistd.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

// One machine of the restaurant for a whole evening: the real program, without its
// window, signed in on the server named by ORVENNA_STATION_URL and ORVENNA_STATION_KEY as
// ORVENNA_STATION_EMAIL, its local data in ORVENNA_STATION_DATA and a Wi-Fi connection
// that never drops. It prints what a user would see, one line per event:
//
//   ready                      signed in, the department open
//   live 1|0                   the kitchen board shows itself live, or not
//   seen NOTE                  an order with that note appeared on the board
//   locked 1|0                 the department shows "Reparto non accessibile", or not
//   signedout                  the session ended
//
// and carries out commands read from standard input:
//
//   order NOTE       (dining room) sends an order with that note, printing
//                    "sent NOTE", "queued NOTE" or "refused NOTE CODE"
//   board            (kitchen) prints "board NOTE NOTE …", every card shown
//   queue            (dining room) prints "queue PENDING FAILED"
namespace {

void say(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// The notes of every order card in a board column.
QStringList notesIn(RowListModel &column)
{
    QStringList notes;
    const int role = column.roleNames().key("notes");
    for (int row = 0; row < column.rowCount(); ++row)
        notes.append(column.data(column.index(row), role).toString().remove(u"Note: "_s));
    return notes;
}

class Station : public QObject {
public:
    Station(SupabaseClient &client, Program &program, bool kitchen)
        : m_client(client)
        , m_program(program)
        , m_kitchen(kitchen)
    {
        connect(&client, &SupabaseClient::authStateChanged, this, [](AuthEvent event) {
            if (event == AuthEvent::signedOut)
                say(u"signedout"_s);
        });
    }

    QCoro::Task<> start()
    {
        co_await m_client.signInWithPassword(env("ORVENNA_STATION_EMAIL"), env("ORVENNA_STATION_PASSWORD"));
        while (!knownRestaurantSession(m_program.state()))
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        m_restaurantId = knownRestaurantSession(m_program.state())->restaurant.id;
        if (m_kitchen) {
            m_shell = std::make_unique<DepartmentShellController>(locationOf(Page::Kitchen));
            m_board = std::make_unique<KitchenOrdersPageController>();
            for (RowListModel *column : {m_board->toPrepare(), m_board->outgoing()}) {
                connect(column, &QAbstractItemModel::rowsInserted, this, &Station::showBoard);
                connect(column, &QAbstractItemModel::modelReset, this, &Station::showBoard);
                connect(column, &QAbstractItemModel::dataChanged, this, &Station::showBoard);
            }
            connect(m_board.get(), &KitchenOrdersPageController::feedChanged, this, &Station::showBoard);
            connect(m_board.get(), &KitchenOrdersPageController::stateChanged, this, &Station::showBoard);
            showBoard();
        } else {
            m_shell = std::make_unique<DepartmentShellController>(locationOf(Page::Sala));
        }
        connect(m_shell.get(), &DepartmentShellController::accessibleChanged, this, &Station::showAccess);
        showAccess();
        say(u"ready"_s);
    }

    QCoro::Task<> carryOut(QString command)
    {
        const QString verb = command.section(u' ', 0, 0);
        const QString argument = command.section(u' ', 1);
        if (verb == u"order")
            co_await sendOrder(argument);
        else if (verb == u"board")
            say(u"board "_s + (notesIn(*m_board->toPrepare()) + notesIn(*m_board->outgoing())).join(u' '));
        else if (verb == u"queue")
            co_await showQueue();
    }

private:
    void showBoard()
    {
        // Rows kept beside a failed read are not live either.
        const bool live = !m_board->interrupted() && m_board->errorMessage().isEmpty()
            && (m_board->state() == PageState::Ready || m_board->state() == PageState::Empty);
        if (live != m_live) {
            m_live = live;
            say(u"live "_s + (live ? u"1"_s : u"0"_s));
        }
        for (const QString &note : notesIn(*m_board->toPrepare()) + notesIn(*m_board->outgoing())) {
            if (!m_seen.contains(note)) {
                m_seen.insert(note);
                say(u"seen "_s + note);
            }
        }
    }

    void showAccess()
    {
        const bool locked = !m_shell->accessible();
        if (locked != m_locked) {
            m_locked = locked;
            say(u"locked "_s + (locked ? u"1"_s : u"0"_s));
        }
    }

    QCoro::Task<> sendOrder(QString note)
    {
        const std::shared_ptr<OrderDraftController> draft = m_program.state().read(orderDraftControllerProvider);
        draft->selectTable(env("ORVENNA_STATION_TABLE"), env("ORVENNA_STATION_TABLE_NUMBER").toInt(), 2);
        draft->addItem(MenuItem::fromMap(QJsonDocument::fromJson(env("ORVENNA_STATION_DISH").toUtf8()).object()));
        draft->setNotes(note);
        try {
            const SubmitResult result = co_await draft->submit(m_restaurantId);
            say((result.queued ? u"queued "_s : u"sent "_s) + note);
        } catch (const AppException &error) {
            draft->clear();
            say(u"refused "_s + note + u' ' + error.code());
        }
    }

    QCoro::Task<> showQueue()
    {
        const std::shared_ptr<AppDatabase> database = m_program.state().read(appDatabaseProvider);
        const QString restaurant = m_restaurantId;
        const std::map<QString, int> counts = co_await database->run<std::map<QString, int>>([restaurant](
                                                                                                 QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(u"SELECT status, COUNT(*) FROM pending_operations WHERE restaurant_id = ? GROUP BY status"_s);
            query.addBindValue(restaurant);
            query.exec();
            std::map<QString, int> found;
            while (query.next())
                found[query.value(0).toString()] = query.value(1).toInt();
            return found;
        });
        const auto count = [&](const QString &status) { return counts.contains(status) ? counts.at(status) : 0; };
        say(u"queue %1 %2"_s.arg(count(u"pending"_s)).arg(count(u"failed"_s)));
    }

    SupabaseClient &m_client;
    Program &m_program;
    bool m_kitchen;
    QString m_restaurantId;
    std::unique_ptr<DepartmentShellController> m_shell;
    std::unique_ptr<KitchenOrdersPageController> m_board;
    bool m_live = false;
    bool m_locked = false;
    QSet<QString> m_seen;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const bool kitchen = application.arguments().value(1) == u"kitchen";
    const QDir data(env("ORVENNA_STATION_DATA"));
    data.mkpath(u"."_s);
    FileSessionStore store(data.filePath(u"session"_s));
    SupabaseClient client(QUrl(env("ORVENNA_STATION_URL")), env("ORVENNA_STATION_KEY"), store);
    client.setTransferTimeout(std::chrono::milliseconds(env("ORVENNA_STATION_TIMEOUT_MS").toInt()));
    Program program(&client);
    ProviderContainer &state = program.state();
    auto connectivity = std::make_shared<ScriptedConnectivity>();
    state.overrideWith(connectivityMonitorProvider,
        Provider<std::shared_ptr<ConnectivityMonitor>>([connectivity](Ref) { return connectivity; }));
    auto database = std::make_shared<AppDatabase>(data.filePath(QString(AppDatabase::fileName)));
    state.overrideWith(
        appDatabaseProvider, Provider<std::shared_ptr<AppDatabase>>([database](Ref) { return database; }));
    auto tts = std::make_shared<TtsService>(std::make_unique<ScriptedEngine>());
    state.overrideWith(ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));

    Station station(client, program, kitchen);
    // Commands are carried out one at a time, in the order given.
    QByteArray input;
    bool busy = false;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    const auto carryOutNext = [&]() -> QCoro::Task<> {
        busy = true;
        while (input.contains('\n')) {
            const qsizetype end = input.indexOf('\n');
            const QString command = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            if (command == u"quit") {
                application.quit();
                break;
            }
            co_await station.carryOut(command);
        }
        busy = false;
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            application.quit();
            return;
        }
        input.append(buffer, got);
        if (!busy)
            carryOutNext();
    });
    notifier.setEnabled(false);
    QTimer::singleShot(0, &application, [&] {
        [](Station &s, QSocketNotifier &n) -> QCoro::Task<> {
            try {
                co_await s.start();
                n.setEnabled(true);
            } catch (const std::exception &error) {
                say(u"error "_s + QString::fromUtf8(error.what()));
                QCoreApplication::exit(1);
            }
        }(station, notifier);
    });
    return application.exec();
}

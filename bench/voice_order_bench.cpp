// A spoken order once its words are heard: from the final transcript to the device's own
// reading on the state (the preview), and to the backend's interpretation (the result),
// each against one HTTP round trip to the same server in the same run.

#include "percentile.h"
#include "scripted_speech_provider.h"
#include "scripted_speech_source.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/supabase/rest_query.h"
#include "features/menu/domain/menu_item.h"
#include "features/speech/application/voice_order_controller.h"
#include "features/speech/data/voice_order_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 30;
const QString kSpoken = u"due carbonare senza pepe, una margherita e tre birre medie"_s;


QJsonArray menuOf(const QString &restaurant, const QString &category)
{
    QJsonArray dishes;
    for (const QString &name : {u"Margherita"_s, u"Birra media"_s, u"Amatriciana"_s, u"Tiramisù"_s, u"Acqua"_s})
        dishes.append(QJsonObject{
            {u"restaurant_id"_s, restaurant}, {u"category_id"_s, category}, {u"name"_s, name}, {u"price"_s, 6.0}});
    for (int dish = 0; dish < 40; ++dish)
        dishes.append(QJsonObject{{u"restaurant_id"_s, restaurant}, {u"category_id"_s, category},
            {u"name"_s, u"Piatto del giorno %1"_s.arg(dish)}, {u"price"_s, 9.5}});
    return dishes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ServerProcess server({u"--email-confirmation"_s, u"off"_s});
    if (!server.isRunning())
        return 1;
    StaffedRestaurant restaurant(server);
    SupabaseClient &waiter = restaurant.owner();
    const auto [table, dish] = restaurant.addTableAndDish(1);
    const QString restaurantId = restaurant.restaurantId();
    QCoro::waitFor(waiter.insert(u"menu_items"_s, menuOf(restaurantId, dish.value(u"category_id"_s).toString())));
    QList<MenuItem> menu;
    for (const QJsonValue &row : QCoro::waitFor(waiter.select(
             RestQuery(u"menu_items"_s, u"*"_s).eq(u"restaurant_id"_s, restaurantId).order(u"name"_s, true))))
        menu.append(MenuItem::fromMap(row.toObject()));

    const auto microphone = std::make_shared<ScriptedSpeechProvider>();
    VoiceOrderController controller(OneMicrophone{microphone}, std::make_shared<VoiceOrderRepository>(waiter));
    QList<double> toPreview, toResult;
    for (int round = 0; round < kRounds; ++round) {
        controller.reset();
        QCoro::Task<> recording = controller.record(menu, restaurantId, table);
        if (!QTest::qWaitFor([&] { return microphone->capturing(); }, 5000))
            return 1;
        QElapsedTimer clock;
        const auto connection = QObject::connect(&controller, &VoiceOrderController::stateChanged, [&] {
            if (controller.state().phase() == VoiceOrderState::Phase::interpreting)
                toPreview.append(double(clock.nsecsElapsed()) / 1e6);
        });
        clock.start();
        microphone->hear(kSpoken, true);
        QCoro::waitFor(std::move(recording));
        toResult.append(double(clock.nsecsElapsed()) / 1e6);
        QObject::disconnect(connection);
        if (controller.state().phase() != VoiceOrderState::Phase::result) {
            std::fprintf(stderr, "round %d ended without a result\n", round);
            return 1;
        }
    }

    QList<double> roundTrips;
    const RestQuery probe = RestQuery(u"tables"_s, u"id"_s).eq(u"id"_s, table);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(waiter.select(probe));
        roundTrips.append(double(clock.nsecsElapsed()) / 1e6);
    }

    const double rtt = percentile(roundTrips, 0.5);
    std::printf("HTTP round trip of a one-row read: p50 %.3f ms\n", rtt);
    std::printf("final transcript -> local preview (%d rounds, %lld dishes): p50 %.3f ms, p95 %.3f ms: %.3fx\n",
        kRounds, static_cast<long long>(menu.size()), percentile(toPreview, 0.5), percentile(toPreview, 0.95),
        percentile(toPreview, 0.5) / rtt);
    std::printf("final transcript -> backend's result: p50 %.3f ms, p95 %.3f ms: %.2fx\n", percentile(toResult, 0.5),
        percentile(toResult, 0.95), percentile(toResult, 0.5) / rtt);
    return 0;
}

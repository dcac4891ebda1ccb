#include "features/printing/application/printing_providers.h"

#include "core/supabase/supabase_providers.h"
#include "data/sync/sync_providers.h"
#include "features/orders/application/orders_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<PrintStationRepository>> printStationRepositoryProvider(
    [](Ref ref) { return std::make_shared<PrintStationRepository>(*ref.watch(supabaseClientProvider)); });

const Provider<std::shared_ptr<NetworkPrinter>> networkPrinterProvider(
    [](Ref) { return std::make_shared<NetworkPrinter>(); });

const Provider<std::shared_ptr<PrintedOrders>> printedOrdersProvider(
    [](Ref ref) { return std::make_shared<PrintedOrders>(ref.watch(appDatabaseProvider)); });

const FamilyProvider<std::shared_ptr<PrintStation>> printStationProvider([](Ref ref, QString restaurantId) {
    return std::make_shared<PrintStation>(restaurantId,
        PrintStation::Services{
            .stations = ref.watch(printStationRepositoryProvider),
            .printed = ref.watch(printedOrdersProvider),
            .printer = ref.watch(networkPrinterProvider),
            .orders = ref.watch(ordersRepositoryProvider),
        });
});

} // namespace orvenna

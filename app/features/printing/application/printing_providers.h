#pragma once

#include "core/state/provider_container.h"
#include "features/printing/application/print_station.h"
#include "features/printing/data/network_printer.h"
#include "features/printing/data/print_station_repository.h"
#include "features/printing/data/printed_orders.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<PrintStationRepository>> printStationRepositoryProvider;
extern const Provider<std::shared_ptr<NetworkPrinter>> networkPrinterProvider;
extern const Provider<std::shared_ptr<PrintedOrders>> printedOrdersProvider;
// Per restaurant: its kitchen tickets on this machine, while a screen or the session's
// PrintStationFollower holds it.
extern const FamilyProvider<std::shared_ptr<PrintStation>> printStationProvider;

} // namespace orvenna

#pragma once

#include "core/state/provider_container.h"
#include "features/statistics/data/statistics_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<StatisticsRepository>> statisticsRepositoryProvider;

} // namespace orvenna

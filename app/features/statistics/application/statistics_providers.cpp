#include "features/statistics/application/statistics_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<StatisticsRepository>> statisticsRepositoryProvider(
    [](Ref ref) { return std::make_shared<StatisticsRepository>(*ref.watch(supabaseClientProvider)); });

} // namespace orvenna

#include "shell/app_env.h"

namespace orvenna {

AppEnv AppEnv::fromBuild()
{
    return {QStringLiteral(ORVENNA_SUPABASE_URL).trimmed(), QStringLiteral(ORVENNA_SUPABASE_ANON_KEY).trimmed()};
}

} // namespace orvenna

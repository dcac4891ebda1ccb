#pragma once

#include <QString>

namespace orvenna {

// The backend the program was built for: its base URL and publishable key, fixed at
// build time (CMake cache variables SUPABASE_URL and SUPABASE_ANON_KEY).
struct AppEnv {
    QString supabaseUrl;
    QString supabaseAnonKey;

    static AppEnv fromBuild();
    bool isConfigured() const { return !supabaseUrl.trimmed().isEmpty() && !supabaseAnonKey.trimmed().isEmpty(); }
};

} // namespace orvenna

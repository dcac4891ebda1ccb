#pragma once

#include <QString>

namespace orvenna {

// The backend the program was built for: its base URL and publishable key, fixed at
// build time (CMake cache variables SUPABASE_URL and SUPABASE_ANON_KEY). The server
// given on the command line or stored by «Collega il server» comes before it; blank
// values (spaces only) name no server.
struct AppEnv {
    QString supabaseUrl;
    QString supabaseAnonKey;

    static AppEnv fromBuild();
};

} // namespace orvenna

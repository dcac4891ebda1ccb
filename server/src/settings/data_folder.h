#pragma once

#include "settings/server_settings.h"

#include <QString>

namespace orvenna::server {

// Makes the settings' data folder ready for the server: creates it (owner-only),
// starts libsodium, and reads the JWT secret and the publishable key kept there,
// creating each on first start. Fills settings.jwtSecret and, unless it was given,
// settings.publishableKey. Returns why it could not; empty when ready.
QString prepareDataFolder(ServerSettings &settings);

} // namespace orvenna::server

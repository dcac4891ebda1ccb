#pragma once

#include "core/errors/app_exception.h"

namespace orvenna {

// Whether a failure may pass by itself (no connection, a server that fails, is busy or
// limits the rate), so that the same request is worth sending again unchanged; any
// other refusal would be repeated by the server however often it is asked.
bool isTransientFailure(const AppException &error);

} // namespace orvenna

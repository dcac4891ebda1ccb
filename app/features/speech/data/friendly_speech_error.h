#pragma once

#include <QString>

namespace orvenna {

// The Italian message for a recogniser's error code.
QString friendlySpeechError(const QString &code);

} // namespace orvenna

#pragma once

namespace orvenna {

// Registers the types of every QML module of the program; the build writes it from the
// modules it makes, so a new module needs no line here.
void registerQmlModules();

} // namespace orvenna

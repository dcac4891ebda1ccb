#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// How far a page got with what it shows, the same for every page: QML compares
// `controller.state` with `PageState.Ready` and `PageStateView` draws the others.
namespace PageState {
Q_NAMESPACE
QML_ELEMENT

enum State {
    // Signed out, or signed in to no restaurant.
    NoSession,
    // The page is not open as things stand: the member's role or permissions, or what
    // it needs first (the voice order, a table chosen for the draft).
    NotAllowed,
    // Nothing read yet.
    Loading,
    // Reading failed with no rows to keep on screen; rows read before a failure stay.
    Error,
    // Read, and there is nothing to show.
    Empty,
    Ready,
};
Q_ENUM_NS(State)

} // namespace PageState

} // namespace orvenna

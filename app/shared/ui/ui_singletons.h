#pragma once

#include "core/router/router.h"
#include "shared/ui/app_context.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The running program's router, for the pages as Navigator.
struct NavigatorSingleton {
    Q_GADGET
    QML_FOREIGN(orvenna::Router)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON

public:
    static Router *create(QQmlEngine *, QJSEngine *) { return sharedWithQml(AppContext::current().router); }
};

// The router's pages, for the screens as Pages.Settings (Page is the control's name).
namespace PagesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(orvenna::Pages)
QML_NAMED_ELEMENT(Pages)
} // namespace PagesForeign

} // namespace orvenna

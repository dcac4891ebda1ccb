#pragma once

#include "core/router/router.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"

#include <QObject>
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

// The Italian formatting of amounts, times and waits, for the pages as Format.
class FormatSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString currency(double amount) { return formatCurrency(amount); }
    Q_INVOKABLE static QString time(const QDateTime &time) { return formatTime(time); }
    Q_INVOKABLE static QString dateTime(const QDateTime &time) { return formatDateTime(time); }
    Q_INVOKABLE static QString elapsed(qint64 milliseconds)
    {
        return formatElapsed(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace orvenna

#pragma once

#include "features/restaurant/presentation/department_shell_controller.h"

#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The dining room's four tabs (menu, new order, outgoing, tables), starting at the
// location's "tab"; the kitchen staff stay out.
class SalaShellController : public DepartmentShellController {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SalaShellController(QObject *parent = nullptr);
};

} // namespace orvenna

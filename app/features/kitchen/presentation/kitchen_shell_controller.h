#pragma once

#include "features/restaurant/presentation/department_shell_controller.h"

#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The kitchen's three tabs (board, menu, listening); the dining-room staff stay out.
class KitchenShellController : public DepartmentShellController {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit KitchenShellController(QObject *parent = nullptr);
};

} // namespace orvenna

#include "features/kitchen/presentation/kitchen_shell_controller.h"

namespace orvenna {

using namespace Qt::StringLiterals;

KitchenShellController::KitchenShellController(QObject *parent)
    : DepartmentShellController({u"Ordini"_s, u"Menu"_s, u"Ascolto cucina"_s}, entersKitchen, 0, parent)
{
}

} // namespace orvenna

#include "features/kitchen/presentation/kitchen_shell_controller.h"

#include "core/router/router.h"
#include "shared/ui/app_context.h"

namespace orvenna {

using namespace Qt::StringLiterals;

KitchenShellController::KitchenShellController(QObject *parent)
    : DepartmentShellController({u"Ordini"_s, u"Menu"_s, u"Ascolto cucina"_s}, entersKitchen,
        Router::tabOf(AppContext::current().router.location()), parent)
{
}

} // namespace orvenna

#include "features/sala/presentation/sala_shell_controller.h"

#include "core/router/router.h"
#include "shared/ui/app_context.h"

namespace orvenna {

using namespace Qt::StringLiterals;

SalaShellController::SalaShellController(QObject *parent)
    : DepartmentShellController({u"Menu"_s, u"Nuovo ordine"_s, u"Ordini in uscita"_s, u"Tavoli"_s}, entersDiningRoom,
        Router::tabOf(AppContext::current().router.location()), parent)
{
}

} // namespace orvenna

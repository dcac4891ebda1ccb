#include "core/errors/failure_kind.h"

#include <QSet>

namespace orvenna {

using namespace Qt::StringLiterals;

bool isTransientFailure(const AppException &error)
{
    // NETWORK: no reply; SERVER: a 5xx or a status without a code of its own;
    // INTERNAL_ERROR and DB_ERROR: the server's own failures; RATE_LIMITED: 429.
    static const QSet<QString> transient{
        u"NETWORK"_s, u"SERVER"_s, u"INTERNAL_ERROR"_s, u"DB_ERROR"_s, u"RATE_LIMITED"_s};
    return transient.contains(error.code());
}

} // namespace orvenna

#include "functions/functions.h"
#include "functions/function_service.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

QHash<QString, FunctionService::Function> allFunctions()
{
    using F = FunctionService::Function;
    return {
        {u"register-restaurant"_s,
            F{.handler = registerRestaurant, .needsUser = false, .rateLimited = true, .prepare = prepareRegistration}},
        {u"join-restaurant"_s,
            F{.handler = joinRestaurant, .needsUser = false, .rateLimited = true, .prepare = prepareJoining}},
        {u"create-restaurant"_s, F{createRestaurant}},
        {u"create-invitation"_s, F{createInvitation}},
        {u"revoke-member"_s, F{revokeMember}},
        {u"delete-account"_s, F{deleteAccount}},
        {u"create-order"_s, F{.handler = createOrder, .grouped = true}},
        {u"cancel-order"_s, F{cancelOrder}},
        {u"mark-outgoing"_s, F{markOutgoing}},
        {u"recall-order"_s, F{recallOrder}},
        {u"fire-course"_s, F{fireCourseOfOrder}},
        {u"acknowledge-outgoing"_s, F{acknowledgeOutgoing}},
        {u"mark-delivered"_s, F{markDelivered}},
        {u"process-kitchen-command"_s, F{processKitchenCommand}},
        {u"transcription-limits"_s, F{transcriptionLimits}},
        {u"restaurant-statistics"_s, F{restaurantStatistics}},
        // These two wait for an outside service; each writes at most one row.
        {u"parse-voice-order"_s, F{.waiting = parseVoiceOrder}},
        {u"transcribe-audio"_s, F{.waiting = transcribeAudio}},
    };
}

} // namespace orvenna::server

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
        {u"create-order"_s, F{.handler = createOrder, .thread = F::Thread::writer, .grouped = true}},
        {u"cancel-order"_s, F{.handler = cancelOrder, .thread = F::Thread::writer}},
        {u"mark-outgoing"_s, F{.handler = markOutgoing, .thread = F::Thread::writer}},
        {u"recall-order"_s, F{.handler = recallOrder, .thread = F::Thread::writer}},
        {u"fire-course"_s, F{.handler = fireCourseOfOrder, .thread = F::Thread::writer}},
        {u"acknowledge-outgoing"_s, F{.handler = acknowledgeOutgoing, .thread = F::Thread::writer}},
        {u"mark-delivered"_s, F{.handler = markDelivered, .thread = F::Thread::writer}},
        {u"process-kitchen-command"_s, F{.handler = processKitchenCommand, .thread = F::Thread::writer}},
        {u"transcription-limits"_s, F{.handler = transcriptionLimits, .thread = F::Thread::reader}},
        {u"restaurant-statistics"_s, F{.handler = restaurantStatistics, .thread = F::Thread::reader}},
        // These two wait for an outside service; each writes at most one row.
        {u"parse-voice-order"_s, F{.waiting = parseVoiceOrder}},
        {u"transcribe-audio"_s, F{.waiting = transcribeAudio}},
    };
}

} // namespace orvenna::server

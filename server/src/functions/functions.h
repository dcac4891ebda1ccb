#pragma once

#include "functions/function_call.h"

#include <QCoro/QCoroTask>

namespace orvenna::server {

// One handler per server function; each runs inside the call's transaction, but for
// the two at the end.
FunctionReply registerRestaurant(FunctionCall &call);
FunctionReply createRestaurant(FunctionCall &call);
FunctionReply joinRestaurant(FunctionCall &call);
FunctionReply createInvitation(FunctionCall &call);
FunctionReply revokeMember(FunctionCall &call);
FunctionReply deleteAccount(FunctionCall &call);
FunctionReply createOrder(FunctionCall &call);
FunctionReply cancelOrder(FunctionCall &call);
FunctionReply markOutgoing(FunctionCall &call);
FunctionReply acknowledgeOutgoing(FunctionCall &call);
FunctionReply markDelivered(FunctionCall &call);
FunctionReply recallOrder(FunctionCall &call);
FunctionReply fireCourseOfOrder(FunctionCall &call);
FunctionReply processKitchenCommand(FunctionCall &call);
FunctionReply transcriptionLimits(FunctionCall &call);
FunctionReply restaurantStatistics(FunctionCall &call);
// The password work of the two that may create or open an account without a session.
QCoro::Task<> prepareRegistration(FunctionCall &call);
QCoro::Task<> prepareJoining(FunctionCall &call);
// These two wait for an outside service and run in no transaction.
QCoro::Task<FunctionReply> parseVoiceOrder(FunctionCall &call);
QCoro::Task<FunctionReply> transcribeAudio(FunctionCall &call);

} // namespace orvenna::server

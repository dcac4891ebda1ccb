#pragma once

#include "functions/function_call.h"

namespace orvenna::server {

// One handler per server function; each runs inside the call's transaction.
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
FunctionReply processKitchenCommand(FunctionCall &call);
FunctionReply parseVoiceOrder(FunctionCall &call);
FunctionReply transcribeAudio(FunctionCall &call);

} // namespace orvenna::server

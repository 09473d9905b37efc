// The "/synccenter/" methods the engine stand-in answers on its pipe. Each one is given the
// request's parameters and pushes its out values; the scenario's "pipe.replies" entry of the
// method (by its name after "/synccenter/") may set its "hr" and list "appCalls" to queue after
// it succeeded. An unknown method answers E_NOTIMPL.
//
// Methods so far: "userhaslogined" (reply: int32 logged-in flag), "openmain" (nothing),
// "DoCmdLineOption" (request: int32 1, the switch; the switch goes to the application object's
// DoCmdLineOption on the engine's worker thread).
#pragma once

#include <rpc/paramstream.h>

#include <json/json.h>

#include <string>

namespace velta {

class CZornaEngine;

HRESULT AnswerPipeMethod(CZornaEngine& engine, const std::wstring& strMethodPath, CParamStream& request,
                         CParamStream& reply, Json::Value& args);

}  // namespace velta

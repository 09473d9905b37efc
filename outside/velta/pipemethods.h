// The "/synccenter/" methods the engine stand-in answers on its pipe. Each one is given the
// request's parameters and pushes its out values; the scenario's "pipe.replies" entry of the
// method (by its name after "/synccenter/") may set its "hr" and list "appCalls" to queue after
// it succeeded. An unknown method answers E_NOTIMPL.
//
// Methods: "userhaslogined" (reply: int32 logged-in flag), "openmain" (nothing),
// "DoCmdLineOption" (request: int32 1, the switch; the switch goes to the application object's
// DoCmdLineOption on the engine's worker thread), and the thirteen methods of the Explorer
// extension, answered from the "pipe" section (see README.md): "queryfilestate",
// "isfilterpath", "queryinfoforsharefile", "getuserspaceinfo", and nine that only ask for
// something ("snapshotsync", "prioritytask", "showhistorydlg", "sharefilesetting", "exitshare",
// "puboutlink", "popupdisk", "synchelper", "finddelfile"), whose values are logged.
#pragma once

#include <rpc/paramstream.h>

#include <json/json.h>

#include <string>

namespace velta {

class CZornaEngine;

HRESULT AnswerPipeMethod(CZornaEngine& engine, const std::wstring& strMethodPath, CParamStream& request,
                         CParamStream& reply, Json::Value& args);

}  // namespace velta

// The calls the stand-in engine makes on the program's application object, described as JSON:
//   {"call": "ShowBalloon", "args": [1, "title", "message", "", 3000, false]}
// Arguments follow the operation's parameters in order: texts as strings (null for a null text),
// ints and BOOLs as numbers or true/false, and for the record parameters an object:
// - ShowBalloon's sixth argument: true = wait for the balloon's answer (an int is passed and its
//   value logged), false = no wait; its seventh parameter is always NULL;
// - ShowWebDialog (url, request) and ShowLoginWizard (request): the request as
//   {"kind": 2, "userName": "", "userId": "", "loginType": "", "extra1": "", "extra2": ""};
//   a result with bSucceeded set logs the account in;
// - AddRecentRecord: {"name", "path", "action", "time", "size", "upload", "new", "deleteState",
//   "syncState", "batchCount"};
// - SetExplorerInfo: {"folder", "item", "isFolder"}.
#pragma once

#include "zornahelper/ishellapp.h"

#include <json/json.h>

namespace velta {

// Makes one call and writes it to the call log: kind "app", "pos" the operation's number (1 to
// 43), the arguments, "hr" and the outputs. An unknown name or a call without an application
// object is logged as an error and gives E_INVALIDARG or E_FAIL.
HRESULT RunAppCall(IShellApp* pShellApp, const Json::Value& call);

}  // namespace velta

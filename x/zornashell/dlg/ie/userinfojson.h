// What a page of the service learns of the logged-in user through "getuserinfo": one compact JSON
// object with the members, in this order, "user", "token", "key", "userId", "clientName" (always
// "velta"), "clientVersion" and "webToken". Fields the engine cannot give are empty texts.
#pragma once

#include <atlstr.h>

class CZornahelper;

CString MakeUserInfoJson(CZornahelper& gateway);

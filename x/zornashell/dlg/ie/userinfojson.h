// What a page of the service learns of the logged-in user through "getuserinfo": the record
// "user", "token", "key", "userId", "clientName" (always "velta"), "clientVersion" and "webToken"
// as the record tree's compact JSON (members in name order, a line feed at the end). Fields the
// engine cannot give are empty texts.
#pragma once

#include <atlstr.h>

class CZornahelper;

CString MakeUserInfoJson(CZornahelper& gateway);

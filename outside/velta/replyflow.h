// Replies that change from call to call, and requests that run until the program gives them up:
// the parts of the scenario's answers that make a retry or a cancelled request testable.
#pragma once

#include "engine.h"
#include "zornahelper/ishelladapter.h"

#include <json/json.h>

#include <string>

namespace velta {

// A reply holding "sequence": [first, second, ...] answers its first call with the first element,
// the next call with the next one, and every call after the last with the last one; any other
// reply is returned as it is. Calls are counted per key (an operation's name, a web entry's
// index) from the engine's init on.
Json::Value NextInSequence(const Json::Value& reply, const std::string& strKey);
// Forgets the counts (a new init).
void ResetSequences();

// The callback of an operation asked once (no callback: S_OK; a failing answer: E_ABORT). With
// "untilCancelled": true in the reply, the request keeps running: the callback is asked every
// 10 ms until it answers a failure (E_ABORT), or for 30 s at most (then S_OK).
HRESULT AskCallbackForReply(const Json::Value& reply, AdapterCallback pfnCallback, LPVOID pContext);

// A reply holding "password" accepts only that password (a disk created with another one does not
// open); without it any password is accepted. The call log never shows either.
bool PasswordAccepted(const Json::Value& reply, LPCWSTR szGiven, const char* szMember = "password");

// The scenario's "tokens": {"<token>": {"userId", "userName", "key"}} name the account a token
// belongs to, as the service would confirm it: true, with that account's id, name and key in
// *pAccount, when its token is one of them.
bool AccountOfToken(const Json::Value& tokens, Account* pAccount);

// The scenario's "accounts": {"<user name>": {"userId", "token", "key", "email", "bindPath"}} name
// the account the service confirms for a user name at a login (members left out keep the values
// of *pAccount): true when the user name is one of them.
bool AccountOfUserName(const Json::Value& accounts, const std::wstring& strUserName, Account* pAccount);

}  // namespace velta

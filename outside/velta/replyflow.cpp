/*
 * Decides how a reply behaves over repeated or long calls, and which password or account it fits.
 * NextInSequence picks an element by a counter per key in g_calls, which g_lock guards and
 * ResetSequences clears. AskCallbackForReply polls the program's callback until it fails or the
 * limit runs out. The account lookups change *pAccount only on a match.
 */
#include "replyflow.h"

#include "calllog.h"
#include "scenariofile.h"

#include <map>
#include <mutex>

namespace velta {

namespace {

constexpr DWORD kCancelPollMs = 10;
constexpr DWORD kCancelPollLimitMs = 30000;

std::mutex g_lock;
std::map<std::string, Json::ArrayIndex> g_calls;

HRESULT AskOnce(AdapterCallback pfnCallback, LPVOID pContext)
{
    if (!pfnCallback)
        return S_OK;
    return SUCCEEDED(pfnCallback(pContext, 0, 0, 0, 0, 0)) ? S_OK : E_ABORT;
}

}  // namespace

Json::Value NextInSequence(const Json::Value& reply, const std::string& strKey)
{
    const Json::Value& sequence = outside::MemberOf(reply, "sequence");
    if (!sequence.isArray() || sequence.empty())
        return reply;
    Json::ArrayIndex nCall = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // A new key starts at 0, and the counter runs on past the end: with two elements, three
        // calls read 0, 1, 1.
        nCall = g_calls[strKey]++;
    }
    return sequence[nCall < sequence.size() ? nCall : sequence.size() - 1];
}

void ResetSequences()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
}

HRESULT AskCallbackForReply(const Json::Value& reply, AdapterCallback pfnCallback, LPVOID pContext)
{
    if (!pfnCallback || !outside::BoolOf(reply, "untilCancelled", false))
        return AskOnce(pfnCallback, pContext);
    // Counts the sleeps alone, 3000 rounds of 10 ms; time spent inside the callback comes on top.
    for (DWORD dwWaited = 0; dwWaited < kCancelPollLimitMs; dwWaited += kCancelPollMs) {
        if (FAILED(AskOnce(pfnCallback, pContext)))
            return E_ABORT;
        ::Sleep(kCancelPollMs);
    }
    return S_OK;
}

bool PasswordAccepted(const Json::Value& reply, LPCWSTR szGiven, const char* szMember)
{
    const Json::Value& expected = outside::MemberOf(reply, szMember);
    if (expected.isNull())
        return true;
    // Once a password is named, a null szGiven is refused as well.
    return szGiven && outside::TextOf(reply, szMember) == szGiven;
}

bool AccountOfToken(const Json::Value& tokens, Account* pAccount)
{
    const Json::Value& entry = outside::MemberOf(tokens, outside::Utf8(pAccount->token).c_str());
    if (!entry.isObject())
        return false;
    pAccount->userId = outside::TextOf(entry, "userId");
    pAccount->userName = outside::TextOf(entry, "userName");
    pAccount->key = outside::TextOf(entry, "key");
    return true;
}

bool AccountOfUserName(const Json::Value& accounts, const std::wstring& strUserName, Account* pAccount)
{
    const Json::Value& entry = outside::MemberOf(accounts, outside::Utf8(strUserName).c_str());
    if (!entry.isObject())
        return false;
    pAccount->userName = strUserName;
    // The account's present value is the default, so an entry may leave id, token or key out.
    // bindPath has no such fallback, and the disk image path is dropped.
    pAccount->userId = outside::TextOf(entry, "userId", pAccount->userId.c_str());
    pAccount->token = outside::TextOf(entry, "token", pAccount->token.c_str());
    pAccount->key = outside::TextOf(entry, "key", pAccount->key.c_str());
    pAccount->email = outside::TextOf(entry, "email", strUserName.c_str());
    pAccount->bindPath = outside::TextOf(entry, "bindPath");
    pAccount->diskImagePath.clear();
    return true;
}

}  // namespace velta

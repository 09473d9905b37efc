// The user information handed to the service's pages (userinfojson.h).
#include "dlg/ie/userinfojson.h"

#include "mainwndhlp.h"
#include "zornahelper/zornahelper.h"

#include <json/writer.h>

#include <string>
#include <utility>

namespace {

std::string Utf8(const CString& strText)
{
    const int cb = ::WideCharToMultiByte(CP_UTF8, 0, strText, strText.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(cb > 0 ? cb : 0), '\0');
    if (cb > 0) ::WideCharToMultiByte(CP_UTF8, 0, strText, strText.GetLength(), &out[0], cb, nullptr, nullptr);
    return out;
}

CString FromUtf8(const std::string& text)
{
    const int cch = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    CString strOut;
    if (cch > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), strOut.GetBuffer(cch), cch);
        strOut.ReleaseBuffer(cch);
    }
    return strOut;
}

}  // namespace

CString MakeUserInfoJson(CZornahelper& gateway)
{
    CComBSTR bstrUser, bstrToken, bstrUserId, bstrKey;
    gateway.GetUserInfo(&bstrUser, &bstrToken, &bstrUserId, &bstrKey);  // a failure leaves them empty
    const std::pair<const char*, CString> members[] = {
        {"user", CString(bstrUser)},         {"token", CString(bstrToken)},
        {"key", CString(bstrKey)},           {"userId", CString(bstrUserId)},
        {"clientName", CString(L"velta")},   {"clientVersion", GetClientVersion()},
        {"webToken", gateway.GetToken()},
    };
    // Written member by member: the pages read the members in this order.
    std::string json = "{";
    for (const auto& member : members) {
        if (json.size() > 1) json += ",";
        json += Json::valueToQuotedString(member.first) + ":" + Json::valueToQuotedString(Utf8(member.second).c_str());
    }
    json += "}";
    return FromUtf8(json);
}

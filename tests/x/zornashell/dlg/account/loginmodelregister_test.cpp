// The login model's registration request: its address and body as the engine receives them, the
// repetition after network failures with its report, the service's answers, and the confirmation
// mail, against the engine stand-in and its call log.
#include "loginmodeltest.h"

#include "zorna/config.h"

#include <atlbase.h>

using namespace logintest;

namespace {

const char kRegisterUrl[] = "https://www.tessaly.example/register/clientaction/";
// The "userid" value stays empty, and the address is already encoded once. A second encoding would
// turn "%2B" into "%252B" and the comparison would fail.
const char kMailUrl[] =
    "https://www.tessaly.example/api.php?ac=email&op=sendregemail&email=user%2Btag%40example.com&userid=";

class RegisterTest : public LoginModelTest {
protected:
    // The web requests as (URL, body) pairs, "-" for no body.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        // A null second argument means the call carried no body and becomes "-". An empty body
        // would stay an empty string, so the two cases remain distinguishable in the expected
        // lists.
        for (const Json::Value& call : CallsNamed("HttpRequest"))
            requests.push_back(call["args"][0].asString() + " " +
                               (call["args"][1].isNull() ? std::string("-") : call["args"][1].asString()));
        return requests;
    }
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> reports;
        for (const Json::Value& call : CallsNamed("ReportInfo"))
            reports.push_back(call["args"][0].asString() + " " + call["args"][1].asString());
        return reports;
    }
};

// The report of two attempts as the engine receives it.
std::string Report(const char* reason, const char* status)
{
    // The count is fixed at 2 because a report follows a second attempt. The reason is the latest
    // failure of the pair and the status is how the pair ended: 80044002 followed by an answer
    // gives reason 80044002 with status 0, while 80044001 followed by 80044003 gives 80044003 for
    // both.
    return std::string("register <?xml version=\"1.0\" encoding=\"utf-8\" ?><info><trycount>2</trycount><reason>") +
           reason + "</reason><status>" + status + "</status></info>";
}

// The fixture's override of HKEY_LOCAL_MACHINE takes this write, so it has to be in place before
// the call. A failed ASSERT leaves only this helper; the calling test carries on without the
// channel.
void SetChannel(LPCWSTR szChannel)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, L"Software\\Velta"));
    ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"jpchannel", szChannel));
}

// The body carries every value percent-encoded as UTF-8; the request goes over https whatever the
// settings say, and the confirmation mail follows an "ok".
TEST_F(RegisterTest, RequestAndConfirmationMailAsTheServiceReceivesThem)
{
    Start(R"("web": [{"url": "/register/clientaction/", "reply": "{\"msg\": \"ok\"}"},
                    {"url": "op=sendregemail", "reply": "{\"msg\": \"ok\"}"}])");
    SetChannel(L"7&x");
    testsupport::TempFolder config;
    // The root moves first, so that the ini path asked for on the next line belongs to the
    // temporary folder and the 0 for UseHttps is written there.
    CConfig::Instance().SetRootPath(config.Path().c_str());
    ASSERT_TRUE(WritePrivateProfileStringW(L"VeltaShell", L"UseHttps", L"0", CConfig::Instance().GetIniPath()));
    CRegisterResult result;
    // The password holds the characters that would break a form body: "&" has to arrive as %26,
    // the space as %20, the o with umlaut as its two UTF-8 bytes %C3%B6, and "=?#" as %3D%3F%23.
    // The channel "7&x" becomes 7%26x in the same way.
    EXPECT_EQ(S_OK, Model().RegisterOnThread(L"user+tag@example.com", L"p&ss w\u00f6rd=?#", &result));
    EXPECT_TRUE(result.IsOk());
    EXPECT_FALSE(result.bParseFailed);
    EXPECT_EQ("ok", U(result.msg));
    EXPECT_EQ((std::vector<std::string>{
                  std::string(kRegisterUrl) +
                      " regemail=user%2Btag%40example.com&password=p%26ss%20w%C3%B6rd%3D%3F%23&channel=7%26x",
                  std::string(kMailUrl) + " -"}),
              Requests());
    const std::vector<Json::Value> calls = CallsNamed("HttpRequest");
    ASSERT_EQ(2u, calls.size());
    // Both calls have to agree on these arguments, including the mail request, which is posted
    // although it has no body.
    for (const Json::Value& call : calls) {
        EXPECT_EQ(10, call["args"][3].asInt());
        EXPECT_EQ(1, call["args"][6].asInt()) << "posted";
    }
    EXPECT_TRUE(Reports().empty()) << "one attempt is not reported";
    for (const std::string& line : Lines())
        EXPECT_EQ(std::string::npos, line.find("ASSERT")) << line;
}

TEST_F(RegisterTest, AnswersRepetitionsAndTheirReport)
{
    // This test writes no channel to the registry, so the body falls back to channel=0.
    const std::string kRegister = std::string(kRegisterUrl) + " regemail=a%40b.jp&password=secret1&channel=0";
    const std::string kMail = "https://www.tessaly.example/api.php?ac=email&op=sendregemail&email=a%40b.jp&userid= -";
    const struct {
        const char* name;
        const char* web;  // the scenario's entry for the registration
        bool online;
        HRESULT expected;
        // The code is 0 for "ok", 1 for an address already registered and 2 for a wrong check
        // code. It is 3 for an unreadable reply and also when no reply came at all, so callers
        // need the HRESULT and bParseFailed to tell those two apart.
        int code;
        bool parseFailed;
        const char* msg;
        std::vector<std::string> requests;
        std::vector<std::string> reports;
    } cases[] = {
        {"a network failure, then the account",
         R"({"url": "/register/", "sequence": [{"hr": "0x80044002"}, {"reply": "{\"msg\":\"ok\"}"}]})", true, S_OK,
         0, false, "ok", {kRegister, kRegister, kMail}, {Report("80044002", "0")}},
        {"already registered, in other capitals: no mail",
         R"({"url": "/register/", "reply": "{\"msg\":\"AlreadyReg\"}"})", true, S_OK, 1, false, "AlreadyReg",
         {kRegister}, {}},
        {"a wrong check code", R"({"url": "/register/", "reply": "{\"msg\":\"checkcodeerror\"}"})", true, S_OK, 2,
         false, "checkcodeerror", {kRegister}, {}},
        {"a reply that is not JSON: S_OK, the whole reply kept",
         R"({"url": "/register/", "reply": "<html>busy</html>"})", true, S_OK, 3, true, "<html>busy</html>",
         {kRegister}, {}},
        {"network failures throughout, online: two attempts, the retry mode, two more",
         R"({"url": "/register/",
             "sequence": [{"hr": "0x80044001"}, {"hr": "0x80044003"}, {"hr": "0x80044004"}, {"hr": "0x80044005"}]})",
         true, static_cast<HRESULT>(0x80044005), 3, false, "", {kRegister, kRegister, kRegister, kRegister},
         {Report("80044003", "80044003"), Report("80044005", "80044005")}},
        {"network failures offline: no connection after the first two attempts",
         R"({"url": "/register/", "hr": "0x80044002"})", false, kLoginNoConnection, 3, false, "",
         {kRegister, kRegister}, {Report("80044002", "80044002")}},
    };
    // Start gives each case a new session and with it an empty call log; otherwise the requests
    // and reports of earlier cases would be counted again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mail's answer "{}" has no message, yet the first case still expects "ok" and code 0:
        // the registration's result does not depend on how the mail request was answered.
        Start(std::string(R"("web": [)") + c.web + R"(, {"url": "op=sendregemail", "reply": "{}"}])");
        // The switch is global and survives Start, so each case sets it. With the connection gone
        // the model stops after two requests and one report; online it goes on to four requests
        // and two reports.
        g_bOnline = c.online;
        CRegisterResult result;
        EXPECT_EQ(c.expected, Model().RegisterOnThread(L"a@b.jp", L"secret1", &result));
        EXPECT_FALSE(Model().IsBusy());
        EXPECT_EQ(c.code, result.nCode);
        EXPECT_EQ(c.parseFailed, result.bParseFailed);
        EXPECT_EQ(c.msg, U(result.msg));
        EXPECT_EQ(c.requests, Requests());
        EXPECT_EQ(c.reports, Reports());
    }
}

}  // namespace

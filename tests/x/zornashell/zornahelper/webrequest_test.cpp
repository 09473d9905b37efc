// Web requests through the stand-in engine: what the engine receives for each request form (URL,
// body, time-out, callback, context, flag), and how the check-in and mission replies come back.
#include "enginesession.h"
#include "loglines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns gateway strings into UTF-8 for comparison with plain literals. The BSTR overload reads a
// null string as empty, so a test that must tell null from empty has to look at the pointer
// itself.
std::string U(const CString& text) { return logtest::Utf8(text); }
std::string U(BSTR text) { return logtest::Utf8(text ? text : L""); }

// An arbitrary marker that the two callbacks below do not read. The recorded call shows the
// context as a number, hence the same value again as JSON in kContextArg.
LPVOID const kContext = reinterpret_cast<LPVOID>(static_cast<INT_PTR>(0x5678));
const Json::Value kContextArg = 0x5678;
// A default Json::Value is null, which differs from an empty string: it stands for "no body
// given", while "" is a body of length zero.
const Json::Value kNull;

HRESULT CALLBACK GoOn(LPVOID, double, double, LONGLONG, LONGLONG, LONGLONG) { return S_OK; }
// Any failure from the callback ends the request, but the caller sees E_ABORT, not this E_FAIL.
HRESULT CALLBACK PageClosed(LPVOID, double, double, LONGLONG, LONGLONG, LONGLONG) { return E_FAIL; }

const char kPointsUrl[] = "https://points.tessaly.example/tpoints/submit/sign/";
const char kMissionUrl[] = "https://www.tessaly.example/taskr/queryTaskDetail/";
// The token and the user id are those of the account in Scenario, so the two must be changed
// together.
const char kCheckInBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna><token>tok-1</token><userId>10001</userId></zOrna>";

// A logged-in account and the web replies: [{"url", "hr", "reply"}].
std::string Scenario(const std::string& web, bool bLoggedIn = true)
{
    // The web argument is pasted in as it is and must already be JSON text, such as an array from
    // Reply.
    return std::string(R"({"account": {"userName": "demo@example.com", "userId": "10001", "token": "tok-1",
                                       "loggedIn": )") +
           (bLoggedIn ? "true" : "false") + R"(}, "web": )" + web + "}";
}

std::string Reply(const std::string& urlPart, const std::string& reply)
{
    // Built through Json::Value so that the quotes inside a reply, itself often JSON, are escaped
    // when it becomes a string in the scenario.
    Json::Value entry;
    entry["url"] = urlPart;
    entry["reply"] = reply;
    Json::Value web(Json::arrayValue);
    web.append(entry);
    return Json::FastWriter().write(web);
}

// The web requests the engine received (positions 38 and 88), in order.
std::vector<Json::Value> WebCalls(const EngineSession& session)
{
    std::vector<Json::Value> calls;
    for (const Json::Value& call : session.Calls("adapter")) {
        // HttpRequest and HttpRequestByParams arrive at position 38, HttpRequestEx at 88. Other
        // adapter calls are left out, so the counts in the tests mean web requests alone.
        if (call["pos"].asInt() == 38 || call["pos"].asInt() == 88)
            calls.push_back(call);
    }
    return calls;
}

class WebRequestTest : public ::testing::Test {
protected:
    // Has to run before Gateway() or Lines(), which use the session without testing it. A test may
    // call it again to begin with an empty call record and log.
    void Start(const std::string& scenario)
    {
        // The old session first: it takes its scenario and its log capture with it.
        m_session.reset();
        m_session.reset(new EngineSession(scenario));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    CZornahelper& Gateway() { return m_session->Gateway(); }
    // Reads from the start of the session's log without trace lines, which CheckIn and
    // QueryMission write around their checks.
    std::vector<std::string> Lines() { return LogLines(m_session->Log(), 0, TraceLines::DropAll); }

    std::unique_ptr<EngineSession> m_session;
};

// Each form of request as the engine receives it: (URL, body, reply pointer, time-out, callback,
// context, flag).
TEST_F(WebRequestTest, RequestFormsReachTheEngineAsDocumented)
{
    Start(Scenario(R"([{"url": "example.test", "reply": "pong"}])"));
    struct Case {
        const char* name;
        std::function<HRESULT(CZornahelper&, BSTR*)> call;
        int pos;
        Json::Value args;
        std::vector<std::string> lines;
    };
    // The recorded call holds true or false for the reply pointer and the callback, telling only
    // whether one was passed.
    const Json::Value t = true, f = false;
    const std::string kEmptyAssert = "E *ASSERT*: !IsStrEmpty(szURL) && !IsStrEmpty(szPost)";
    const std::vector<Case> cases = {
        {"POST: the body is posted, the flag sent is TRUE whatever the caller gave",
         [](CZornahelper& g, BSTR* p) { return g.HttpRequest(L"https://example.test/a", L"x=1", L"1", p, 10, FALSE); },
         38, Args({"https://example.test/a", "x=1", t, 10, f, 0, 1}), {}},
        {"GET: the body follows the URL directly, the caller's flag is passed on",
         [](CZornahelper& g, BSTR* p) { return g.HttpRequest(L"https://example.test/a", L"?x=1", L"0", p, 10, FALSE); },
         38, Args({"https://example.test/a?x=1", kNull, t, 10, f, 0, 0}), {}},
        {"GET with an empty body: the assertion is logged, the URL goes alone",
         [](CZornahelper& g, BSTR* p) { return g.HttpRequest(L"https://example.test/a", L"", L"0", p, 10, TRUE); },
         38, Args({"https://example.test/a", kNull, t, 10, f, 0, 1}), {kEmptyAssert}},
        {"POST with an empty body still goes out, after the assertion",
         [](CZornahelper& g, BSTR* p) { return g.HttpRequest(L"https://example.test/b?q=1", L"", L"1", p, 10, TRUE); },
         38, Args({"https://example.test/b?q=1", "", t, 10, f, 0, 1}), {kEmptyAssert}},
        {"by parameters: the third is posted to the first, with callback and context",
         [](CZornahelper& g, BSTR* p) {
             // The second element, "2", appears nowhere in the expected arguments.
             return g.HttpRequestByParams({L"https://example.test/p", L"2", L"<a/>"}, p, 15, GoOn, kContext);
         },
         38, Args({"https://example.test/p", "<a/>", t, 15, t, kContextArg, 1}), {}},
        {"by parameters with an empty body: the engine gets no body",
         [](CZornahelper& g, BSTR* p) {
             // An empty third element reaches the engine as null and logs no assertion, whereas
             // HttpRequest with "1" sends "" after one.
             return g.HttpRequestByParams({L"https://example.test/p", L"2", L""}, p, 30, nullptr, nullptr);
         },
         38, Args({"https://example.test/p", kNull, t, 30, f, 0, 1}), {}},
        {"Ex: the seven arguments unchanged",
         [](CZornahelper& g, BSTR* p) {
             return g.HttpRequestEx(L"https://example.test/e", L"email=a", p, 60, GoOn, kContext, FALSE);
         },
         88, Args({"https://example.test/e", "email=a", t, 60, t, kContextArg, 0}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One session serves all the cases, so lines and calls are counted from where this case
        // begins.
        size_t firstLine = m_session->Log().Lines().size();
        size_t firstCall = WebCalls(*m_session).size();
        CComBSTR bstrReply;
        EXPECT_EQ(S_OK, c.call(Gateway(), &bstrReply));
        EXPECT_EQ("pong", U(bstrReply));
        std::vector<Json::Value> calls = WebCalls(*m_session);
        // Fatal, because calls.back() below needs at least one element.
        ASSERT_EQ(firstCall + 1, calls.size());
        EXPECT_EQ(c.pos, calls.back()["pos"].asInt());
        EXPECT_EQ(c.args, calls.back()["args"]) << calls.back().toStyledString();
        EXPECT_EQ(c.lines, LogLines(m_session->Log(), firstLine, TraceLines::DropAll));
    }
}

TEST_F(WebRequestTest, FailedRequestsAreLoggedAndReturned)
{
    Start(Scenario(R"([{"url": "example.test", "hr": "0x80044003"}])"));
    CComBSTR bstrReply;
    const std::string kLine = "W ERROR_CHECK_COM hr = 80044003: hr";
    EXPECT_EQ(static_cast<HRESULT>(0x80044003), Gateway().HttpRequest(L"https://example.test/a", L"x", L"1", &bstrReply, 10, TRUE));
    EXPECT_EQ(static_cast<HRESULT>(0x80044003),
              Gateway().HttpRequestByParams({L"https://example.test/a", L"2", L"x"}, &bstrReply, 10, nullptr, nullptr));
    EXPECT_EQ(static_cast<HRESULT>(0x80044003),
              Gateway().HttpRequestEx(L"https://example.test/a", L"x", &bstrReply, 10, nullptr, nullptr, TRUE));
    EXPECT_EQ(std::vector<std::string>({kLine, kLine, kLine}), Lines());
    // Checked on the raw pointer, since U would show a null reply as empty.
    EXPECT_EQ(nullptr, bstrReply.m_str);

    // A list without its three elements is refused before the engine is asked.
    EXPECT_EQ(E_INVALIDARG, Gateway().HttpRequestByParams({L"https://example.test/a", L"2"}, &bstrReply, 10,
                                                           nullptr, nullptr));
    // Still the three failed requests from above; the refused list added none.
    EXPECT_EQ(3u, WebCalls(*m_session).size());
}

// The check-in's reply states, each against an engine that answers the points service with it.
TEST_F(WebRequestTest, CheckInRepliesGiveStatusIncreaseAndReward)
{
    struct Case {
        const char* reply;
        HRESULT hr;
        const char* increase;
        const char* reward;
        const char* status;
    };
    // In state 0 the increase becomes "-1" and a missing reward "0". Other states leave "in" and
    // "rw" untouched and differ only in the status. The result stays S_OK for them; only a reply
    // that is not JSON gives E_FAIL.
    const Case cases[] = {
        {R"({"state": "1", "increase": "5", "rewardsize": "10"})", S_OK, "5", "10", ""},
        {R"({"state": 1, "increase": 6, "rewardsize": 12})", S_OK, "6", "12", ""},
        {R"({"state": "0", "rewardsize": "7"})", S_OK, "-1", "7", ""},
        {R"({"state": "0"})", S_OK, "-1", "0", ""},
        {R"({"state": "-102", "increase": "5", "rewardsize": "10"})", S_OK, "in", "rw", "havegot"},
        {R"({"state": "2", "increase": "5", "rewardsize": "10"})", S_OK, "in", "rw", "error"},
        {R"({"increase": "5"})", S_OK, "in", "rw", "error"},
        {"<html>busy</html>", E_FAIL, "in", "rw", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Start(Scenario(Reply("/tpoints/submit/sign/", c.reply)));
        // The starting values reveal what was written: "before" must be gone even on success,
        // where the status ends up empty.
        CString strIncrease(L"in"), strReward(L"rw"), strStatus(L"before");
        EXPECT_EQ(c.hr, Gateway().CheckIn(strIncrease, strReward, strStatus, GoOn, kContext));
        EXPECT_EQ(c.increase, U(strIncrease));
        EXPECT_EQ(c.reward, U(strReward));
        EXPECT_EQ(c.status, U(strStatus));
        // The token and the user id go as an XML record to the points service over https.
        std::vector<Json::Value> calls = WebCalls(*m_session);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(Args({kPointsUrl, kCheckInBody, true, 60, true, kContextArg, 1}), calls[0]["args"]);
    }
}

TEST_F(WebRequestTest, CheckInFailures)
{
    // Nobody logged in: no user name, nothing sent.
    Start(Scenario(Reply("/tpoints/", R"({"state": "1"})"), false));
    CString strIncrease, strReward, strStatus;
    EXPECT_EQ(E_FAIL, Gateway().CheckIn(strIncrease, strReward, strStatus, nullptr, nullptr));
    EXPECT_EQ("error", U(strStatus));
    EXPECT_TRUE(WebCalls(*m_session).empty());
    EXPECT_EQ(std::vector<std::string>({"W ERROR_CHECK_BOOLEX:!IsStrEmpty(bstrUserName)"}), Lines());

    // The page closed: the callback answers a failure and the engine gives up.
    Start(Scenario(Reply("/tpoints/", R"({"state": "1"})")));
    // Still "error" from the first part; without clearing it, the check below would pass even if
    // nothing were written.
    strStatus.Empty();
    EXPECT_EQ(E_ABORT, Gateway().CheckIn(strIncrease, strReward, strStatus, PageClosed, nullptr));
    EXPECT_EQ("error", U(strStatus));
    // E_ABORT is 80004004. A failed request alone logs this line once; through CheckIn it appears
    // twice.
    EXPECT_EQ(std::vector<std::string>({"W ERROR_CHECK_COM hr = 80004004: hr", "W ERROR_CHECK_COM hr = 80004004: hr"}),
              Lines());
}

TEST_F(WebRequestTest, QueryMissionPostsTheTokenAndReturnsTheReply)
{
    Start(Scenario(Reply("/taskr/queryTaskDetail/", R"({"tasks": []})")));
    CString strReply;
    EXPECT_EQ(S_OK, Gateway().QueryMission(strReply, GoOn, kContext));
    EXPECT_EQ(R"({"tasks": []})", U(strReply));
    std::vector<Json::Value> calls = WebCalls(*m_session);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(Args({kMissionUrl, "token=tok-1", true, 30, true, kContextArg, 1}), calls[0]["args"]);

    // A failed query leaves the caller's string as it was, while a failed check-in overwrites the
    // status.
    strReply = L"kept";
    EXPECT_EQ(E_ABORT, Gateway().QueryMission(strReply, PageClosed, nullptr));
    EXPECT_EQ("kept", U(strReply));
}

}  // namespace

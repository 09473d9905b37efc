/*
 * Builds a fresh engine session and login model for a test and reads the session's call log and
 * log lines back as plain values. Start has to run before the model or the log is used, and it may
 * be called repeatedly within a test, since it discards the previous pair. The thread pool is kept
 * between such calls, and the connection answer is a global that TearDown sets back to online.
 */
#include "loginmodeltest.h"

namespace logintest {

bool g_bOnline = true;

namespace {

bool FakeIsOnline() { return g_bOnline; }

}  // namespace

void LoginModelTest::TearDown()
{
    m_model.reset();
    m_pool.TerminateAll();
    g_bOnline = true;
}

void LoginModelTest::Start(const std::string& members)
{
    m_model.reset();
    // The old session is destroyed before the new one is constructed; a single reset(new ...)
    // would let the two overlap. The model goes before both because it was built on the session's
    // gateway.
    m_session.reset();
    m_session.reset(new EngineSession(std::string("{") + kAccount + (members.empty() ? "" : ", ") + members + "}"));
    ASSERT_EQ(S_OK, m_session->Bind());
    if (!m_pool.GetPool())
        m_pool.Init(2);
    m_model.reset(new CLoginModel(m_session->Gateway(), m_pool));
    m_model->SetConnectionCheck(FakeIsOnline);
}

std::vector<std::string> LoginModelTest::Calls(const std::vector<std::string>& names, bool withArgs) const
{
    std::vector<std::string> calls;
    for (const Json::Value& call : m_session->Calls("adapter")) {
        const std::string name = call["name"].asString();
        for (const std::string& wanted : names) {
            if (name == wanted)
                calls.push_back(withArgs ? name + Json::FastWriter().write(call["args"]) : name);
        }
    }
    // FastWriter ends its text with a newline, which would spoil comparisons with "Name[args]".
    for (std::string& call : calls) {
        if (!call.empty() && call.back() == '\n')
            call.pop_back();
    }
    return calls;
}

std::vector<Json::Value> LoginModelTest::CallsNamed(const char* name) const
{
    std::vector<Json::Value> calls;
    for (const Json::Value& call : m_session->Calls("adapter"))
        if (call["name"] == name)
            calls.push_back(call);
    return calls;
}

bool LoginModelTest::Logged(const std::string& line) const
{
    for (const std::string& logged : Lines())
        if (logged == line)
            return true;
    return false;
}

}  // namespace logintest

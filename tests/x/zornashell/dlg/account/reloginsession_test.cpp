// The re-login window's session: the engine's token kept aside while the window is open (also
// when it is prepared twice), the request with the remembered account, and the restart of the
// program after a new login without the session's secrets on its command line.
#include "dlg/account/reloginsession.h"

#include "loginmodeltest.h"
#include "zorna/zorna_hlp.h"

using namespace logintest;

namespace {

std::vector<std::wstring> g_started;
BOOL g_bStartWorks = TRUE;
BOOL RecordStart(LPCWSTR szProgram, LPCWSTR szCommandLine)
{
    g_started.push_back(std::wstring(szProgram) + L"|" + szCommandLine);
    return g_bStartWorks;
}

class ReloginSessionTest : public LoginModelTest {
protected:
    void SetUp() override
    {
        g_started.clear();
        g_bStartWorks = TRUE;
    }
    std::string EngineToken() { return U(m_session->Gateway().GetToken()); }
};

// Two preparations keep the real token; the window's end gives it back; the request carries the
// remembered account, with the QQ fields only for a QQ account.
TEST_F(ReloginSessionTest, TheRealTokenIsKeptAndGivenBack)
{
    Start("");
    SetRegString(L"UserName", L"demo@example.com");
    SetRegString(L"UserId", L"10001");
    SetRegString(L"LoginType", L"10001|QQ|open-1|Nick");
    CReloginSession session(m_session->Gateway());
    session.Prepare(Model());
    session.Prepare(Model());
    EXPECT_EQ("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", EngineToken());
    EXPECT_EQ("tok-1", U(session.GetSavedToken()));
    EXPECT_TRUE(Model().IsAccountFixed());
    const LoginRequest& request = Model().GetLoginRequest();
    EXPECT_EQ(3, request.nKind);
    EXPECT_EQ("demo@example.com", U(request.szUserName));
    EXPECT_EQ("10001", U(request.szUserId));
    EXPECT_EQ("QQ", U(request.szLoginType));
    EXPECT_EQ("open-1", U(request.szExtra1));
    EXPECT_EQ("Nick", U(request.szExtra2));
    session.RestoreToken();
    EXPECT_EQ("tok-1", EngineToken());

    // An account login, and a token the engine got meanwhile, which the window's end leaves alone.
    SetRegString(L"LoginType", L"10001|normal|x|y");
    session.Prepare(Model());
    EXPECT_EQ("", U(Model().GetLoginRequest().szLoginType));
    m_session->Gateway().SetToken(L"newer");
    session.RestoreToken();
    EXPECT_EQ("newer", EngineToken());
}

// After a new login with another user id the old id's records move, the settings name the new
// account, the new instance gets the session only in protected form, and the engine is told to
// exit; the clear flag chooses the word and is reset.
TEST_F(ReloginSessionTest, RestartStartsTheNewInstanceWithoutTheSecretsInTheClear)
{
    Start("");
    testsupport::TempFolder folder;
    const std::wstring program = folder.Path() + L"velta.exe";
    CloseHandle(CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    SetRegString(L"UserId", L"10001");
    SetRegString(L"RecycleHistory", L"10001|D:\\Tessaly\\|f");
    CReloginSession session(m_session->Gateway());
    session.SetProcessStarter(&RecordStart);
    session.Prepare(Model());
    Model().SetLoginResult(L"", L"", L"new@example.com", L"20002", L"secret-token", L"secret-key", L"", L"", L"", L"",
                           L"");
    int bClearLast = 1;
    EXPECT_EQ(S_OK, session.Restart(Model(), program.c_str(), &bClearLast));
    EXPECT_EQ(0, bClearLast);
    ASSERT_EQ(1u, g_started.size());
    const std::string started = logtest::Utf8(g_started[0].c_str());
    EXPECT_EQ(0u, started.find(logtest::Utf8(program.c_str()) + "| -CleanLast ")) << started;
    EXPECT_EQ(started.size() - 6, started.rfind(" Clear")) << started;
    EXPECT_EQ(std::string::npos, started.find("secret")) << started;
    EXPECT_EQ("20002", U(GetRegString(L"UserId", L"", FALSE)));
    EXPECT_EQ("new@example.com", U(GetRegString(L"UserName", L"", FALSE)));
    EXPECT_EQ("20002|D:\\Tessaly\\|f", U(GetRegString(L"RecycleHistory", L"", FALSE))) << "moved to the new id";
    const std::vector<Json::Value> states = CallsNamed("SetCurState");
    ASSERT_EQ(1u, states.size());
    EXPECT_EQ("ZNST_Exit", states[0]["args"][0].asString());

    // Without the program file nothing starts and the engine is not told to exit; a failed start
    // does not tell it either.
    g_started.clear();
    EXPECT_EQ(E_FAIL, session.Restart(Model(), (folder.Path() + L"missing.exe").c_str(), &bClearLast));
    EXPECT_TRUE(g_started.empty());
    g_bStartWorks = FALSE;
    EXPECT_EQ(E_FAIL, session.Restart(Model(), program.c_str(), &bClearLast));
    EXPECT_EQ(1u, g_started.size());
    const std::string second = logtest::Utf8(g_started[0].c_str());
    EXPECT_EQ(second.size() - 8, second.rfind(" NoClear")) << "the flag was reset: " << second;
    EXPECT_EQ(1u, CallsNamed("SetCurState").size());
}

}  // namespace

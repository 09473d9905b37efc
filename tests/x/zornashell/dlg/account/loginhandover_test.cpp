// The engine's login request handed to the main window's thread: the engine's thread returns when
// the wizard ends, and also when the main window closes before any wizard opened or the program
// shuts down; a cancelled login of a mounted virtual-disk account asks the main window to log out.
#include "dlg/account/loginhandover.h"

#include "dlg/mainwndmsg.h"
#include "loginmodeltest.h"
#include "modalrun.h"
#include "zorna/zorna_hlp.h"

#include <thread>

using namespace logintest;

namespace {

BOOL AlwaysAdministrator(PSID, BOOL* pbMember)
{
    *pbMember = TRUE;
    return TRUE;
}


TEST_F(LoginModelTest, TheEnginesThreadReturnsWhenTheLoginEndsOrCannotHappen)
{
    SetAdminMembershipCheck(AlwaysAdministrator);
    const struct Case {
        const char* name;
        int action;  // 0 the wizard ends with 1, 1 it ends with 2, 2 the main window goes, 3 shutdown
        bool mounted;
        int result;
        bool logout;
    } cases[] = {
        {"wizard succeeded", 0, true, 1, false},
        {"wizard cancelled, disk mounted", 1, true, 2, true},
        {"wizard cancelled, disk not mounted", 1, false, 2, false},
        {"main window closed before any wizard", 2, true, 2, false},
        {"program shutting down", 3, false, 2, false},
    };
    for (const Case& c : cases) {
        Start(std::string(R"("replies": {"IsVirtualDiskMounted": {"result": )") + (c.mounted ? "1" : "0") + "}}");
        SetRegString(L"HistoryBindPath", L"10001|Q:\\|v");
        CLoginHandOver handOver;
        // The main window as the hand-over sees it: on WM_MAIN_LOGIN the test reacts in place of
        // showing the wizard.
        MessageWindow mainWindow;
        std::vector<std::pair<UINT, WPARAM>> messages;
        mainWindow.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM) {
            if (uMsg != WM_MAIN_LOGIN && uMsg != WM_MAIN_LOGOUT)
                return false;
            messages.push_back({uMsg, wParam});
            if (uMsg == WM_MAIN_LOGOUT)
                return true;
            switch (c.action) {
            case 0:
                Model().SetUserName(L"logged-in");
                handOver.End(1);
                break;
            case 1:
                handOver.End(2);
                break;
            case 2:
                ::DestroyWindow(mainWindow.Handle());
                break;
            default:
                handOver.Shutdown();
                break;
            }
            return true;
        };
        LoginRequest request = {};
        request.nKind = 3;
        wcscpy_s(request.szUserName, L"demo@example.com");
        wcscpy_s(request.szUserId, L"10001");
        LoginResult* pResult = new LoginResult();
        int nResult = 0;
        bool bDone = false;
        std::thread engine([&] {
            nResult = handOver.RunLogin(Model(), mainWindow.Handle(), &request, pResult);
            bDone = true;
        });
        EXPECT_TRUE(modalrun::PumpUntil([&] { return bDone; })) << c.name;
        engine.join();
        uitest::PumpMessages();
        EXPECT_EQ(c.result, nResult) << c.name;
        EXPECT_EQ(c.result == 2 ? 1 : 0, pResult->bCancelled) << c.name;
        if (c.result == 1)
            EXPECT_EQ("logged-in", U(pResult->Result.Login.wszUserName)) << c.name;
        const bool bLogout =
            messages.size() == 2 && messages[1].first == WM_MAIN_LOGOUT && messages[1].second == SilentLogoutCookie();
        EXPECT_EQ(c.logout, bLogout) << c.name;
        delete pResult;
    }
    SetAdminMembershipCheck(nullptr);
}

}  // namespace

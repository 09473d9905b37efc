// The login model's account login (retry rule, worker thread, outcome and login result), its
// request copy and result accessors, drives and the folder loader, and the binding and virtual
// disk operations, against the engine stand-in and its call log.
#include "loginmodeltest.h"

#include "fakedrives.h"
#include "hwinfo/hwinfo.h"
#include "mainwndhlp.h"
#include "miscobj/bindhelper/bindhelper.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <functional>

using namespace logintest;

namespace {

// What LoginOnThread returns when a worker of the same model is already running.
const HRESULT kBusy = HRESULT_FROM_WIN32(ERROR_BUSY);

// ---- Account login -----------------------------------------------------------------------------

TEST_F(LoginModelTest, AccountLoginWithItsRetryRuleAndEachFailure)
{
    // Each row lists the engine calls in order, with the password masked. The replies in a
    // "sequence" are used up one per call. In the offline row the second reply would succeed, so a
    // forbidden second attempt would show up as S_OK as well as in the calls. The logged number is
    // the HRESULT as a signed decimal: 0x8004103C is -2147217348.
    const struct {
        const char* name;
        const char* members;  // scenario members besides the account
        bool online;
        HRESULT expected;
        std::vector<std::string> calls;
        const char* logged;  // a line the model logs, or null
    } cases[] = {
        {"success", R"("replies": {"Login": {"emailStatus": "T"}})", true, S_OK,
         {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]"}, nullptr},
        {"the engine's retry mode is switched off first",
         R"("settings": {"loginRetryMode": 1}, "replies": {"Login": {"emailStatus": "T"}})", true, S_OK,
         {"IsLoginRetryMode[]", "SetLoginRetryMode[0]", "Login[\"demo@example.com\",\"<secret>\",true]"}, nullptr},
        {"a network failure, then success with the retry mode on",
         R"("replies": {"Login": {"sequence": [{"hr": "0x80044002"}, {"emailStatus": "T"}]}})", true, S_OK,
         {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]", "SetLoginRetryMode[1]",
          "Login[\"demo@example.com\",\"<secret>\",true]"},
         nullptr},
        {"two network failures online: the second, no third attempt",
         R"("replies": {"Login": {"sequence": [{"hr": "0x80044003"}, {"hr": "0x80044005"}]}})", true,
         static_cast<HRESULT>(0x80044005),
         {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]", "SetLoginRetryMode[1]",
          "Login[\"demo@example.com\",\"<secret>\",true]"},
         nullptr},
        {"a network failure offline: no connection, no second attempt",
         R"("replies": {"Login": {"sequence": [{"hr": "0x80044002"}, {}]}})", false, kLoginNoConnection,
         {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]"}, nullptr},
        {"the retry mode refused: the first failure",
         R"("replies": {"Login": {"hr": "0x80044001"}, "SetLoginRetryMode": {"hr": "E_FAIL"}})", true,
         static_cast<HRESULT>(0x80044001),
         {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]", "SetLoginRetryMode[1]"}, nullptr},
        {"a wrong password is returned and logged", R"("replies": {"Login": {"hr": "0x8004103C"}})", true,
         static_cast<HRESULT>(0x8004103C), {"IsLoginRetryMode[]", "Login[\"demo@example.com\",\"<secret>\",true]"},
         "E CLoginModel::RetryLogin():Unknow return-2147217348"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.members);
        g_bOnline = c.online;
        // A new outcome for each row, so that a field filled by an earlier login cannot hide one
        // that this login failed to set.
        CLoginResult out;
        EXPECT_EQ(c.expected, Model().LoginOnThread(L"demo@example.com", L"pass-1", &out));
        EXPECT_FALSE(Model().IsBusy());
        EXPECT_EQ(c.calls, Calls({"IsLoginRetryMode", "SetLoginRetryMode", "Login"}, true));
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged));
        }
        // The model's own result and the caller's outcome must agree on success. After a failure
        // the outcome's name is still empty, and the remaining checks, which describe a successful
        // login, are skipped.
        const LoginResult& result = *Model().GetLoginResult();
        EXPECT_EQ(c.expected == S_OK, out.isLogin);
        EXPECT_EQ(c.expected == S_OK ? 1 : 0, result.bSucceeded);
        if (c.expected != S_OK) {
            EXPECT_EQ("", U(out.userName)) << "a failure leaves the outcome";
            continue;
        }
        // Pins the binary size of LoginResult. Adding, removing or resizing a field fails here
        // even if the code still compiles.
        EXPECT_EQ(6252u, sizeof(result));
        EXPECT_EQ(0u, result.dwReserved);
        EXPECT_EQ(0, result.bCancelled);
        const auto& login = result.Result.Login;
        EXPECT_EQ("demo@example.com", U(login.wszUserName));
        EXPECT_EQ("10001", U(login.wszUserID));
        EXPECT_EQ("tok-1", U(login.wszToken));
        EXPECT_EQ("key-1", U(login.wszKey));
        EXPECT_EQ("D:\\Tessaly", U(login.wszBindPath));
        EXPECT_EQ("f", U(login.wszBindType));
        EXPECT_EQ("T", U(login.wszEmailStatus));
        EXPECT_EQ("demo@example.com", U(out.userName));
        EXPECT_EQ("tok-1", U(out.token));
        EXPECT_EQ("key-1", U(out.key));
        // The outcome's addtype carries the binding type, the same "f" that stands in wszBindType.
        EXPECT_EQ("f", U(out.addtype));
        EXPECT_EQ("demo@example.com", U(out.email));
        EXPECT_EQ("T", U(out.emailStatus));
        EXPECT_EQ("", U(out.userId)) << "not part of the outcome";
    }
}

TEST_F(LoginModelTest, TheAccountAlreadyLoggedInGivesItsNameAsAccountAndAddress)
{
    Start(R"("replies": {"Login": {"hr": "0x8004103F"}})");
    LoginRequest request = {};
    request.nKind = 3;
    wcscpy(request.szUserName, L"old@example.com");
    Model().SetLoginRequest(&request);
    CLoginResult out;
    // RetryLogin is called directly, so the retry rule runs on this thread without a worker.
    EXPECT_EQ(kLoginAccountAlreadyLoggedIn, Model().RetryLogin(L"old@example.com", L"pw", &out));
    EXPECT_EQ("old@example.com", U(out.userName));
    EXPECT_EQ("old@example.com", U(out.email));
    // Name and address are filled although the login failed. A caller has to go by the return code
    // or isLogin, not by whether the outcome holds a name.
    EXPECT_FALSE(out.isLogin);
    EXPECT_EQ(0, Model().GetLoginResult()->bSucceeded);
    EXPECT_TRUE(Logged("E CLoginModel::RetryLogin():Unknow return-2147217345")) << "not a network failure";
}

// While the worker runs the calling thread serves its window; a login asked for from one of its
// messages is refused instead of starting a second worker.
CLoginModel* g_pModel = nullptr;
// The window procedure has no access to the test's locals, so it leaves what it saw in these
// globals, and the test checks them once LoginOnThread has returned.
bool g_bBusyInHandler = false;
HRESULT g_hrNested = S_OK;
int g_nHandled = 0;

LRESULT CALLBACK ReentryProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_APP) {
        // The count goes up before the nested login is tried, so a further WM_APP arriving
        // meanwhile would not start another one.
        if (g_nHandled++ == 0) {
            g_bBusyInHandler = g_pModel->IsBusy();
            CLoginResult out;
            g_hrNested = g_pModel->LoginOnThread(L"other@example.com", L"pw", &out);
        }
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

TEST_F(LoginModelTest, TheWindowIsServedWhileTheWorkerRunsAndASecondLoginIsRefused)
{
    Start("");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ReentryProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LoginModelReentry";
    RegisterClassW(&wc);
    // A message-only window is enough: it belongs to this thread, and its messages are dispatched
    // only when the thread pumps them.
    HWND hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(hWnd);
    g_pModel = &Model();
    g_nHandled = 0;
    // Posted before the login starts, so the message waits in the queue. It can be handled only if
    // LoginOnThread dispatches messages while its worker runs; if it just blocked, g_nHandled
    // would stay 0.
    PostMessageW(hWnd, WM_APP, 0, 0);

    CLoginResult out;
    EXPECT_EQ(S_OK, Model().LoginOnThread(L"demo@example.com", L"pass-1", &out));
    EXPECT_EQ(1, g_nHandled);
    EXPECT_TRUE(g_bBusyInHandler);
    EXPECT_EQ(kBusy, g_hrNested);
    EXPECT_TRUE(Logged("E *ASSERT*: m_hThread == 0"));
    // A single Login call in the engine's log shows that the refused attempt never reached the
    // engine and the first one went on undisturbed.
    EXPECT_EQ(std::vector<std::string>({"Login"}), Calls({"Login"}));
    EXPECT_FALSE(Model().IsBusy());
    DestroyWindow(hWnd);
}

// ---- Request, result and reset -------------------------------------------------------------------

TEST_F(LoginModelTest, TheRequestFillsTheResultByItsKind)
{
    // Kinds 2, 3 and 5 take the login type and put the two extras into extra and display name.
    // Kind 4 shifts them: the first extra becomes the login type, the second the extra, and the
    // display name stays empty. Kinds 0, 1 and 6 fill nothing, nor does kind 2 with an empty name.
    const struct {
        int kind;
        const wchar_t* userName;
        const char* expected;  // user name|user id|login type|extra|display name
    } cases[] = {
        {0, L"n", "||||"},           {1, L"n", "||||"},
        {2, L"", "||||"},            {2, L"n", "n|id|qq|e1|e2"},
        {3, L"n", "n|id|qq|e1|e2"},  {5, L"n", "n|id|qq|e1|e2"},
        {4, L"n", "n|id|e1|e2|"},    {6, L"n", "||||"},
    };
    Start("");
    for (const auto& c : cases) {
        LoginRequest request = {};
        request.nKind = c.kind;
        wcscpy(request.szUserName, c.userName);
        wcscpy(request.szUserId, L"id");
        wcscpy(request.szLoginType, L"qq");
        wcscpy(request.szExtra1, L"e1");
        wcscpy(request.szExtra2, L"e2");
        // Without the reset, fields filled by one row would remain for a later row that expects
        // them empty, such as kind 6 after kind 4.
        Model().ResetResult();
        Model().SetLoginRequest(&request);
        const auto& login = Model().GetLoginResult()->Result.Login;
        EXPECT_EQ(c.expected, U(login.wszUserName) + "|" + U(login.wszUserID) + "|" + U(login.wszLoginType) + "|" +
                                  U(login.wszLoginExtra) + "|" + U(login.wszDisplayName))
            << "kind " << c.kind;
        // The request is kept whatever its kind, even when nothing of it went into the result.
        EXPECT_EQ(c.kind, Model().GetLoginRequest().nKind);
    }

    // A name that fills its field without a terminator is read within the field and cut to 259.
    LoginRequest full = {};
    full.nKind = 2;
    // Every character of the array is set, so no terminator is left. Reading it as an ordinary
    // string would run on into the next field.
    std::fill(std::begin(full.szUserName), std::end(full.szUserName), L'a');
    Model().SetLoginRequest(&full);
    EXPECT_EQ(std::string(259, 'a'), U(Model().GetUserName()));
}

TEST_F(LoginModelTest, ResultAccessorsClearingAndReset)
{
    Start("");
    CRegKey velta;
    ASSERT_EQ(ERROR_SUCCESS, velta.Create(HKEY_CURRENT_USER, L"Software\\Velta"));
    // Longer than the e-mail field on purpose: the value must be cut to 259 characters plus the
    // terminator, not refused or written past the field.
    const std::wstring longText(300, L'x');
    Model().SetLoginResult(L"D:\\Sync\\", L"f", L"name", L"id", L"tok", L"key", L"qq", L"extra", L"disp",
                           longText.c_str(), L"T");
    Model().SetDiskImagePath(L"E:\\.Tessaly\\a.vdi");
    Model().SetAccountFixed(true);
    EXPECT_EQ("id", U(Model().GetUserId()));
    EXPECT_EQ("name", U(Model().GetUserName()));
    EXPECT_EQ("tok", U(Model().GetToken()));
    EXPECT_EQ("key", U(Model().GetKey()));
    EXPECT_EQ(std::string(259, 'x'), U(Model().GetLoginResult()->Result.Login.wszEmail));
    Model().SetUserName(L"renamed");
    EXPECT_EQ("renamed", U(Model().GetUserName()));

    Model().ClearLoginResult();
    const auto& login = Model().GetLoginResult()->Result.Login;
    // Clearing is less than a reset: the key and the account-fixed flag survive it, while
    // ResetResult below wipes both.
    EXPECT_EQ("key", U(login.wszKey)) << "the key stays";
    for (const WCHAR* field : {login.wszUserName, login.wszUserID, login.wszToken, login.wszBindPath,
                               login.wszDiskImagePath, login.wszBindType, login.wszLoginType, login.wszLoginExtra,
                               login.wszDisplayName, login.wszEmail, login.wszEmailStatus})
        EXPECT_EQ(L'\0', field[0]);
    WCHAR state[16] = {};
    ULONG chars = 16;
    ASSERT_EQ(ERROR_SUCCESS, velta.QueryStringValue(L"VeltaState", state, &chars));
    EXPECT_STREQ(L"Logout", state) << "the maker's other programs are told";
    EXPECT_TRUE(Model().IsAccountFixed());

    Model().ResetResult();
    const LoginResult zero = {};
    // Compares the whole structure byte by byte, so a field added later is covered without
    // changing the test.
    EXPECT_EQ(0, memcmp(&zero, Model().GetLoginResult(), sizeof(zero)));
    EXPECT_FALSE(Model().IsAccountFixed());
}

// ---- Drives and the folder loader ----------------------------------------------------------------

TEST_F(LoginModelTest, DriveInformationIsSurveyedOnceAndDrivesSelectedByLetter)
{
    Start("");
    FakeDriveSystem drives;
    // D is proposed as the NTFS drive beside the system's, though C has more free space. Index 1
    // is therefore the starting selection that the unknown letter must leave alone.
    drives.drives = {{L'C', FakeDrive{DRIVE_FIXED, L"NTFS", 30, 100}}, {L'D', FakeDrive{DRIVE_FIXED, L"NTFS", 7, 8}}};
    CDriverInfoHelper* pInfo = Model().GetDriverInfo();
    // The count of volume reads stands for surveys: if it does not move on the second
    // GetDriverInfo, the drives were not read again.
    const int queries = drives.volumeQueries;
    EXPECT_EQ(pInfo, Model().GetDriverInfo());
    EXPECT_EQ(queries, drives.volumeQueries) << "no second survey";
    EXPECT_EQ(1, pInfo->GetSelectedDrive());

    // An unknown letter is no error: the call returns S_OK and takes over the size, and only the
    // drive stays. The letter may come as a root such as "z:\\" or alone, and in lower case.
    EXPECT_EQ(S_OK, Model().SelectDrive(L"z:\\", 7));
    EXPECT_EQ(1, pInfo->GetSelectedDrive()) << "no such drive: the selection stays";
    EXPECT_EQ(7u, pInfo->GetImageSize());
    EXPECT_EQ(S_OK, Model().SelectDrive(L"c", 3));
    EXPECT_EQ(0, pInfo->GetSelectedDrive());
    EXPECT_EQ(3u, pInfo->GetImageSize());
}

// Polls for at least 10 seconds (2000 times 5 ms) and then reports whether the loader is idle, so
// a hang becomes a failed assertion. It dispatches no messages while it waits.
bool WaitIdle(CLoginModel& model)
{
    for (int i = 0; i < 2000 && model.IsFolderLoaderBusy(); ++i)
        Sleep(5);
    return !model.IsFolderLoaderBusy();
}

TEST_F(LoginModelTest, TheFolderLoaderRunsWithTheResultsTokenAndKeyAndRestarts)
{
    // The first load ends only when it is cancelled, so the second start is sure to meet a running
    // one. The second reply gives one folder, written as name:id.
    Start(R"("replies": {"GetSubFolders": {"sequence": [{"untilCancelled": true}, {"list": ["Docs:f-1"]}]}})");
    Model().SetLoginResult(L"", L"", L"n", L"10001", L"tok-9", L"key-9", L"", L"", L"", L"", L"");
    ASSERT_TRUE(Model().StartFolderLoader());
    EXPECT_TRUE(Model().IsFolderLoaderBusy());
    // A second start stops the running load, waits for it and loads again.
    ASSERT_TRUE(Model().StartFolderLoader());
    // Starting returns before the folders are there, so the list may be read only once the loader
    // is idle.
    ASSERT_TRUE(WaitIdle(Model()));
    const NameIdList expected = {{L"Docs", L"f-1"}};
    EXPECT_EQ(expected, Model().GetFolderLoader()->GetFolders());
    std::vector<Json::Value> loads = CallsNamed("GetSubFolders");
    ASSERT_EQ(2u, loads.size());
    // 0x80004004 is E_ABORT. The first load was ended by the restart and did not finish by itself,
    // and its folders do not appear in the list.
    EXPECT_EQ("0x80004004", loads[0]["hr"].asString()) << "the first was given up";
    // The key comes from the login result set above. The loader takes it from the model, not from
    // its caller.
    EXPECT_EQ("key-9", loads[1]["args"][5].asString());
    EXPECT_EQ(std::vector<std::string>({"W ERROR_CHECK_COM hr = 80004004: hr"}), Lines()) << "the gateway's line";
}

TEST_F(LoginModelTest, StoppingTheFolderLoaderDoesNotWait)
{
    Start(R"("replies": {"GetSubFolders": {"untilCancelled": true}})");
    ASSERT_TRUE(Model().StartFolderLoader()) << "an empty token still starts";
    EXPECT_TRUE(Logged("E *ASSERT*: !strToken.IsEmpty()"));
    // The stop only asks the loader to end, so it may still be busy when this returns. The result
    // is read after the wait.
    Model().StopFolderLoader();
    ASSERT_TRUE(WaitIdle(Model()));
    EXPECT_EQ(E_ABORT, Model().GetFolderLoader()->GetResult());
}

// ---- Binding -------------------------------------------------------------------------------------

// One fixed drive with room for a proposal, or none.
class OneDrive : public IDriveSurvey {
public:
    // Registers itself for the object's lifetime, so the survey must stay in scope while the model
    // works out a proposal. In the test below each row has its own.
    explicit OneDrive(bool present) : m_present(present) { SetDriveSurvey(this); }
    ~OneDrive() { SetDriveSurvey(nullptr); }
    // Bit 4 stands for E, so the mask is 1 << 4, or 16. Without the drive the mask is 0 and there
    // is nothing to propose.
    DWORD LogicalDrives() override { return m_present ? 1u << (L'E' - L'A') : 0; }
    UINT DriveType(LPCWSTR) override { return DRIVE_FIXED; }
    // Reports 50 GiB. The ULL suffix matters: 50 << 30 does not fit a 32-bit integer.
    BOOL FreeBytesToCaller(LPCWSTR, ULONGLONG* pullFree) override
    {
        *pullFree = 50ULL << 30;
        return TRUE;
    }
    BOOL IsDirectory(LPCWSTR) override { return FALSE; }

private:
    bool m_present;
};

BOOL g_bAdministrator = FALSE;
// The return value says that the membership could be determined, and the answer itself goes
// through the pointer. An ordinary user is therefore TRUE returned with FALSE stored.
BOOL FakeMembership(PSID, BOOL* pbMember)
{
    *pbMember = g_bAdministrator;
    return TRUE;
}

TEST_F(LoginModelTest, TheDefaultBindPathIsTheRememberedOneOrAProposal)
{
    Start("");
    SetAdminMembershipCheck(FakeMembership);
    // The remembered value holds user id, path and binding type separated by bars. The first row
    // has no type, and the proposal comes back instead of D:\Old. A remembered image, type v,
    // counts only for an administrator.
    const struct {
        const char* name;
        const wchar_t* history;
        bool drive;
        BOOL admin;
        const char* expected;
        bool virtualDisk;  // IsVirtualDiskAccount
    } cases[] = {
        {"remembered folder, unchanged", L"10001|D:\\Old", true, TRUE, "E:\\Tessaly\\", false},
        {"remembered folder without a backslash stays so", L"10001|D:\\Old|f", true, TRUE, "D:\\Old", false},
        {"remembered virtual disk, administrator", L"10001|E:\\.Tessaly\\i.vdi|v", true, TRUE,
         "E:\\.Tessaly\\i.vdi", true},
        {"remembered virtual disk, other user: a proposal", L"10001|E:\\.Tessaly\\i.vdi|v", true, FALSE,
         "E:\\Tessaly\\", false},
        {"nothing remembered: the proposal with its backslash", L"", true, TRUE, "E:\\Tessaly\\", false},
        {"no proposal either: empty, not a lone backslash", L"", false, TRUE, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneDrive survey(c.drive);
        g_bAdministrator = c.admin;
        SetRegString(L"HistoryBindPath", c.history);
        Model().ResetResult();
        // Starts with a path and type that no row expects. The default path must not come from
        // them, and BindPath has to replace both.
        Model().SetLoginResult(L"X:\\", L"v", L"n", L"10001", L"", L"", L"", L"", L"", L"", L"");
        CString path = L"-";
        // The method returns the pointer it was given, so a call can be used directly inside an
        // expression.
        EXPECT_EQ(&path, Model().GetDefaultBindPath(&path));
        EXPECT_EQ(c.expected, U(path));
        EXPECT_EQ(c.virtualDisk, Model().IsVirtualDiskAccount());
        EXPECT_EQ(S_OK, Model().BindPath());
        EXPECT_EQ(c.expected, U(Model().GetLoginResult()->Result.Login.wszBindPath));
        // BindPath stores the type f even in the row where the default path is a disk image. The
        // virtual disk's own type is set by mounting, not here.
        EXPECT_EQ("f", U(Model().GetLoginResult()->Result.Login.wszBindType)) << "always a folder binding";
    }
    // The replaced check applies beyond this fixture, so it is taken back before other tests run.
    SetAdminMembershipCheck(nullptr);

    // With no account in the result there is no user id to look up. The call logs an assertion,
    // and the account does not count as one with a virtual disk.
    Model().ResetResult();
    CString path;
    Model().GetDefaultBindPath(&path);
    EXPECT_TRUE(Logged("E *ASSERT*: !strUserId.IsEmpty()"));
    EXPECT_FALSE(Model().IsVirtualDiskAccount()) << "no account";
}

TEST_F(LoginModelTest, TheEnginesRememberedBindingOfTheAccount)
{
    Start(R"("replies": {"GetBindPathByUserId": {"result": 0}})");
    Model().SetLoginResult(L"", L"", L"n", L"10001", L"", L"", L"", L"", L"", L"", L"");
    CString path = L"-";
    EXPECT_EQ("D:\\Tessaly", U(*Model().GetUserBindPath(&path)));
    Model().SetLoginResult(L"", L"", L"n", L"20002", L"", L"", L"", L"", L"", L"", L"");
    // The string still held the first account's path. An unknown account must empty it, or the
    // caller would bind to another account's folder.
    EXPECT_EQ("", U(*Model().GetUserBindPath(&path))) << "the engine knows none";
}

// ---- Virtual disk --------------------------------------------------------------------------------

const wchar_t kDelivered[] = L"{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}";

class VirtualDiskTest : public LoginModelTest {
protected:
    // The engine accepts only `password` for the format and the mount; the mounted drive is Q:.
    void StartDisk(const std::string& password, const std::string& mountReply = R"({"root": "Q:"})")
    {
        // The reply is parsed so that the password can be added to whatever the test passed, an
        // error or an empty root included. It is then written back into the scenario text.
        Json::Value mount;
        Json::Reader().parse(mountReply, mount);
        mount["password"] = password;
        Start(R"("replies": {"FormatVolume": {"password": ")" + password + R"("}, "MountVirtualDisk": )" +
              Json::FastWriter().write(mount) + "}");
        m_drives.drives = {{L'C', FakeDrive{DRIVE_FIXED, L"NTFS", 30, 100}},
                           {L'D', FakeDrive{DRIVE_FIXED, L"NTFS", 7, 8}}};
        // D is the drive the model proposes, so image paths are made under the temp folder and not
        // on a real drive.
        m_drives.roots[L'D'] = m_driveD.Path();
        Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"", L"", L"", L"", L"", L"", L"");
    }
    const auto& Login() { return Model().GetLoginResult()->Result.Login; }
    // Looks for part of the default password in both the program's log and the engine's call log,
    // whose arguments have to show it masked.
    void ExpectDefaultPasswordNeverLogged()
    {
        for (const std::string& line : Lines())
            EXPECT_EQ(std::string::npos, line.find("9C2D7A10")) << line;
        for (const Json::Value& call : m_session->Calls())
            EXPECT_EQ(std::string::npos, Json::FastWriter().write(call).find("9C2D7A10"));
    }

    FakeDriveSystem m_drives;
    testsupport::TempFolder m_driveD;
};

TEST_F(VirtualDiskTest, WithoutAPasswordTheDefaultOneFormatsAndMounts)
{
    // The engine is told to accept the delivered password alone. Success with an empty password
    // therefore proves that the model put the default in its place.
    StartDisk(logtest::Utf8(kDelivered));
    CString image;
    ASSERT_EQ(S_OK, Model().CreateVirtualDisk(0, L"", &image));
    // Find returning 0 means that the path starts with this text. It stops at the brace of the
    // third field, because the GUID there differs from run to run.
    EXPECT_EQ(0, image.Find(CString(m_driveD.Path().c_str()) + L".Tessaly\\{demo@example.com}{10001}{")) << U(image);
    std::vector<Json::Value> formats = CallsNamed("FormatVolume");
    ASSERT_EQ(1u, formats.size());
    // The 5 is the size in GB proposed for D: a total of 8 GB goes down to the next multiple of 5.
    // The image path passed on is the one returned to the caller.
    EXPECT_EQ(Args({0, U(image), 512, 5, 0, "<secret>", 1, 1}), formats[0]["args"]);
    bool timed = false;
    // The timing is a trace line, kept here by asking for it. Only its beginning is compared,
    // since the measured time varies.
    for (const std::string& line : LogLines(m_session->Log(), 0, TraceLines::Keep))
        timed = timed || line.find("T TickCount,MOuntAndLogin::FormatVolume :") == 0;
    EXPECT_TRUE(timed);

    ASSERT_EQ(S_OK, Model().MountWithDefaultPassword(image));
    // The engine names the mounted drive "Q:", and the model adds the backslash before storing it
    // as the bind path. Type v and the image path are stored with it.
    EXPECT_EQ("Q:\\", U(Login().wszBindPath));
    EXPECT_EQ("v", U(Login().wszBindType));
    EXPECT_EQ(U(image), U(Login().wszDiskImagePath));
    ExpectDefaultPasswordNeverLogged();
}

TEST_F(VirtualDiskTest, AUserPasswordAndTheEnginesMountResults)
{
    StartDisk("user-pw");
    CString image;
    ASSERT_EQ(S_OK, Model().CreateVirtualDisk(0, L"user-pw", &image));
    // The wrong password has its own result code, so the caller can tell it from a broken mount.
    // Nothing is written to the login result.
    EXPECT_EQ(kDiskWrongPassword, Model().MountWithDefaultPassword(image)) << "made with the user's password";
    EXPECT_EQ("", U(Login().wszBindPath));
    for (const std::string& line : Lines())
        EXPECT_EQ(std::string::npos, line.find("failed code")) << "a wrong password is not logged";
    ASSERT_EQ(S_OK, Model().MountVirtualDisk(image, L"user-pw"));
    EXPECT_EQ("Q:\\", U(Login().wszBindPath));

    // Any other mount error is passed on unchanged and logged, and the binding type stays empty as
    // well.
    StartDisk("user-pw", R"({"hr": "0x80046006"})");
    EXPECT_EQ(static_cast<HRESULT>(0x80046006), Model().MountVirtualDisk(L"D:\\i.vdi", L"user-pw"));
    EXPECT_TRUE(Logged("E failed code = 80046006"));
    EXPECT_EQ("", U(Login().wszBindType));

    // Here the engine reports success but names no drive. The model turns that into a failure,
    // since an empty root would otherwise be stored as the bind path.
    StartDisk("user-pw", R"({"root": ""})");
    EXPECT_EQ(E_UNEXPECTED, Model().MountVirtualDisk(L"D:\\i.vdi", L"user-pw")) << "no root: nothing to bind";
    EXPECT_EQ("", U(Login().wszBindPath));
    ExpectDefaultPasswordNeverLogged();
}

TEST_F(VirtualDiskTest, NoSizeNoFormatButThePathIsMade)
{
    StartDisk(logtest::Utf8(kDelivered));
    // A size of 0 means that no disk is to be made. S_FALSE counts as success for SUCCEEDED, so a
    // caller that needs a formatted disk has to compare with S_OK.
    Model().SelectDrive(L"D", 0);
    CString image;
    EXPECT_EQ(S_FALSE, Model().CreateVirtualDisk(0, nullptr, &image));
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_TRUE(CallsNamed("FormatVolume").empty());

    // An installation value that is not a brace-form GUID gives way to the delivered default: the
    // engine, which takes only that one, formats the disk.
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, L"Software\\Velta"));
    ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"DiskDefaultPassword", L"default-pw"));
    // Puts a real size back; with the 0 from above the call would again return S_FALSE and never
    // reach the password.
    Model().SelectDrive(L"D", 5);
    EXPECT_EQ(S_OK, Model().CreateVirtualDisk(0, L"", &image));
    ASSERT_EQ(1u, CallsNamed("FormatVolume").size());
    EXPECT_EQ("0x00000000", CallsNamed("FormatVolume")[0]["hr"].asString());
}

TEST_F(LoginModelTest, TheVirtualDiskCountsAsMountedOnlyWhenTheEngineSaysExactly1)
{
    // Only a result of 1 counts. The 2 is there because a plain test for non-zero would take it as
    // mounted.
    const struct {
        const char* reply;
        bool mounted;
    } cases[] = {{R"({"result": 1, "drive": "Q:"})", true}, {R"({"result": 2})", false}, {R"({"result": 0})", false}};
    for (const auto& c : cases) {
        Start(std::string(R"("replies": {"IsVirtualDiskMounted": )") + c.reply + "}");
        Model().SetLoginResult(L"", L"", L"n", L"10001", L"", L"", L"", L"", L"", L"", L"");
        EXPECT_EQ(c.mounted, Model().IsVirtualDiskMounted()) << c.reply;
    }
    Model().ResetResult();
    EXPECT_FALSE(Model().IsVirtualDiskMounted());
    // The one call left in the log belongs to the last row, as Start begins a new log. The
    // question asked after ResetResult added none.
    EXPECT_EQ(1u, CallsNamed("IsVirtualDiskMounted").size()) << "no account: the engine is not asked";
}

// The client's version, name and computer id as a page may ask for them; a result only when asked.
TEST_F(LoginModelTest, InformationalScriptMethods)
{
    Start("");
    CComVariant version, name, computer;
    EXPECT_EQ(S_OK, Model().GetVerNum(0, nullptr, &version));
    EXPECT_EQ(S_OK, Model().GetClientName(0, nullptr, &name));
    EXPECT_EQ(S_OK, Model().GetHardInfo(0, nullptr, &computer));
    // The type is asserted before bstrVal is read: in a variant of another type that member would
    // not be a string pointer.
    ASSERT_EQ(VT_BSTR, version.vt);
    EXPECT_EQ(U(GetClientVersion()), U(CString(version.bstrVal)));
    ASSERT_EQ(VT_BSTR, name.vt);
    EXPECT_EQ("velta", U(CString(name.bstrVal)));
    ASSERT_EQ(VT_BSTR, computer.vt);
    EXPECT_EQ(U(VHardwareInfo::GetComputerId()), U(CString(computer.bstrVal)));
    // Without a place for the result the two methods differ: GetVerNum still returns S_OK, while
    // GetClientName fails and logs the failed check.
    EXPECT_EQ(S_OK, Model().GetVerNum(0, nullptr, nullptr));
    EXPECT_EQ(E_FAIL, Model().GetClientName(0, nullptr, nullptr));
    EXPECT_TRUE(Logged("W ERROR_CHECK_BOOLEX:pVarResult"));
}

}  // namespace

// The public-link dialogs against the engine stand-in: the engine call per file or folder and with
// or without a password, the texts after each, the clipboard after a copy, the failed view, the
// drawn password, and the password dialog opening the link dialog over itself.
#include "dlg/publinkdlg.h"

#include "enginesession.h"
#include "loglines.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Texts are compared as UTF-8 because the expected literals are u8 strings, and gtest can then
// print them on a failure.
std::string U(const CString& text) { return logtest::Utf8(text); }
// The control's own visibility (the dialogs of the tests are not shown).
bool Shown(HWND hWnd) { return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// Two different links, so a label or the clipboard shows which of the two replies it came from.
const char kUrl[] = "https://share.example/s/abc";
const char kUrl2[] = "https://share.example/s/def";

class PublinkDlgTest : public ::testing::Test {
protected:
    // Scripts the engine's answers, keyed by call name, and starts a session with them. It has to
    // run before the dialog is built, since m_session is null until then and the dialog takes its
    // gateway.
    void Bind(const Json::Value& replies)
    {
        Json::Value scenario;
        scenario["replies"] = replies;
        m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    PublinkInfo Info(const CString& strPath, int bWithPassword)
    {
        PublinkInfo info;
        info.m_strPath = strPath;
        info.m_bExisting = 1;
        info.m_bWithPassword = bWithPassword;
        return info;
    }
    // Until the worker's result has been shown.
    static void WaitReady(CPublinkDlg& dlg)
    {
        // Pumps messages between the checks so that the worker's result can reach the dialog. The
        // loop ends on the enabled password switch or the failed view, and gives up after 2000
        // rounds of 5 ms, at least ten seconds; the expectations that follow then report the
        // failure. A second use after a click relies on the switch being disabled while the new
        // request runs.
        for (int i = 0; i < 2000 && !::IsWindowEnabled(dlg.GetDlgItem(CPublinkDlg::IDC_PASSWORD_SWITCH)) &&
                        !dlg.m_bFailed;
             ++i) {
            uitest::PumpMessages();
            Sleep(5);
        }
    }
    // Matches by prefix, so "CreateFilePublink" also counts "CreateFilePublinkWithPassword", and
    // "Create" covers the file and folder calls alike. The order of the log is kept.
    std::vector<Json::Value> Calls(const char* szPrefix) const
    {
        std::vector<Json::Value> calls;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"].asString().find(szPrefix) == 0)
                calls.push_back(call);
        return calls;
    }
    static std::string Label(CPublinkDlg& dlg, int nId)
    {
        CString strText;
        dlg.GetDlgItemText(nId, strText);
        return U(strText);
    }
    // Returns a marker text when the clipboard can't be opened, so that case differs from a
    // clipboard without Unicode text, which gives an empty string.
    static std::string Clipboard()
    {
        std::string text;
        if (!::OpenClipboard(NULL))
            return "(no clipboard)";
        HANDLE hData = ::GetClipboardData(CF_UNICODETEXT);
        if (hData != NULL) {
            // The text is copied while the memory is locked. The handle still belongs to the
            // clipboard, so it is unlocked but not freed.
            text = U(static_cast<LPCWSTR>(::GlobalLock(hData)));
            ::GlobalUnlock(hData);
        }
        ::CloseClipboard();
        return text;
    }

    // Members are destroyed in reverse order, so GDI+ outlives the owner window and the session.
    CGdiPlusStartup m_gdiplus;
    testsupport::TempFolder m_folder;
    atltest::TopWindow m_owner;
    std::unique_ptr<EngineSession> m_session;
};

TEST_F(PublinkDlgTest, AFileLinkWithoutAndThenWithPassword)
{
    Json::Value replies;
    // For the plain call the link is the result. With a password the link comes back in "value"
    // and the result is the password.
    replies["CreateFilePublink"]["result"] = kUrl;
    replies["CreateFilePublinkWithPassword"]["value"] = kUrl2;
    replies["CreateFilePublinkWithPassword"]["result"] = "Xy7Kq2";
    Bind(replies);
    const CString strFile = (m_folder.Path() + L"写真.jpg").c_str();
    CPublinkDlg dlg(m_session->Gateway());
    // Creating the dialog is enough to start the first request; no button is pressed for it.
    ASSERT_TRUE(dlg.Create(m_owner, Info(strFile, 0)) != NULL);
    WaitReady(dlg);

    // Read before the switch is clicked, because the prefix would also match the password call
    // made later.
    std::vector<Json::Value> plain = Calls("CreateFilePublink");
    ASSERT_EQ(1u, plain.size());
    EXPECT_EQ(U(strFile), plain[0]["args"][0].asString());
    EXPECT_EQ(kUrl, Label(dlg, CPublinkDlg::IDC_LINK));
    EXPECT_TRUE(::IsWindowEnabled(dlg.GetDlgItem(CPublinkDlg::IDC_LINK)));
    EXPECT_EQ(u8"パスワードを設定", Label(dlg, CPublinkDlg::IDC_PASSWORD_SWITCH));
    EXPECT_EQ(u8"リンクをコピー", Label(dlg, CPublinkDlg::IDC_COPY));
    EXPECT_FALSE(Shown(dlg.GetDlgItem(CPublinkDlg::IDC_PASSWORD)));
    EXPECT_EQ(u8"写真.jpg", U(dlg.m_strName));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPublinkDlg::IDC_COPY, BN_CLICKED), 0);
    EXPECT_EQ(kUrl, Clipboard());
    EXPECT_EQ(1, dlg.m_bCopied);

    // The password switch makes the link again with a newly drawn password.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPublinkDlg::IDC_PASSWORD_SWITCH, BN_CLICKED), 0);
    WaitReady(dlg);
    std::vector<Json::Value> protectedCalls = Calls("CreateFilePublinkWithPassword");
    ASSERT_EQ(1u, protectedCalls.size());
    // The second argument is the password, and the log holds a placeholder in its place.
    EXPECT_EQ("<secret>", protectedCalls[0]["args"][1].asString()) << "the password is never logged";
    EXPECT_EQ(kUrl2, Label(dlg, CPublinkDlg::IDC_LINK));
    EXPECT_EQ(u8"パスワードを解除", Label(dlg, CPublinkDlg::IDC_PASSWORD_SWITCH));
    EXPECT_EQ(u8"リンクとパスワードをコピー", Label(dlg, CPublinkDlg::IDC_COPY));
    // The dialog shows the password the engine answered with, not the one it drew and sent.
    EXPECT_EQ("Xy7Kq2", Label(dlg, CPublinkDlg::IDC_PASSWORD));
    EXPECT_TRUE(Shown(dlg.GetDlgItem(CPublinkDlg::IDC_PASSWORD)));
    EXPECT_EQ(0, dlg.m_bCopied) << "a new link is not copied yet";
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPublinkDlg::IDC_COPY, BN_CLICKED), 0);
    // The copied text is the link, the label and the password run together, with no separator
    // after the link.
    EXPECT_EQ(std::string(kUrl2) + u8"アクセスパスワード：Xy7Kq2", Clipboard());

    dlg.SendMessage(WM_CLOSE);
    EXPECT_EQ(1, dlg.GetEndResult());
    dlg.DestroyWindow();
}

TEST_F(PublinkDlgTest, AFolderLinkThatFailsShowsTheFailedView)
{
    Json::Value replies;
    replies["CreateFolderPublinkWithPassword"]["hr"] = "E_FAIL";
    Bind(replies);
    const CString strFolder = m_folder.Path().c_str();
    CPublinkDlg dlg(m_session->Gateway());
    ASSERT_TRUE(dlg.Create(m_owner, Info(strFolder, 1)) != NULL);
    WaitReady(dlg);
    EXPECT_EQ(1u, Calls("CreateFolderPublinkWithPassword").size());
    // The prefix covers both file calls, so a folder path sent down the file route would show up
    // here.
    EXPECT_TRUE(Calls("CreateFile").empty());
    EXPECT_EQ(1, dlg.m_bFailed);
    EXPECT_EQ(u8"パブリックリンクを作成できませんでした。", Label(dlg, CPublinkDlg::IDC_LINK));
    EXPECT_FALSE(::IsWindowEnabled(dlg.GetDlgItem(CPublinkDlg::IDC_LINK)));
    // In the failed view the link control stays to carry the message, while the other controls are
    // hidden.
    for (int nId : {CPublinkDlg::IDC_PASSWORD_SWITCH, CPublinkDlg::IDC_COPY, CPublinkDlg::IDC_VIEW,
                    CPublinkDlg::IDC_PASSWORD})
        EXPECT_FALSE(Shown(dlg.GetDlgItem(nId))) << nId;
    // The temp folder's path differs between machines, so the expected name is computed. The
    // shortening rule itself is checked with fixed paths in PasswordsAndPaintedNames.
    EXPECT_EQ(U(CPublinkDlg::PaintedName(strFolder, TRUE)), U(dlg.m_strName));
    dlg.DestroyWindow();
}

// A password that cannot be drawn fails the request with the dialog's failure view: no link with
// an empty password is asked for.
TEST_F(PublinkDlgTest, AFailedRandomSourceSendsNoRequest)
{
    // Both calls are scripted to succeed, so a failed view can't come from the engine's answer.
    Json::Value replies;
    replies["CreateFilePublinkWithPassword"]["value"] = kUrl2;
    replies["CreateFolderPublinkWithPassword"]["value"] = kUrl2;
    Bind(replies);
    for (const CString& strPath : {CString((m_folder.Path() + L"a.txt").c_str()), CString(m_folder.Path().c_str())}) {
        CPublinkDlg dlg(m_session->Gateway());
        // The source has to be replaced before Create, which already draws the password for the
        // first request.
        dlg.SetRandomSource([](BYTE*, DWORD) { return false; });
        ASSERT_TRUE(dlg.Create(m_owner, Info(strPath, 1)) != NULL);
        WaitReady(dlg);
        EXPECT_TRUE(Calls("Create").empty()) << U(strPath);
        EXPECT_EQ(1, dlg.m_bFailed);
        EXPECT_EQ(u8"パブリックリンクを作成できませんでした。", Label(dlg, CPublinkDlg::IDC_LINK));
        dlg.DestroyWindow();
    }
}

// The engine still making the link when the user closes: the window goes at once, the late link
// is dropped, and the end of the program does not shut the engine down under the call.
TEST_F(PublinkDlgTest, ClosingDuringASlowEngineCallReturnsAtOnce)
{
    // A manual-reset event, not signalled at first. Its name is the one given as holdEvent below,
    // which keeps the scripted call inside the engine until SetEvent.
    const HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, L"TessalyTestHoldPublink");
    ASSERT_TRUE(hRelease != NULL);
    Json::Value replies;
    replies["CreateFilePublink"]["result"] = kUrl;
    replies["CreateFilePublink"]["holdEvent"] = "TessalyTestHoldPublink";
    Bind(replies);
    CPublinkDlg dlg(m_session->Gateway());
    ASSERT_TRUE(dlg.Create(m_owner, Info((m_folder.Path() + L"a.txt").c_str(), 0)) != NULL);
    // Waits until the call is really held; closing earlier could come before the worker has
    // entered the engine, and the test would prove nothing.
    for (int i = 0; i < 2000 && m_session->Calls("held").empty(); ++i)
        Sleep(5);
    ASSERT_EQ(1u, m_session->Calls("held").size());

    dlg.SendMessage(WM_CLOSE);
    dlg.DestroyWindow();
    // A held call appears in the adapter log once it has returned, so an empty list means the
    // window closed while the call was still running.
    EXPECT_TRUE(Calls("CreateFilePublink").empty()) << "closing waited for the engine";
    // With no waiting time UnInit answers at once, and S_FALSE reports that a call was still
    // inside. The normal wait is put back at the end of the test.
    m_session->Gateway().SetCallsEndWait(0);
    EXPECT_EQ(S_FALSE, m_session->Gateway().UnInit()) << "the engine is left while the call is inside it";

    ::SetEvent(hRelease);
    // The released call must finish before the session and the dialog object go away.
    for (int i = 0; i < 2000 && Calls("CreateFilePublink").empty(); ++i)
        Sleep(5);
    EXPECT_EQ(1u, Calls("CreateFilePublink").size());
    // Gives a late result its chance to be delivered while the dialog object still exists,
    // although its window is already gone.
    uitest::PumpMessages();
    m_session->Gateway().SetCallsEndWait(CZornahelper::kCallsEndWaitMs);
    ::CloseHandle(hRelease);
}

TEST(PublinkTexts, PasswordsAndPaintedNames)
{
    const CString strAlphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        const CString strPassword = CPublinkDlg::DrawPassword();
        ASSERT_EQ(6, strPassword.GetLength());
        std::set<wchar_t> chars;
        for (int j = 0; j < strPassword.GetLength(); ++j) {
            EXPECT_GE(strAlphabet.Find(strPassword[j]), 0) << U(strPassword);
            chars.insert(strPassword[j]);
        }
        // Six characters in a set of six means that none is repeated.
        EXPECT_EQ(6u, chars.size()) << U(strPassword) << ": no character twice";
        seen.insert(strPassword.GetString());
    }
    // Six different characters out of 62 give about 44 billion ordered draws, so even one repeat
    // in 50 is very unlikely. The bound leaves room for chance but catches a source that keeps
    // giving the same password.
    EXPECT_GT(seen.size(), 45u);

    // A file shows its last path part, a folder its whole path. Up to 23 characters a folder path
    // stays as it is; at 24 it is cut to the first 20 plus "...", which is 23 again.
    const struct {
        const wchar_t* path;
        BOOL folder;
        const char* name;
    } cases[] = {
        {L"C:\\Sync\\doc\\a.txt", FALSE, "a.txt"},
        {L"C:\\Sync\\doc", TRUE, "C:\\Sync\\doc"},
        {L"C:\\Sync\\documents\\20123", TRUE, "C:\\Sync\\documents\\20123"},  // 23 characters
        {L"C:\\Sync\\documents\\201234", TRUE, "C:\\Sync\\documents\\20..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, U(CPublinkDlg::PaintedName(c.path, c.folder))) << U(c.path);
}

// The password dialog runs the link dialog modally over itself; a timer of the test closes it
// once its link is there.
CPublinkEncryptionDlg* g_pEncryption = nullptr;
// Chooses how CloseWhenReady ends the run: WM_CLOSE goes to the password dialog, another value
// presses the link dialog's own close button. These are globals because a timer callback set
// without a window gets no pointer from the test.
UINT g_uCloseMessage = WM_CLOSE;
bool g_bParentHidden = false;

void CALLBACK CloseWhenReady(HWND, UINT, UINT_PTR, DWORD)
{
    CPublinkDlg* pLink = g_pEncryption ? g_pEncryption->GetPublinkDlg() : nullptr;
    // The checks build on one another: the object must exist before its window is asked for, and
    // an empty link means the engine hasn't answered yet. The timer simply tries again on its next
    // tick.
    if (pLink == nullptr || !pLink->IsWindow() || pLink->m_strUrl.IsEmpty())
        return;
    // Sampled while the link dialog is still open, since the test itself gets control back after
    // the modal run has ended.
    g_bParentHidden = !g_pEncryption->IsWindowVisible();
    if (g_uCloseMessage == WM_CLOSE)
        g_pEncryption->PostMessage(WM_CLOSE);
    else
        pLink->PostMessage(WM_COMMAND, MAKEWPARAM(CPublinkDlg::IDC_CLOSE, BN_CLICKED), 0);
}

// Its client area is a picture of a fixed size: with a font whose dialog units are wider than the
// picture was made for (here the substitute of its font), no control may reach past it.
TEST_F(PublinkDlgTest, ThePasswordDialogKeepsItsControlsInsideItsPicture)
{
    Bind(Json::Value(Json::objectValue));
    CPublinkEncryptionDlg dlg(m_session->Gateway());
    ASSERT_TRUE(dlg.Create(m_owner, Info((m_folder.Path() + L"a.txt").c_str(), 0)) != NULL);
    RECT rcClient = {};
    dlg.GetClientRect(&rcClient);
    // Visits the dialog's direct children and maps each rectangle from screen to client
    // coordinates. A right or bottom edge equal to the client's still fits, because those edges
    // are exclusive.
    for (HWND hCtrl = ::GetWindow(dlg, GW_CHILD); hCtrl; hCtrl = ::GetWindow(hCtrl, GW_HWNDNEXT)) {
        RECT rc = {};
        ::GetWindowRect(hCtrl, &rc);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
        EXPECT_LE(rc.right, rcClient.right) << ::GetDlgCtrlID(hCtrl);
        EXPECT_LE(rc.bottom, rcClient.bottom) << ::GetDlgCtrlID(hCtrl);
    }
    dlg.DestroyWindow();
}

// The two choices stand on the dialog's gradient without a white box: beside their text they show
// the colour the dialog paints behind them.
TEST_F(PublinkDlgTest, ThePasswordChoicesShowTheDialogsBackground)
{
    Bind(Json::Value(Json::objectValue));
    CPublinkEncryptionDlg dlg(m_session->Gateway());
    ASSERT_TRUE(dlg.Create(m_owner, Info((m_folder.Path() + L"a.txt").c_str(), 0)) != NULL);
    const uitest::ClientPicture background(dlg);
    for (int nId : {CPublinkEncryptionDlg::IDC_NO_PASSWORD, CPublinkEncryptionDlg::IDC_WITH_PASSWORD}) {
        const HWND hChoice = dlg.GetDlgItem(nId);
        RECT rc = {};
        ::GetWindowRect(hChoice, &rc);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
        const uitest::ClientPicture choice(hChoice);
        const int x = choice.Width() - 2;  // right of the text
        const int y = choice.Height() / 2;
        const COLORREF crChoice = choice.At(x, y);
        // The point is moved from the choice's own coordinates into the dialog's by adding the
        // control's top left corner.
        const COLORREF crBehind = background.At(rc.left + x, rc.top + y);
        const int nDistance = std::abs(GetRValue(crChoice) - GetRValue(crBehind)) +
                              std::abs(GetGValue(crChoice) - GetGValue(crBehind)) +
                              std::abs(GetBValue(crChoice) - GetBValue(crBehind));
        // The sum over the three channels may differ by 3, for example one step in each, so
        // rounding in the gradient passes while a white box would not.
        EXPECT_LE(nDistance, 3) << nId << std::hex << ": " << crChoice << " on " << crBehind;
    }
    dlg.DestroyWindow();
}

TEST_F(PublinkDlgTest, ThePasswordDialogOpensTheLinkDialogInTheChosenMode)
{
    Json::Value replies;
    replies["CreateFilePublink"]["result"] = kUrl;
    replies["CreateFilePublinkWithPassword"]["value"] = kUrl2;
    replies["CreateFilePublinkWithPassword"]["result"] = "Ab3xYz";
    Bind(replies);
    const CString strFile = (m_folder.Path() + L"a.txt").c_str();
    PublinkInfo info = Info(strFile, 0);
    info.m_bExisting = 0;

    // Mode 0 sends no click, so the first case checks the dialog's default choice, which is a link
    // without a password. Its close value of 0 takes the close button route.
    const struct {
        int nMode;
        UINT uClose;
        const char* call;
    } cases[] = {{0, 0, "CreateFilePublink"},
                 {CPublinkEncryptionDlg::IDC_WITH_PASSWORD, WM_CLOSE, "CreateFilePublinkWithPassword"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        CPublinkEncryptionDlg dlg(m_session->Gateway());
        g_pEncryption = &dlg;
        g_uCloseMessage = c.uClose;
        g_bParentHidden = false;
        ASSERT_TRUE(dlg.Create(m_owner, info) != NULL);
        dlg.ShowWindow(SW_SHOW);
        if (c.nMode != 0)
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(c.nMode, BN_CLICKED), 0);
        // Both cases share one session and its log, so the check is for one call more than before.
        const size_t nBefore = Calls(c.call).size();
        // The timer must run before the create button is pressed: that SendMessage doesn't return
        // until the link dialog is closed, and its modal loop is what dispatches the timer.
        const UINT_PTR uTimer = ::SetTimer(NULL, 0, 20, CloseWhenReady);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPublinkEncryptionDlg::IDC_CREATE, BN_CLICKED), 0);
        ::KillTimer(NULL, uTimer);
        EXPECT_EQ(nBefore + 1, Calls(c.call).size());
        EXPECT_TRUE(g_bParentHidden) << "hidden behind the link dialog";
        EXPECT_EQ(1, dlg.GetEndResult());
        // The link dialog's window is gone, but its object can still be reached through the
        // password dialog.
        EXPECT_FALSE(dlg.GetPublinkDlg()->IsWindow());
        dlg.DestroyWindow();
        // The dialog is local to this round, so the global must not keep pointing to it.
        g_pEncryption = nullptr;
    }
}

}  // namespace

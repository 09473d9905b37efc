// The save dialog, run modally and driven by a watcher: a timer of the test's thread that fires
// inside the dialog's own message loop, finds the dialog and answers it.
#include "atltest.h"
#include "support/testsupport.h"

#include <atldlgs.h>

#include <gtest/gtest.h>

#include <string>

using namespace WTL;
using atltest::TopWindow;

namespace {

// What the watcher saw of the dialog, and what it does with it.
struct Watch {
    std::wstring fileName;  // typed into the name field before OK; empty: Cancel
    HWND dialog = NULL;
    HWND owner = NULL;
    BOOL ownerEnabled = TRUE;
    std::wstring title;
};
Watch* g_watch = nullptr;
UINT_PTR g_timer = 0;

BOOL CALLBACK FindDialog(HWND hWnd, LPARAM lParam)
{
    wchar_t cls[16] = L"";
    ::GetClassNameW(hWnd, cls, 16);
    if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

void CALLBACK OnWatcherTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == NULL)
        return;  // not up yet
    ::KillTimer(NULL, g_timer);
    Watch& watch = *g_watch;
    watch.dialog = dialog;
    watch.owner = ::GetWindow(dialog, GW_OWNER);
    watch.ownerEnabled = watch.owner != NULL && ::IsWindowEnabled(watch.owner);
    wchar_t title[256] = L"";
    ::GetWindowTextW(dialog, title, 256);
    watch.title = title;
    if (watch.fileName.empty()) {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The name field: an edit combo box on Windows, a plain edit in Wine's dialog.
    HWND field = ::GetDlgItem(dialog, cmb13);
    if (field == NULL)
        field = ::GetDlgItem(dialog, edt1);
    ::SetWindowTextW(field, watch.fileName.c_str());
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

INT_PTR RunWatched(CFileDialog& dialog, HWND owner, Watch& watch)
{
    g_watch = &watch;
    g_timer = ::SetTimer(NULL, 0, 50, OnWatcherTick);
    const INT_PTR result = dialog.DoModal(owner);
    ::KillTimer(NULL, g_timer);
    g_watch = nullptr;
    return result;
}

TEST(FileDialog, SaveDialogRunsOverItsOwnerAndGivesThePath)
{
    testsupport::TempFolder folder;
    TopWindow owner;
    ::ShowWindow(owner, SW_SHOWNOACTIVATE);
    const struct {
        const wchar_t* typed;
        INT_PTR expected;
    } cases[] = {{L"", IDCANCEL}, {L"記録.zip", IDOK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected == IDOK ? "OK" : "Cancel");
        CFileDialog dialog(FALSE, NULL, L"提案.zip", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"すべて\0*.*\0\0");
        dialog.m_ofn.lpstrTitle = L"ログを保存";
        dialog.m_ofn.lpstrInitialDir = folder.Path().c_str();
        Watch watch;
        watch.fileName = c.typed;
        EXPECT_EQ(RunWatched(dialog, owner, watch), c.expected);
        ASSERT_NE(watch.dialog, nullptr) << "the dialog never showed";
        EXPECT_EQ(watch.owner, owner.m_hWnd);
        EXPECT_FALSE(watch.ownerEnabled) << "the owner waits while the dialog runs";
        EXPECT_TRUE(::IsWindowEnabled(owner));
        EXPECT_EQ(watch.title, L"ログを保存");
        if (c.expected == IDOK) {
            EXPECT_EQ(std::wstring(dialog.m_szFileName), folder / L"記録.zip");
            EXPECT_EQ(std::wstring(dialog.m_szFileTitle), L"記録.zip");
        } else {
            EXPECT_EQ(std::wstring(dialog.m_szFileName), L"提案.zip") << "the proposal stays";
        }
    }
}

} // namespace

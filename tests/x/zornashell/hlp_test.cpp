/*
 * Checks the shell helpers in three ways: text and path helpers by direct calls, calls into the
 * shell extension library by their result and the log files, and opening in Explorer through
 * replaced shell functions. The library tests steer the export with environment variables and then
 * compare what it logged. The Explorer tests swap in four recording functions, so the order of
 * shell calls can be compared as one string. The program also serves as its own child process:
 * started with --remove-link, it makes that one call and exits with the result.
 */
#include "zornashell_hlp.h"

#include "appcoretest.h"
#include "common/filehlper.h"
#include "dlg/sendtodlg.h"
#include "guardedcall.h"

#include <stdexcept>

using appcoretest::AppCoreTest;
using appcoretest::Utf8;

namespace {

TEST(ShellHelpersTest, StringTableTextsAndTheFallback)
{
    EXPECT_EQ("Tessaly", Utf8(LoadResString(204).GetString()));
    EXPECT_EQ("Tessaly家族速達", Utf8(LoadResString(207).GetString()));
    // No text is found for id 1, so the call gives a fixed fallback text instead of an empty
    // string.
    EXPECT_EQ("字符串加载失败", Utf8(LoadResString(1).GetString()));
}

TEST(ShellHelpersTest, FormattingJoiningNumbers)
{
    EXPECT_EQ("5-x", Utf8(_CTraceStack::FormatArgs(L"%d-%s", 5, L"x").GetString()));
    std::wstring strLong(1500, L'a');
    // Long output is cut, not refused: 1500 characters go in and 1023 come out.
    EXPECT_EQ(1023, _CTraceStack::FormatArgs(L"%s", strLong.c_str()).GetLength());
    EXPECT_EQ("1|2|3", Utf8(JoinString({L"1", L"2", L"3"}, L"|").GetString()));
    EXPECT_EQ("", Utf8(JoinString({}, L"|").GetString()));
    EXPECT_EQ("-12", Utf8(IntToString(-12).GetString()));
    EXPECT_EQ("0", Utf8(IntToString(0).GetString()));
}

TEST(ShellHelpersTest, ProgramFolderAndExtensionPath)
{
    EXPECT_EQ(Utf8(testsupport::BinDir()), Utf8(GetExeDir().GetString()));
    EXPECT_EQ(Utf8(testsupport::BinDir() + L"veltashellext.dll"), Utf8(GetShellExtDllPath().GetString()));
}

TEST(ShellHelpersTest, PathPartsAndSamePath)
{
    struct Case {
        const wchar_t* path;
        const char* dir;
        const char* name;
    } parts[] = {
        {L"D:\\a\\b.txt", "D:\\a", "b.txt"},
        {L"D:\\a\\b\\", "D:\\a", "b"},
        {L"name", "", "name"},
        {L"D:\\", "D:\\", ""},
    };
    for (const Case& c : parts) {
        EXPECT_EQ(c.dir, Utf8(GetFileDir(c.path).GetString())) << Utf8(c.path);
        EXPECT_EQ(c.name, Utf8(GetFileName(c.path).GetString())) << Utf8(c.path);
    }
    // The comparison is textual: case and a single leading or trailing backslash don't count, but
    // a second leading backslash does, and a "." part is not resolved.
    struct Same {
        const wchar_t* first;
        const wchar_t* second;
        bool same;
    } same[] = {
        {L"\\Folder\\", L"folder", true},
        {L"\\\\Folder", L"Folder", false},
        {L"D:\\a", L"D:\\.\\a", false},
        {L"D:\\A\\", L"d:\\a", true},
        {L"D:\\a", L"D:\\b", false},
    };
    for (const Same& c : same)
        EXPECT_EQ(c.same, !!IsSamePath(c.first, c.second)) << Utf8(c.first) << " / " << Utf8(c.second);
}

HRESULT __cdecl Returns1234() { return 0x1234; }
HRESULT __cdecl WritesNull()
{
    // The volatile target keeps the compiler from dropping the write, which must really happen to
    // raise the access violation c0000005.
    volatile int* p = nullptr;
    *p = 1;
    return S_OK;
}
HRESULT __cdecl RaisesItsOwn() { RaiseException(0xE0004321, 0, 0, nullptr); return S_OK; }
// The throw is caught before it leaves the function, so GuardedCall must report success and pass
// S_FALSE through. A guard that reacted to exceptions already handled inside would break this
// case.
HRESULT __cdecl HandlesItsOwn()
{
    try {
        throw std::runtime_error("inside");
    } catch (const std::exception&) {
        return S_FALSE;
    }
}

TEST(GuardedCallTest, ReturnsTheResultOrTheCodeOfAnExceptionNothingInsideHandled)
{
    HRESULT hr = E_FAIL;
    DWORD dwCode = 0;
    EXPECT_TRUE(GuardedCall(Returns1234, &hr, &dwCode));
    EXPECT_EQ(0x1234, hr);
    for (int i = 0; i < 3; ++i) {  // the thread goes on normally after each
        EXPECT_FALSE(GuardedCall(WritesNull, &hr, &dwCode));
        EXPECT_EQ(0xC0000005u, dwCode);
        EXPECT_FALSE(GuardedCall(RaisesItsOwn, &hr, &dwCode));
        EXPECT_EQ(0xE0004321u, dwCode);
    }
    EXPECT_TRUE(GuardedCall(HandlesItsOwn, &hr, &dwCode));
    EXPECT_EQ(S_FALSE, hr);
}

class RemoveLinkTest : public AppCoreTest {
protected:
    // The variables belong to the whole process, so they are removed again before returning;
    // otherwise the mode would carry over into later tests. The result is kept in hr until that is
    // done.
    HRESULT Remove(const wchar_t* szMode)
    {
        SetEnvironmentVariableW(L"TESSALY_SHELLEXT_MODE", szMode);
        SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", (m_temp / L"shellext.log").c_str());
        HRESULT hr = _RemoveShellNameSpaceLink();
        SetEnvironmentVariableW(L"TESSALY_SHELLEXT_MODE", nullptr);
        SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", nullptr);
        return hr;
    }
};

TEST_F(RemoveLinkTest, TheExportsResultAndItsFaults)
{
    EXPECT_EQ(S_OK, Remove(L""));
    EXPECT_EQ(E_FAIL, Remove(L"fail"));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80004005: hr"));
    EXPECT_EQ(E_UNEXPECTED, Remove(L"fault"));
    EXPECT_TRUE(m_log.Contains("*ASSERT*: !\"RemoveShellNameSpaceLink raised an exception\" (exception c0000005)"));
    EXPECT_EQ(E_UNEXPECTED, Remove(L"raise"));
    EXPECT_EQ(S_OK, Remove(L""));  // the library was freed and loads again
    // Five calls leave five lines, so the failing and raising modes did reach the export before
    // they ended.
    EXPECT_EQ("RemoveShellNameSpaceLink\nRemoveShellNameSpaceLink\nRemoveShellNameSpaceLink\n"
              "RemoveShellNameSpaceLink\nRemoveShellNameSpaceLink\n",
              testsupport::ReadFileBytes(m_temp / L"shellext.log"));
}

// The My Computer entry is put back when the main window goes; an exception inside the export is
// logged with the assertion support searches for, and the program goes on.
TEST_F(RemoveLinkTest, TheAddCallSurvivesAnException)
{
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", (m_temp / L"shellext.log").c_str());
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_MODE", L"raise");
    // Both results are collected first and checked only after the variables are cleared, so a
    // failed expectation can't leave them set.
    const HRESULT hrRaised = CallAddShellNameSpaceLink();
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_MODE", L"fail");
    const HRESULT hrFailed = CallAddShellNameSpaceLink();
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_MODE", nullptr);
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", nullptr);
    EXPECT_EQ(E_UNEXPECTED, hrRaised);
    EXPECT_TRUE(m_log.Contains("*ASSERT*: !L\"AddShellNameSpaceLink err\" (exception e0001234)"));
    EXPECT_EQ(E_FAIL, hrFailed);
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80004005: hr"));
    EXPECT_EQ("AddShellNameSpaceLink 0\nAddShellNameSpaceLink 0\n", testsupport::ReadFileBytes(m_temp / L"shellext.log"));
}

// A copy of this program in a folder of its own runs the call there; its exit code is the result.
TEST_F(RemoveLinkTest, MissingLibraryOrExportIsTheWindowsError)
{
    // The library is looked for in the program's own folder, so a copy in the temporary folder
    // finds none there until the test puts one beside it.
    std::wstring strCopy = m_temp / L"copy.exe";
    ASSERT_TRUE(CopyFileW((testsupport::BinDir() + L"zornashell_core_test.exe").c_str(), strCopy.c_str(), FALSE));
    testsupport::ProcessResult result = testsupport::RunProcess(L"\"" + strCopy + L"\" --remove-link");
    ASSERT_TRUE(result.finished);
    // The exit code is unsigned, hence the cast: error 126 becomes 8007007E, and error 127 below
    // becomes 8007007F.
    EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), result.exitCode);

    // A library of that name without the export.
    ASSERT_TRUE(CopyFileW((testsupport::BinDir() + L"..\\launcher_recorddll.dll").c_str(),
                          (m_temp / L"veltashellext.dll").c_str(), FALSE));
    result = testsupport::RunProcess(L"\"" + strCopy + L"\" --remove-link");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)), result.exitCode);
}

// ---- Opening in Explorer, through a shell of the test's own ----

struct ShellCalls {
    std::vector<std::string> calls;
    HWND hFolderWindow = nullptr;
    // ShellExecute reports success with a value above 32, so 42 passes and a test sets a lower
    // number to make the call fail.
    INT_PTR nExecuteResult = 42;
    HRESULT hrSelect = S_OK;
};
// Global because the functions below take no context argument; they both record their calls here
// and read their prepared results from here.
ShellCalls g_shell;

HRESULT FindWindowOf(LPCITEMIDLIST, HWND* phWnd)
{
    g_shell.calls.push_back("find");
    *phWnd = g_shell.hFolderWindow;
    // S_FALSE with a null window means that no Explorer window shows the folder, which leads the
    // caller on to Execute.
    return g_shell.hFolderWindow ? S_OK : S_FALSE;
}
HINSTANCE WINAPI Execute(HWND, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT nShow)
{
    // Only the last part of the path is recorded, as the temporary folder in front of it would
    // make the expected text vary.
    g_shell.calls.push_back("execute " + Utf8(szVerb) + " " + Utf8(GetFileName(szFile).GetString()) + " " +
                            std::to_string(nShow));
    return reinterpret_cast<HINSTANCE>(g_shell.nExecuteResult);
}
HRESULT OpenAndSelect(LPCITEMIDLIST)
{
    g_shell.calls.push_back("select");
    return g_shell.hrSelect;
}
void Activate(HWND, int nShow)
{
    g_shell.calls.push_back("activate " + std::to_string(nShow));
}

class ExplorerTest : public AppCoreTest {
protected:
    // The record is reset before the functions are installed, so each test starts with no calls
    // and successful results.
    ExplorerTest()
    {
        g_shell = ShellCalls();
        m_shell = {FindWindowOf, Execute, OpenAndSelect, Activate};
        SetExplorerShell(&m_shell);
        CreateDirectoryW((m_temp / L"dir").c_str(), nullptr);
        appcoretest::WriteTextFile(m_temp / L"doc.xyz", "x");
    }
    // Taken out here, while m_shell still exists; members are destroyed only after this body has
    // run.
    ~ExplorerTest() override { SetExplorerShell(nullptr); }

    std::string Calls()
    {
        std::string text;
        for (const std::string& call : g_shell.calls)
            text += call + ";";
        return text;
    }

    ExplorerShell m_shell;
};

TEST_F(ExplorerTest, FoldersFilesAndMissingPaths)
{
    // A missing path counts as success and makes no shell call at all.
    EXPECT_EQ(S_OK, OpenFolderInExplorer((m_temp / L"missing").c_str()));
    EXPECT_EQ("", Calls());

    EXPECT_EQ(S_OK, OpenFolderInExplorer((m_temp / L"dir").c_str()));
    EXPECT_EQ("find;execute open dir 5;", Calls());

    g_shell = ShellCalls();
    // 2 is not above 32, so the open fails with E_FAIL and the number is logged.
    g_shell.nExecuteResult = 2;
    EXPECT_EQ(E_FAIL, OpenFolderInExplorer((m_temp / L"dir").c_str()));
    EXPECT_TRUE(m_log.Contains("return code:2"));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:(DWORD)hRet > 32"));

    g_shell = ShellCalls();
    // A file is selected in its folder directly, without the search for an open window.
    EXPECT_EQ(S_OK, OpenFolderInExplorer((m_temp / L"doc.xyz").c_str()));
    EXPECT_EQ("select;", Calls());

    g_shell.hrSelect = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, OpenFolderInExplorer((m_temp / L"doc.xyz").c_str()));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80070005: hr"));
}

TEST_F(ExplorerTest, AnExplorerShowingTheFolderAlreadyIsBroughtBack)
{
    // Created without WS_VISIBLE, so the first call meets a hidden window and activates it with 9
    // (SW_RESTORE); once shown, it gets 5 (SW_SHOW).
    CWindow wnd;
    wnd.Create(L"STATIC", nullptr, CRect(0, 0, 10, 10), L"explorer", WS_POPUP);
    ASSERT_TRUE(wnd.IsWindow());
    g_shell.hFolderWindow = wnd;
    EXPECT_EQ(S_OK, OpenFolderInExplorer((m_temp / L"dir").c_str()));  // hidden: restored
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(S_OK, OpenFolderInExplorer((m_temp / L"dir").c_str()));  // visible: shown
    EXPECT_EQ("find;activate 9;find;activate 5;", Calls());
    wnd.DestroyWindow();
}

TEST_F(ExplorerTest, OpenPathOpensDocumentsAndFallsBackToTheirFolder)
{
    EXPECT_EQ(S_OK, OpenPath((m_temp / L"doc.xyz").c_str()));
    g_shell.nExecuteResult = 31;  // no program for the document
    EXPECT_EQ(S_OK, OpenPath((m_temp / L"doc.xyz").c_str()));
    EXPECT_EQ(S_OK, OpenPath((m_temp / L"dir").c_str()));
    // The first call only executes the document. The second gets 31, falls back to selecting the
    // file and still returns S_OK. The third takes the folder route, find and then execute, where
    // 31 would have been a failure too if it were not a folder opened with
    EXPECT_EQ("execute open doc.xyz 5;execute open doc.xyz 5;select;find;execute open dir 5;", Calls());
}

}  // namespace

int main(int argc, char** argv)
{
    // The shell writes its folder values under HKEY_CURRENT_USER when it first starts in a
    // process; it does so here, before any test points HKEY_CURRENT_USER at a key of its own.
    appcoretest::StartShell();
    return logtest::RunTestsOrChild(argc, argv, L"--remove-link",
                                    [](int, wchar_t**) { return static_cast<int>(_RemoveShellNameSpaceLink()); });
}

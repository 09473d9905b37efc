/*
 * Gives the dialog tests a fake maintenance host, a driver for modal dialogs and small helpers for
 * files, texts and times. A global test environment installs the single Host() object before the
 * first test; the host records calls as lines of text and answers from fields that the tests set.
 * ModalDriver runs a test's steps one after another from a thread timer, while DoModal or Pump
 * dispatches messages. Host state outlives a test, so each test should call Reset before setting
 * its own answers. The lock covers the list of calls, not the answer fields.
 */
#include "maintenancetest.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <sstream>

namespace maintenancetest {

namespace {

// Installs the host before the first test and keeps GDI+ and the common controls up for the whole
// program.
class HostEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // ICC_LINK_CLASS adds the SysLink control to the classic set. A dialog whose template
        // names an unregistered window class normally cannot be created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_LINK_CLASS};
        ::InitCommonControlsEx(&icc);
        m_pGdiplus = new CGdiPlusStartup;
        SetMaintenanceHost(&Host());
    }
    void TearDown() override
    {
        // Deleted here rather than by a static destructor, so GDI+ shuts down while the program is
        // still running normally.
        delete m_pGdiplus;
        m_pGdiplus = nullptr;
    }

private:
    CGdiPlusStartup* m_pGdiplus = nullptr;
};

// The initializer runs before main, early enough for RUN_ALL_TESTS to see the environment.
// GoogleTest takes ownership of the object, so it must not be deleted here.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new HostEnvironment);

std::wstring Hex(UINT u)
{
    // Eight hex digits and the terminator fit easily. No prefix is written: MB_YESNO |
    // MB_ICONQUESTION becomes "24".
    wchar_t sz[16] = {};
    swprintf(sz, 16, L"%x", u);
    return sz;
}

std::wstring Text(LPCWSTR sz)
{
    // Building a std::wstring from a null pointer is undefined, and the marker lets a test tell
    // null from an empty string.
    return sz ? sz : L"(null)";
}

// A timer callback without a window gets no user pointer, so the driver is found through this
// global. Only one driver can be active at a time.
ModalDriver* g_pDriver = nullptr;

}  // namespace

FakeHost& Host()
{
    static FakeHost host;
    return host;
}

void FakeHost::Reset()
{
    strCachePath.Empty();
    hrCachePath = S_OK;
    strSyncRoot.Empty();
    strProgramFolder = L"C:\\Program Files\\Tessaly\\";
    strConfigFolder = L"C:\\users\\test\\Application Data\\Brenmoor\\Velta\\";
    hrSetSyncRoot = S_OK;
    nMessageBoxAnswer = IDOK;
    nYesNoAnswer = IDYES;
    onMessageBox = nullptr;
    ClearCalls();
}

void FakeHost::Record(const std::wstring& strCall)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(strCall);
}

std::vector<std::wstring> FakeHost::Calls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<std::wstring> FakeHost::CallsStartingWith(const wchar_t* szPrefix)
{
    std::vector<std::wstring> result;
    // Calls() takes the lock and returns a copy. Locking here as well would deadlock, because
    // std::mutex is not recursive.
    for (const std::wstring& call : Calls())
        if (call.compare(0, wcslen(szPrefix), szPrefix) == 0)
            result.push_back(call);
    return result;
}

void FakeHost::ClearCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

HRESULT FakeHost::GetCachePath(CString* pstrPath)
{
    *pstrPath = strCachePath;
    return hrCachePath;
}

HRESULT FakeHost::ReportAction(LPCWSTR szAction)
{
    Record(L"ReportAction " + Text(szAction));
    return S_OK;
}

HRESULT FakeHost::OpenClearCache()
{
    Record(L"OpenClearCache");
    return S_OK;
}

HRESULT FakeHost::OpenNotifySetting(int nValue)
{
    Record(L"OpenNotifySetting " + std::to_wstring(nValue));
    return S_OK;
}

HRESULT FakeHost::StartLogin(int nValue, int nPage)
{
    Record(L"StartLogin " + std::to_wstring(nValue) + L" " + std::to_wstring(nPage));
    return S_OK;
}

HRESULT FakeHost::UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip)
{
    Record(L"UnBind " + std::to_wstring(bShowLoginPage) + L" " + std::to_wstring(bOnlyShowToolTip));
    return S_OK;
}

CString FakeHost::GetSyncRoot()
{
    return strSyncRoot;
}

HRESULT FakeHost::SetSyncRoot(LPCWSTR szPath)
{
    Record(L"SetSyncRoot " + Text(szPath));
    // A simulated failure is recorded too but leaves the old root in place, as GetSyncRoot then
    // shows.
    if (SUCCEEDED(hrSetSyncRoot))
        strSyncRoot = szPath;
    return hrSetSyncRoot;
}

CString FakeHost::GetProgramFolder()
{
    return strProgramFolder;
}

CString FakeHost::GetConfigFolder()
{
    return strConfigFolder;
}

int FakeHost::MessageBox(HWND, LPCWSTR szText, LPCWSTR szCaption, UINT uType)
{
    Record(L"MessageBox " + Text(szText) + L"|" + Text(szCaption) + L"|" + Hex(uType));
    // The hook runs after the call is recorded, so it can already find this message box in
    // Calls().
    if (onMessageBox)
        onMessageBox();
    // The mask drops the icon bits: 0x40 leaves 0 (MB_OK) and gives nMessageBoxAnswer, 0x24 leaves
    // 4 (MB_YESNO) and gives nYesNoAnswer.
    return (uType & MB_TYPEMASK) == MB_OK ? nMessageBoxAnswer : nYesNoAnswer;
}

INT_PTR FakeHost::AskYesNo(HWND, LPCWSTR szText, LPCWSTR szTitle)
{
    Record(L"AskYesNo " + Text(szText) + L"|" + Text(szTitle));
    return nYesNoAnswer;
}

HINSTANCE FakeHost::ShellExecute(HWND, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParameters, int nShow)
{
    Record(L"ShellExecute " + Text(szVerb) + L"|" + Text(szFile) + L"|" + Text(szParameters) + L"|" +
           std::to_wstring(nShow));
    // ShellExecute reports success with a value above 32.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// ---- ModalDriver ----

ModalDriver::ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps))
{
    g_pDriver = this;
    m_dwStepStart = ::GetTickCount();
    // With no window the requested id is ignored, so the returned one must be kept for KillTimer.
    m_timer = ::SetTimer(nullptr, 0, 10, &ModalDriver::OnTimer);
}

ModalDriver::~ModalDriver()
{
    if (m_timer)
        ::KillTimer(nullptr, m_timer);
    g_pDriver = nullptr;
}

void CALLBACK ModalDriver::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer does not remove a WM_TIMER already queued, so a tick may arrive after the driver
    // is gone.
    if (g_pDriver)
        g_pDriver->Tick();
}

void ModalDriver::Tick()
{
    // Without this guard a nested loop would start the same step again, since m_next moves on only
    // after the step returns.
    static bool s_bInTick = false;
    if (s_bInTick || Finished())
        return;
    s_bInTick = true;  // a step may run a nested modal loop
    // The limit of 20 seconds applies to each step, and the unsigned subtraction stays right when
    // the tick count wraps.
    if (::GetTickCount() - m_dwStepStart > 20000) {
        ADD_FAILURE() << "step " << m_next << " did not finish";
        m_bTimedOut = true;
        m_next = m_steps.size();
        // Close what this thread shows, so that the modal run returns and the test can end.
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND hWnd, LPARAM) {
                ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
    } else if (m_steps[m_next]()) {
        ++m_next;
        m_dwStepStart = ::GetTickCount();
    }
    s_bInTick = false;
}

void ModalDriver::Pump()
{
    MSG msg;
    // The driver's timer keeps waking GetMessage, so Finished() is checked again even without
    // other messages; WM_QUIT (0) and an error (-1) both end the loop.
    while (!Finished() && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t sz[1024] = {};
    ::GetWindowTextW(hWnd, sz, 1024);
    return sz;
}

std::string Utf8(const std::wstring& text)
{
    // The first call only measures. Passing the length leaves out the terminator; empty text
    // yields 0 and an empty result.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

void MakeFile(const std::wstring& strPath, ULONGLONG ullSize)
{
    HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // On failure this returns from MakeFile only; the calling test goes on.
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << Utf8(strPath);
    // Moving the end of file sets the size without writing data, so files above 1 GiB are made
    // quickly.
    if (ullSize > 0) {
        LARGE_INTEGER li;
        li.QuadPart = static_cast<LONGLONG>(ullSize);
        ::SetFilePointerEx(hFile, li, nullptr, FILE_BEGIN);
        ::SetEndOfFile(hFile);
    }
    ::CloseHandle(hFile);
}

bool Exists(const std::wstring& strPath)
{
    // Also true for a folder.
    return ::GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILETIME HoursAgo(int nHours)
{
    FILETIME ft = {};
    ::GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    // FILETIME counts steps of 100 ns, 36000000000 to the hour; the 64-bit union carries the
    // borrow between the halves.
    u.QuadPart -= static_cast<ULONGLONG>(nHours) * 36000000000ULL;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    return ft;
}

}  // namespace maintenancetest

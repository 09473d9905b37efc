// What the maintenance dialogs' tests share: a host (maintenancehost.h) that records every outside
// call and answers as the test says, installed for the whole test program before any test runs, so
// no test reaches the engine, the user's settings, a real message box or a real command; and a
// driver that runs steps inside a dialog's modal loop.
#pragma once

#include "dlg/cleanup/maintenancehost.h"
#include "skingui/gdiplusstartup.h"

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace maintenancetest {

class FakeHost : public IMaintenanceHost {
public:
    // Answers; tests set them, Reset restores these.
    CString strCachePath;
    HRESULT hrCachePath = S_OK;
    CString strSyncRoot;
    CString strProgramFolder = L"C:\\Program Files\\Tessaly\\";
    CString strConfigFolder = L"C:\\users\\test\\Application Data\\Brenmoor\\Velta\\";
    HRESULT hrSetSyncRoot = S_OK;
    int nMessageBoxAnswer = IDOK;  // for boxes with OK only; others answer nYesNoAnswer
    int nYesNoAnswer = IDYES;
    // Run by MessageBox after recording, on the caller's thread (a test that acts while a box is up).
    std::function<void()> onMessageBox;

    void Reset();
    // Every call as one text: "MessageBox <text>|<caption>|<type hex>", "ShellExecute <verb>|<file>|<params>|<show>",
    // "ReportAction clearcache", ...
    std::vector<std::wstring> Calls();
    std::vector<std::wstring> CallsStartingWith(const wchar_t* szPrefix);
    void ClearCalls();

    HRESULT GetCachePath(CString* pstrPath) override;
    HRESULT ReportAction(LPCWSTR szAction) override;
    HRESULT OpenClearCache() override;
    HRESULT OpenNotifySetting(int nValue) override;
    HRESULT StartLogin(int nValue, int nPage) override;
    HRESULT UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip) override;
    CString GetSyncRoot() override;
    HRESULT SetSyncRoot(LPCWSTR szPath) override;
    CString GetProgramFolder() override;
    CString GetConfigFolder() override;
    int MessageBox(HWND hOwner, LPCWSTR szText, LPCWSTR szCaption, UINT uType) override;
    INT_PTR AskYesNo(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) override;
    HINSTANCE ShellExecute(HWND hWnd, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParameters, int nShow) override;

private:
    void Record(const std::wstring& strCall);

    std::mutex m_lock;
    std::vector<std::wstring> m_calls;
};

// The host installed for this test program.
FakeHost& Host();

// Runs steps on the calling thread while it sits in a modal loop (or in Pump): a thread timer
// calls the current step every 10 ms until it answers true, then the next one. After the last
// step, or when a step has not finished within 20 s (recorded as a failure), it stops.
class ModalDriver {
public:
    typedef std::function<bool()> Step;
    explicit ModalDriver(std::vector<Step> steps);
    ~ModalDriver();
    bool Finished() const { return m_next >= m_steps.size(); }
    bool TimedOut() const { return m_bTimedOut; }
    // Dispatches messages until every step ran (or the time ran out).
    void Pump();

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Tick();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    UINT_PTR m_timer = 0;
    DWORD m_dwStepStart = 0;
    bool m_bTimedOut = false;
};

std::wstring WindowText(HWND hWnd);
std::string Utf8(const std::wstring& text);
// A file of the given size (made by setting its end, so large ones cost no writing).
void MakeFile(const std::wstring& strPath, ULONGLONG ullSize = 0);
bool Exists(const std::wstring& strPath);
// FILETIME of now minus the given number of hours.
FILETIME HoursAgo(int nHours);

}  // namespace maintenancetest

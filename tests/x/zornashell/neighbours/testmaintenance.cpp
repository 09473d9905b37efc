// Recording forms of the maintenance dialogs that the main window holds as members: no window is
// made; each operation the main window calls is recorded (neighbourlog.h) as
// "<class>::<operation> <arguments>", and a modal run answers IDCANCEL.
#include "dlg/maindlgmembers.h"
#include "neighbourlog.h"

#include <string>

namespace {

// Also serves the lParam texts of the modal dialogs below: an lParam of 0 becomes a null pointer
// and is recorded as "(null)".
std::wstring Text(LPCWSTR sz)
{
    return sz ? sz : L"(null)";
}

}  // namespace

CClearCacheDlg::CClearCacheDlg() = default;
CClearCacheDlg::~CClearCacheDlg() = default;
// FALSE marks each message as not handled. No window is made for these dialogs, so the method is
// here for the class to link and not to do work.
BOOL CClearCacheDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
INT_PTR CClearCacheDlg::DoModal(HWND, LPARAM lParam)
{
    // Here lParam carries a pointer to a text. It is copied into the entry before the method
    // returns, so the caller may free the text afterwards.
    neighbours::Record(L"CClearCacheDlg::DoModal " + Text(reinterpret_cast<LPCWSTR>(lParam)));
    // The caller takes its path for a cancelled dialog at once, without waiting for a user.
    return IDCANCEL;
}

CCacheFullRemindDlg::CCacheFullRemindDlg() = default;
CCacheFullRemindDlg::~CCacheFullRemindDlg() = default;
BOOL CCacheFullRemindDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
HWND CCacheFullRemindDlg::Create(HWND, LPARAM lParam)
{
    // Here lParam is a plain number, unlike in CClearCacheDlg::DoModal, and is written in decimal.
    neighbours::Record(L"CCacheFullRemindDlg::Create " + std::to_wstring(lParam));
    // The null handle tells the caller that no window exists, so code that goes on only with a
    // valid handle stops here.
    return nullptr;
}

CCleanDiskDlg::CCleanDiskDlg() = default;
CCleanDiskDlg::~CCleanDiskDlg() = default;
BOOL CCleanDiskDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
// DoModal takes no path, so this entry is the only place where the log shows it. A test has to
// look for it ahead of the "CCleanDiskDlg::DoModal" entry.
void CCleanDiskDlg::SetCachePath(LPCWSTR szPath) { neighbours::Record(L"CCleanDiskDlg::SetCachePath " + Text(szPath)); }
INT_PTR CCleanDiskDlg::DoModal(HWND)
{
    neighbours::Record(L"CCleanDiskDlg::DoModal");
    return IDCANCEL;
}

CCleanSpaceDlg::CCleanSpaceDlg() = default;
CCleanSpaceDlg::~CCleanSpaceDlg() = default;
BOOL CCleanSpaceDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
// The handle is left out of the entry because its value differs from run to run and could not be
// compared with a fixed text.
void CCleanSpaceDlg::SetOwner(HWND) { neighbours::Record(L"CCleanSpaceDlg::SetOwner"); }
INT_PTR CCleanSpaceDlg::DoModal(HWND)
{
    neighbours::Record(L"CCleanSpaceDlg::DoModal");
    return IDCANCEL;
}

CAboutDlg::CAboutDlg() = default;
CAboutDlg::~CAboutDlg() = default;
BOOL CAboutDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
BOOL CAboutDlg::PreTranslateMessage(MSG*) { return FALSE; }
// Leaves its own entry, as do Create and Show, so a test can check the order of the three calls.
void CAboutDlg::SetVersion(LPCWSTR szVersion) { neighbours::Record(L"CAboutDlg::SetVersion " + Text(szVersion)); }
HWND CAboutDlg::Create(HWND)
{
    neighbours::Record(L"CAboutDlg::Create");
    return nullptr;
}
// Records the call even though Create answered null, because the object keeps no window state.
void CAboutDlg::Show() { neighbours::Record(L"CAboutDlg::Show"); }

CErrorReportDlg::CErrorReportDlg() = default;
CErrorReportDlg::~CErrorReportDlg() = default;
BOOL CErrorReportDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
HWND CErrorReportDlg::Create(HWND)
{
    neighbours::Record(L"CErrorReportDlg::Create");
    return nullptr;
}
// The text is recorded whether or not Create was called before.
void CErrorReportDlg::ShowError(LPCWSTR szErrInfo) { neighbours::Record(L"CErrorReportDlg::ShowError " + Text(szErrInfo)); }

CCompressedFixDlg::CCompressedFixDlg() = default;
CCompressedFixDlg::~CCompressedFixDlg() = default;
BOOL CCompressedFixDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
INT_PTR CCompressedFixDlg::DoModal(HWND, LPARAM lParam)
{
    // The lParam is again read as a text pointer and not as a number.
    neighbours::Record(L"CCompressedFixDlg::DoModal " + Text(reinterpret_cast<LPCWSTR>(lParam)));
    return IDCANCEL;
}

CRebindPathDlg::CRebindPathDlg() = default;
CRebindPathDlg::~CRebindPathDlg() = default;
BOOL CRebindPathDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
// Like CCleanSpaceDlg::SetOwner, it records the call without the handle.
void CRebindPathDlg::SetOwner(HWND) { neighbours::Record(L"CRebindPathDlg::SetOwner"); }
INT_PTR CRebindPathDlg::DoModal(HWND, LPARAM lParam)
{
    // The text arrives through lParam, while the owner is set by a separate call, so one run can
    // leave two entries.
    neighbours::Record(L"CRebindPathDlg::DoModal " + Text(reinterpret_cast<LPCWSTR>(lParam)));
    return IDCANCEL;
}

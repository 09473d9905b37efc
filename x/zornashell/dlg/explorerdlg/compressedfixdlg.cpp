/*
 * Shows a modal dialog for one file and switches off its file-system compression on a worker
 * thread. The repair button starts Work, which calls the replaceable decompress procedure and
 * posts its HRESULT and Windows error back as WM_REPAIR_DONE. OnRepairDone then ends the dialog,
 * or explains the failure and allows another try. The path is set before the worker starts and
 * only read afterwards, so the two threads share it without a lock.
 */
#include "dlg/explorerdlg/compressedfixdlg.h"

#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

#include <shlwapi.h>
#include <winioctl.h>

namespace {

constexpr int kClientWidth = 415;
constexpr int kClientHeight = 184;
constexpr SIZE kTemplateUnits = {277, 120};  // template 490, in dialog units

CString SystemErrorText(DWORD dwError)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer here, hence the cast
    // below. The buffer belongs to the caller and is freed once copied; an error code with no text
    // leaves the pointer null and gives an empty string.
    LPWSTR pszText = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     dwError, 0, reinterpret_cast<LPWSTR>(&pszText), 0, nullptr);
    CString strText(pszText ? pszText : L"");
    if (pszText)
        ::LocalFree(pszText);
    return strText;
}

}  // namespace

// The two failures return different codes on purpose: a failed open gives the Win32 error as an
// HRESULT (error 5 becomes 0x80070005), a refused control code gives plain E_FAIL. OnRepairDone
// shows a message only for E_FAIL.
HRESULT DecompressFile(LPCWSTR szPath, DWORD* pdwError)
{
    *pdwError = ERROR_SUCCESS;
    HANDLE hFile = ::CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        *pdwError = ::GetLastError();
        return HRESULT_FROM_WIN32(*pdwError);
    }
    USHORT uFormat = COMPRESSION_FORMAT_NONE;
    // Unused afterwards, but DeviceIoControl requires this pointer when no OVERLAPPED is passed.
    DWORD dwReturned = 0;
    HRESULT hr = S_OK;
    if (!::DeviceIoControl(hFile, FSCTL_SET_COMPRESSION, &uFormat, sizeof(uFormat), nullptr, 0, &dwReturned, nullptr)) {
        *pdwError = ::GetLastError();
        hr = E_FAIL;
    }
    ::CloseHandle(hFile);
    return hr;
}

BEGIN_MSG_MAP_IN_SOURCE(CCompressedFixDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_REPAIR_DONE, OnRepairDone)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kRepairId, OnRepair)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CCompressedFixDlg>)
END_MSG_MAP()

CCompressedFixDlg::CCompressedFixDlg() : m_decompress(&DecompressFile) {}
CCompressedFixDlg::~CCompressedFixDlg() = default;

INT_PTR CCompressedFixDlg::DoModal(HWND hParent, LPARAM lParam)
{
    return ATL::CDialogImpl<CCompressedFixDlg>::DoModal(hParent, lParam);
}

LRESULT CCompressedFixDlg::OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    m_bCloseRequested = FALSE;
    m_FontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    m_Background.Load(405, RT_RCDATA);
    m_Explain.SubclassWindow(GetDlgItem(kExplainId));
    m_Explain.SetBkColor(SKINGUI::VSP_NOCOLOR);
    m_Wait.SubclassWindow(GetDlgItem(kWaitId));
    m_Wait.SetBkColor(SKINGUI::VSP_NOCOLOR);

    SetClientSizeAtOrigin(m_hWnd, kClientWidth, kClientHeight);
    FitControlsIntoArea(m_hWnd, kTemplateUnits, {kClientWidth, kClientHeight});

    // The path is copied, so the caller's string need not outlive this message. A null parameter
    // leaves it empty, and a repair then fails at the open.
    m_strImagePath = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    CenterWindow(GetParent());
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CCompressedFixDlg::SetBusy(BOOL bBusy)
{
    GetDlgItem(kRepairId).EnableWindow(!bBusy);
    GetDlgItem(IDCANCEL).EnableWindow(!bBusy);
}

LRESULT CCompressedFixDlg::OnRepair(WORD, WORD, HWND, BOOL&)
{
    if (m_worker.IsRunning())
        return 0;
    m_worker.Join();
    SetWindowText(LoadResString(838));
    ::EnableMenuItem(GetSystemMenu(FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SetBusy(TRUE);
    // If the thread does not start, no WM_REPAIR_DONE will come, so the buttons are enabled again
    // right here.
    if (!m_worker.Start(&CCompressedFixDlg::Work, this)) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");
        SetBusy(FALSE);
    }
    return 0;
}

// Runs on the worker thread. The dialog object stays valid throughout because OnDestroy joins the
// worker before the window goes.
void CCompressedFixDlg::Work(void* pThis)
{
    auto* pDlg = static_cast<CCompressedFixDlg*>(pThis);
    DWORD dwError = ERROR_SUCCESS;
    const HRESULT hr = pDlg->m_decompress(pDlg->m_strImagePath, &dwError);
    ::PostMessageW(pDlg->m_hWnd, WM_REPAIR_DONE, static_cast<WPARAM>(hr), dwError);
}

LRESULT CCompressedFixDlg::OnRepairDone(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The message can arrive while the thread is still returning from Work. Joining first means
    // that IsRunning no longer holds back a retry or a cancel.
    m_worker.Join();
    const HRESULT hr = static_cast<HRESULT>(wParam);
    const DWORD dwError = static_cast<DWORD>(lParam);
    // Success is tested before the close request, so a repair that finished still returns
    // kRepairedResult. A failure after a close request ends with IDOK and shows no message.
    if (hr == S_OK) {
        EndDialog(kRepairedResult);
        return 0;
    }
    if (m_bCloseRequested) {
        EndDialog(IDOK);
        return 0;
    }
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
    // A file that cannot be opened gives no message; a refusal of the file system says why.
    if (hr == E_FAIL) {
        CString strMessage;
        if (dwError == ERROR_DISK_FULL) {
            // Cuts the path to its volume for the message, for example C:\data\image.bin to C:\.
            WCHAR szRoot[MAX_PATH] = {};
            lstrcpynW(szRoot, m_strImagePath, MAX_PATH);
            ::PathStripToRootW(szRoot);
            strMessage.Format(LoadResString(839), szRoot);
        } else {
            strMessage = SystemErrorText(dwError);
        }
        MaintenanceHost().MessageBox(m_hWnd, strMessage, LoadResString(146), MB_OK);
    }
    SetBusy(FALSE);
    return 0;
}

LRESULT CCompressedFixDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (!m_worker.IsRunning())
        EndDialog(IDCANCEL);
    return 0;
}

LRESULT CCompressedFixDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // While the worker runs (the main window closing the dialog), the dialog ends with its result.
    if (m_worker.IsRunning())
        m_bCloseRequested = TRUE;
    else
        EndDialog(IDOK);
    return 0;
}

LRESULT CCompressedFixDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Comes first because Work uses this object and its window handle.
    m_worker.Join();
    m_FontScaler.Detach();
    m_Background.Empty();
    bHandled = FALSE;
    return 0;
}

void CCompressedFixDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintTextureBand(m_hWnd, dc, m_Background, kClientHeight);
}

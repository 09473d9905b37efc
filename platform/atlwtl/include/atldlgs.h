// CFileDialog: the system's common dialog for choosing a file to open or a name to save under.
#pragma once

#include "atldef.h"
#include "atlwin.h"

#include <commdlg.h>

namespace WTL {

// GetOpenFileNameW or GetSaveFileNameW of comdlg32.dll, which is loaded from the system folder on
// the first call: imported, it would load with the program and bring the printing system with it,
// resident in every process whether or not a file dialog ever opens. FALSE, with
// ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND as the last error, when it cannot be loaded.
BOOL RunFileDialog(BOOL bOpenFileDialog, OPENFILENAMEW* pOfn);

// The dialog's set-up is m_ofn, which the caller may change before DoModal (lpstrTitle,
// lpstrInitialDir, ...). The chosen path comes back in m_szFileName, its file-name part in
// m_szFileTitle.
//
// lpszFilter is the system's form: pairs of a description and its patterns ("*.txt;*.log"), each
// ending with a zero, the whole list with an empty string (a second zero): L"Text\0*.txt\0\0".
// The dialog reads up to that end, so a filter without it makes it read past the text.
class CFileDialog {
public:
    OPENFILENAMEW m_ofn;
    BOOL m_bOpenFileDialog;
    WCHAR m_szFileTitle[_MAX_FNAME];
    WCHAR m_szFileName[MAX_PATH];

    // lpszDefExt: the extension added to a name typed without one (no dot); lpszFileName: the name
    // proposed (cut to MAX_PATH - 1 characters).
    explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = NULL, LPCWSTR lpszFileName = NULL,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = NULL,
                         HWND hWndParent = NULL)
        : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileTitle(), m_szFileName()
    {
        m_ofn.lStructSize = sizeof(m_ofn);
        m_ofn.hwndOwner = hWndParent;
        m_ofn.hInstance = ATL::_AtlBaseModule.GetResourceInstance();
        m_ofn.lpstrFilter = lpszFilter;
        m_ofn.lpstrFile = m_szFileName;
        m_ofn.nMaxFile = MAX_PATH;
        m_ofn.lpstrFileTitle = m_szFileTitle;
        m_ofn.nMaxFileTitle = _MAX_FNAME;
        m_ofn.lpstrDefExt = lpszDefExt;
        m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
        if (lpszFileName != NULL)
            ::lstrcpynW(m_szFileName, lpszFileName, MAX_PATH);
    }
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Runs the dialog modally over hWndParent (disabled meanwhile). IDOK with the choice in
    // m_szFileName; IDCANCEL when the user cancelled or the dialog failed (CommDlgExtendedError
    // tells which; a chosen path longer than the buffer is such a failure).
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow())
    {
        if (m_ofn.hwndOwner == NULL)
            m_ofn.hwndOwner = hWndParent;
        return RunFileDialog(m_bOpenFileDialog, &m_ofn) ? IDOK : IDCANCEL;
    }
};

} // namespace WTL

// ---------------------------------------------------------------------------------------------
// Property sheets of the common controls, with pages made from dialog templates.

#include <commctrl.h>
#include <prsht.h>

#include <vector>

namespace WTL {

// A page: T names its template (T::IDD) and its message map chains this one. The sheet creates
// the page's window when the page is first shown; the page object then receives its messages like
// a dialog object. The sheet's notifications reach T's handlers:
//   int OnSetActive()     0 to accept, -1 to refuse, or a page's template id to go there;
//   BOOL OnKillActive()   TRUE keeps the sheet on this page (after a message, for instance);
//   int OnApply()         PSNRET_NOERROR, or PSNRET_INVALID_NOCHANGEPAGE to keep the sheet open here;
//   void OnReset()        the sheet was cancelled.
// T declares its own to replace these defaults.
template <class T>
class ATL_NO_VTABLE CPropertyPageImpl : public ATL::CDialogImplBaseT<ATL::CWindow> {
public:
    PROPSHEETPAGEW m_psp;

    explicit CPropertyPageImpl(LPCWSTR szTitle = NULL) : m_psp(), m_record()
    {
        m_psp.dwSize = sizeof(m_psp);
        m_psp.dwFlags = PSP_USECALLBACK;
        m_psp.hInstance = ATL::_AtlBaseModule.GetResourceInstance();
        m_psp.pszTemplate = MAKEINTRESOURCEW(T::IDD);
        m_psp.pfnDlgProc = T::StartDialogProc;
        m_psp.pfnCallback = T::PropPageCallback;
        m_psp.lParam = reinterpret_cast<LPARAM>(this);
        SetTitle(szTitle);
    }
    CPropertyPageImpl(const CPropertyPageImpl&) = delete;
    CPropertyPageImpl& operator=(const CPropertyPageImpl&) = delete;

    operator PROPSHEETPAGEW*() { return &m_psp; }

    void SetTitle(LPCWSTR szTitle)
    {
        if (szTitle == NULL) {
            m_psp.dwFlags &= ~PSP_USETITLE;
            m_psp.pszTitle = NULL;
            return;
        }
        m_strTitle = szTitle;
        m_psp.pszTitle = m_strTitle;
        m_psp.dwFlags |= PSP_USETITLE;
    }

    // The sheet this page lies in.
    HWND GetPropertySheet() const { return ::GetParent(this->m_hWnd); }

    // The sheet is about to create the page's window: the window's first message hands it to this
    // object (as a dialog object's DoModal or Create does).
    static UINT CALLBACK PropPageCallback(HWND, UINT uMsg, LPPROPSHEETPAGEW ppsp)
    {
        if (uMsg != PSPCB_CREATE || ppsp == NULL)
            return 1;
        auto* pThis = reinterpret_cast<CPropertyPageImpl*>(ppsp->lParam);
        if (!pThis->PrepareCreate(pThis->m_record))
            return 0;
        ATL::winimpl::ExchangeCreateRecord(&pThis->m_record);
        return 1;
    }

    int OnSetActive() { return 0; }
    BOOL OnKillActive() { return FALSE; }
    int OnApply() { return PSNRET_NOERROR; }
    void OnReset() {}

    BEGIN_MSG_MAP(CPropertyPageImpl)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

private:
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        const NMHDR* pnmh = reinterpret_cast<const NMHDR*>(lParam);
        // Only the sheet's own notifications; a control's go to the page's own handlers.
        if (pnmh == NULL || pnmh->hwndFrom != GetPropertySheet()) {
            bHandled = FALSE;
            return 0;
        }
        T* pT = static_cast<T*>(this);
        switch (pnmh->code) {
        case PSN_SETACTIVE:
            return pT->OnSetActive();
        case PSN_KILLACTIVE:
            return pT->OnKillActive();
        case PSN_APPLY:
            return pT->OnApply();
        case PSN_RESET:
            pT->OnReset();
            return 0;
        default:
            bHandled = FALSE;
            return 0;
        }
    }

    ATL::winimpl::CreateRecord m_record;
    ATL::CString m_strTitle;
};

// A sheet: T adds its pages (AddPage) and runs it (DoModal). When the sheet window has been made,
// it is subclassed to T's message map and T::OnSheetInitialized() runs (T may declare its own);
// T::OnSheetPreCreate(DLGTEMPLATE*) may change the sheet's template before the window is made.
// The pages handed in belong to the sheet from AddPage on: DoModal gives them to the system, and
// any it did not take are destroyed. One sheet per thread runs at a time.
template <class T>
class ATL_NO_VTABLE CPropertySheetImpl : public ATL::CWindowImplBaseT<ATL::CWindow> {
public:
    PROPSHEETHEADERW m_psh;

    explicit CPropertySheetImpl(LPCWSTR szTitle = NULL, UINT uStartPage = 0, HWND hWndParent = NULL) : m_psh()
    {
        m_psh.dwSize = sizeof(m_psh);
        m_psh.dwFlags = PSH_USECALLBACK;
        m_psh.hInstance = ATL::_AtlBaseModule.GetResourceInstance();
        m_psh.nStartPage = uStartPage;
        m_psh.hwndParent = hWndParent;
        m_psh.pfnCallback = T::PropSheetCallback;
        SetTitle(szTitle);
    }
    ~CPropertySheetImpl() override { RemoveAllPages(); }
    CPropertySheetImpl(const CPropertySheetImpl&) = delete;
    CPropertySheetImpl& operator=(const CPropertySheetImpl&) = delete;

    void SetTitle(LPCWSTR szTitle)
    {
        m_strTitle = szTitle != NULL ? szTitle : L"";
        m_psh.pszCaption = m_strTitle;
        if (this->m_hWnd != NULL)
            ::SetWindowTextW(this->m_hWnd, m_strTitle);
    }
    void SetActivePage(int nPage) { m_psh.nStartPage = nPage; }

    BOOL AddPage(PROPSHEETPAGEW* pPage)
    {
        HPROPSHEETPAGE hPage = ::CreatePropertySheetPageW(pPage);
        if (hPage == NULL)
            return FALSE;
        m_pages.push_back(hPage);
        return TRUE;
    }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Destroys the pages that no sheet window has taken.
    void RemoveAllPages()
    {
        for (HPROPSHEETPAGE hPage : m_pages)
            ::DestroyPropertySheetPage(hPage);
        m_pages.clear();
    }

    // Runs the sheet modally over hWndParent (unless a parent was given at construction); the
    // system's result, -1 when the sheet could not be shown.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow())
    {
        if (this->m_hWnd != NULL)
            return -1;
        if (m_psh.hwndParent == NULL)
            m_psh.hwndParent = hWndParent;
        m_psh.dwFlags &= ~PSH_MODELESS;
        m_psh.nPages = static_cast<UINT>(m_pages.size());
        m_psh.phpage = m_pages.empty() ? NULL : m_pages.data();
        T*& pCurrent = CurrentSheet();
        T* pSaved = pCurrent;
        pCurrent = static_cast<T*>(this);
        const INT_PTR nResult = ::PropertySheetW(&m_psh);
        pCurrent = pSaved;
        RemoveAllPages();  // only when the system never took them
        m_psh.phpage = NULL;
        m_psh.nPages = 0;
        return nResult;
    }

    // The sheet's operations (its window must exist).
    BOOL SetActivePageByIndex(int nPage)
    {
        return static_cast<BOOL>(::SendMessageW(this->m_hWnd, PSM_SETCURSEL, nPage, 0));
    }
    HWND GetTabControl() const
    {
        return reinterpret_cast<HWND>(::SendMessageW(this->m_hWnd, PSM_GETTABCONTROL, 0, 0));
    }
    BOOL PressButton(int nButton) { return static_cast<BOOL>(::SendMessageW(this->m_hWnd, PSM_PRESSBUTTON, nButton, 0)); }

    void OnSheetPreCreate(DLGTEMPLATE*) {}
    void OnSheetInitialized() {}

    static int CALLBACK PropSheetCallback(HWND hWnd, UINT uMsg, LPARAM lParam)
    {
        T* pThis = CurrentSheet();
        if (pThis == NULL)
            return 0;
        if (uMsg == PSCB_PRECREATE) {
            if (lParam != 0)
                pThis->OnSheetPreCreate(reinterpret_cast<DLGTEMPLATE*>(lParam));
        } else if (uMsg == PSCB_INITIALIZED) {
            pThis->SubclassWindow(hWnd);
            // The pages live in the window now.
            pThis->m_pages.clear();
            pThis->OnSheetInitialized();
        }
        return 0;
    }

private:
    static T*& CurrentSheet()
    {
        static thread_local T* s_pSheet = NULL;
        return s_pSheet;
    }

    ATL::CString m_strTitle;
    std::vector<HPROPSHEETPAGE> m_pages;
};

// Data exchange between a dialog's controls and its members. bSave FALSE puts the members into
// the controls, TRUE reads them back. A control that cannot be read beeps, takes the focus and
// makes the exchange fail (FALSE); the member keeps its value.
template <class T>
class CWinDataExchange {
public:
    BOOL DDX_Check(UINT nId, int& nValue, BOOL bSave)
    {
        const HWND hCtrl = ::GetDlgItem(static_cast<T*>(this)->m_hWnd, nId);
        if (bSave) {
            nValue = static_cast<int>(::SendMessageW(hCtrl, BM_GETCHECK, 0, 0));
        } else {
            if (nValue < 0 || nValue > 2)
                nValue = 0;
            ::SendMessageW(hCtrl, BM_SETCHECK, nValue, 0);
        }
        return TRUE;
    }
    BOOL DDX_Int(UINT nId, int& nValue, BOOL bSave)
    {
        const HWND hDlg = static_cast<T*>(this)->m_hWnd;
        if (!bSave)
            return ::SetDlgItemInt(hDlg, nId, static_cast<UINT>(nValue), TRUE);
        BOOL bOk = FALSE;
        const int nRead = static_cast<int>(::GetDlgItemInt(hDlg, nId, &bOk, TRUE));
        if (!bOk) {
            nValue = 0;
            return OnDataExchangeError(nId);
        }
        nValue = nRead;
        return TRUE;
    }
    BOOL DDX_Text(UINT nId, ATL::CString& strValue, BOOL bSave)
    {
        const HWND hDlg = static_cast<T*>(this)->m_hWnd;
        if (!bSave)
            return ::SetDlgItemTextW(hDlg, nId, strValue);
        const HWND hCtrl = ::GetDlgItem(hDlg, nId);
        if (hCtrl == NULL)
            return OnDataExchangeError(nId);
        const int nLength = ::GetWindowTextLengthW(hCtrl);
        std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1, L'\0');
        ::GetWindowTextW(hCtrl, buffer.data(), nLength + 1);
        strValue = buffer.data();
        return TRUE;
    }
    BOOL OnDataExchangeError(UINT nId)
    {
        ::MessageBeep(0xFFFFFFFF);
        const HWND hCtrl = ::GetDlgItem(static_cast<T*>(this)->m_hWnd, nId);
        if (hCtrl != NULL)
            ::SetFocus(hCtrl);
        return FALSE;
    }
};

} // namespace WTL

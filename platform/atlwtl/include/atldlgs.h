// CFileDialog: the system's common dialog for choosing a file to open or a name to save under.
#pragma once

#include "atldef.h"
#include "atlwin.h"

#include <commdlg.h>

namespace WTL {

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
        const BOOL bOk = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
        return bOk ? IDOK : IDCANCEL;
    }
};

} // namespace WTL

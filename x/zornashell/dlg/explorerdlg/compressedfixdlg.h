// CCompressedFixDlg: the virtual-disk image (the "map file") cannot be used while the file system
// keeps it compressed. "自動修復" switches the compression off on a worker thread; a refusal shows
// why (a full volume by its root, else the system's text) and the user may try again or cancel.
//
// The worker touches no window: it posts its result, and the dialog shows it. The dialog waits for
// the worker before its window goes (the Close command and both buttons are off while it runs).
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/cleanup/workerthread.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>

class CCompressedFixDlg : public ATL::CDialogImpl<CCompressedFixDlg>,
                          public WTL::CDoubleBufferImpl<CCompressedFixDlg> {
public:
    enum { IDD = 490 };
    static constexpr int kExplainId = 1274;
    static constexpr int kWaitId = 1275;
    static constexpr int kRepairId = 1273;
    static constexpr int kRepairedResult = 1265;
    static constexpr UINT WM_REPAIR_DONE = WM_APP + 3;

    // Switches the file's compression off: S_OK, or a failure with the Windows error in *pdwError.
    typedef std::function<HRESULT(LPCWSTR szPath, DWORD* pdwError)> DecompressProc;

    CCompressedFixDlg();
    ~CCompressedFixDlg() override;

    // Modal; lParam points to the image's path. 1 closed, 2 cancelled, 1265 repaired.
    INT_PTR DoModal(HWND hParent, LPARAM lParam);
    // Tests: how the file is decompressed (the program's opens it and sends FSCTL_SET_COMPRESSION).
    void SetDecompressProc(DecompressProc proc) { m_decompress = std::move(proc); }

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRepair(WORD, WORD, HWND, BOOL&);
    LRESULT OnRepairDone(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    static void Work(void* pThis);
    void SetBusy(BOOL bBusy);

    CDlgFontScaler m_FontScaler;  // the template laid out at 96 dots per inch, as its 415 x 184 picture
    CString m_strImagePath;
    CGdiPlusBitmapResource m_Background;
    CSkinStatic m_Explain;
    CSkinStatic m_Wait;
    CWorkerThread m_worker;
    DecompressProc m_decompress;
    BOOL m_bCloseRequested = FALSE;
};

// Opens the file for reading and writing and sends FSCTL_SET_COMPRESSION with
// COMPRESSION_FORMAT_NONE.
HRESULT DecompressFile(LPCWSTR szPath, DWORD* pdwError);

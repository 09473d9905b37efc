// CDiskToFolderDlg: the modal dialog that changes a virtual disk into a plain sync folder. It
// walks the user through four pages: the disk's password (when the default one did not open it),
// the choice of the folder while the drive is sized, the copy, and the end. The file work and the
// rule that the image is deleted only after a proven complete copy are CDiskConversion's.
//
// The caller (the virtual-drive page) has closed the option sheet, unbound the sync folder, tried
// to mount the image with the default password and put the engine into the logging-in state; it
// sets m_bNeedPassword and m_strDrive from the mount, then calls DoModal. Whatever happens, the
// engine is asked to log in again after the dialog ends.
//
// Threads: the size count and the copy run on the process's pool and touch no window: they post
// their end to the page that owns them. A page that goes away stops its size count and waits for
// it. The copy cannot be stopped; the dialog refuses to close while it runs.
#pragma once

#include "ctrl/normalbtn.h"
#include "dlg/optiondlg/diskconversion.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"
#include "zornahelper/zornahelper.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

// From the pages to the container (sent), and from the pool to a page (posted).
constexpr UINT WM_DTF_CONVERT = WM_APP + 1;     // lParam: const DtfConvertRequest*
constexpr UINT WM_DTF_CANCEL = WM_APP + 2;
constexpr UINT WM_DTF_CONVERTED = WM_APP + 3;
constexpr UINT WM_DTF_RELOGIN = WM_APP + 4;
constexpr UINT WM_DTF_MOUNTED = WM_APP + 5;     // lParam: the drive root (LPCWSTR)
constexpr UINT WM_DTF_PSWCANCEL = WM_APP + 6;
constexpr UINT WM_DTF_COUNTED = WM_APP + 7;     // to the folder page; lParam: the job
constexpr UINT WM_DTF_COPIED = WM_APP + 8;      // to the conversion page; lParam: the job

// A size count on the pool, shared by the page and the pool task.
struct DtfCountJob {
    CString strRoot;
    HWND hNotify = nullptr;
    DiskCount count;
    std::atomic<bool> bStop{false};
};

// A copy on the pool, shared by the page and the pool task.
struct DtfCopyJob {
    CString strSource;
    CString strTarget;
    HWND hNotify = nullptr;
    DiskCopyResult result;
    std::atomic<ULONGLONG> llCopied{0};
};

struct DtfConvertRequest {
    ULONGLONG ullNeeded = 0;
    CString strFolder;
    std::shared_ptr<DtfCountJob> count;
};

// Where the dialog's messages go: the text and detail lines of a message box, or the text of an
// error balloon on an edit. Tests answer them; by default they are shown.
struct DtfMessageSinks {
    std::function<void(HWND hOwner, const CString& strText, const std::vector<CString>& vecLines)> fnMessage;
    std::function<void(HWND hEdit, const CString& strText)> fnTip;
};

// What the four pages share: the gradient, the header picture and the icon beside the label.
template <class T>
class CDtfPageImpl : public ATL::CDialogImpl<T> {
public:
    void Setup(CZornahelper* pGateway, const DtfMessageSinks* pSinks)
    {
        m_pGateway = pGateway;
        m_pSinks = pSinks;
    }

    BEGIN_MSG_MAP(CDtfPageImpl)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    END_MSG_MAP()

protected:
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    }
    void LoadPictures(UINT nHeader, UINT nIcon, int nLabel, int nIconDrop = -1);
    void Message(UINT nStringId, const std::vector<CString>& vecLines = std::vector<CString>()) const;
    void MessageText(const CString& strText, const std::vector<CString>& vecLines = std::vector<CString>()) const;
    void SkinButton(CNormalBtn& button, int nId);

    CZornahelper* m_pGateway = nullptr;
    const DtfMessageSinks* m_pSinks = nullptr;
    CGdiPlusBitmapResource m_header;
    CGdiPlusBitmapResource m_icon;
    int m_nLabel = 0;
    int m_nIconDrop = -1;  // how far the icon sits above the label's top; -1: centred on it
};

class CDiskPassWordDlg : public CDtfPageImpl<CDiskPassWordDlg> {
public:
    enum { IDD = 520, kLabel = 1357, kPassword = 1359, kNext = IDOK, kCancel = 1358 };
    CString m_strImagePath;

    BEGIN_MSG_MAP(CDiskPassWordDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_ID_HANDLER(kNext, OnNext)
        COMMAND_ID_HANDLER(kCancel, OnCancel)
        CHAIN_MSG_MAP(CDtfPageImpl<CDiskPassWordDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    CSkinStatic m_label;
    CNormalBtn m_btnNext;
    CNormalBtn m_btnCancel;
};

class CBindFolderDlg : public CDtfPageImpl<CBindFolderDlg> {
public:
    enum {
        IDD = 523, kLabel = 1248, kFolder = 1247, kChoose = 1250, kFree = 1354, kNeeded = 1355, kShort = 1356,
        kNext = 1352, kCancel = 1353
    };
    ~CBindFolderDlg() override;

    // Stores the drive root and starts sizing it.
    void SetDrive(LPCWSTR szDrive);
    // The free-space check for a folder (also after the count has finished, and on Next).
    void UpdateSpace(const CString& strFolder);
    // Takes a folder as the browser would (tests choose without the browser); FALSE, with the
    // browser's messages, when it is refused.
    BOOL ChooseFolder(const CString& strFolder);
    bool IsCounting() const { return m_job && !m_job->count.bDone.load(std::memory_order_acquire); }

    CString m_strDrive;
    CString m_strFolder;
    CString m_strSpaceError;

    BEGIN_MSG_MAP(CBindFolderDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_DTF_COUNTED, OnCounted)
        COMMAND_ID_HANDLER(kChoose, OnChoose)
        COMMAND_ID_HANDLER(kNext, OnNext)
        COMMAND_ID_HANDLER(kCancel, OnCancel)
        CHAIN_MSG_MAP(CDtfPageImpl<CBindFolderDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCounted(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnChoose(WORD, WORD, HWND, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    // Stops a running size count and waits for it (bounded: the job is shared, so a count that
    // does not stop in time finds nothing of the page when it ends).
    void StopCount();
    void ShowLine(CSkinStatic& line, const CString& strText);

    std::shared_ptr<DtfCountJob> m_job;
    UINT m_uiCountTask = 0;
    CSkinStatic m_label;
    CSkinStatic m_lineFree;
    CSkinStatic m_lineNeeded;
    CSkinStatic m_lineShort;
    CNormalBtn m_btnChoose;
    CNormalBtn m_btnNext;
    CNormalBtn m_btnCancel;
};

class CConvertingDlg : public CDtfPageImpl<CConvertingDlg> {
public:
    enum { IDD = 524, kLabel = 1295, kBar = 1279, kWarning = 1296, kTimer = 0, kTimerMs = 300 };
    ~CConvertingDlg() override;

    // Starts the copy of szSource into szTarget (with its trailing backslash).
    void StartConvert(LPCWSTR szSource, LPCWSTR szTarget, ULONGLONG ullTotal);
    const std::shared_ptr<DtfCopyJob>& Job() const { return m_job; }
    double Progress() const;

    BEGIN_MSG_MAP(CConvertingDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DTF_COPIED, OnCopied)
        CHAIN_MSG_MAP(CDtfPageImpl<CConvertingDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCopied(UINT, WPARAM, LPARAM lParam, BOOL&);

    std::shared_ptr<DtfCopyJob> m_job;
    UINT m_uiCopyTask = 0;
    ULONGLONG m_ullTotal = 0;
    CSkinStatic m_label;
    CSkinStatic m_warning;
    CSkinProgress m_bar;
};

class CMoveFilsFinishedDlg : public CDtfPageImpl<CMoveFilsFinishedDlg> {
public:
    enum { IDD = 525, kLabel = 1297, kRelogin = IDOK };
    // The label after a change that kept the image.
    void SetFailed();

    BEGIN_MSG_MAP(CMoveFilsFinishedDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(kRelogin, OnRelogin)
        CHAIN_MSG_MAP(CDtfPageImpl<CMoveFilsFinishedDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRelogin(WORD, WORD, HWND, BOOL&);

    CSkinStatic m_label;
    CNormalBtn m_btnRelogin;
};

class CDiskToFolderDlg : public ATL::CDialogImpl<CDiskToFolderDlg>, public WTL::CDoubleBufferImpl<CDiskToFolderDlg> {
public:
    enum { IDD = 5050, kWidth = 450, kHeight = 389 };

    explicit CDiskToFolderDlg(CZornahelper& gateway = CZornahelper::Instance());
    ~CDiskToFolderDlg() override;

    void SetDiskInfo(const CString& strImagePath, const CString& strUserId);
    // Runs the dialog, then asks the engine to log in again; 1 or 2.
    INT_PTR DoModal(HWND hParent = ::GetActiveWindow());
    void SetMessageSinks(DtfMessageSinks sinks);

    BOOL m_bNeedPassword = FALSE;
    CString m_strDrive;

    // For tests: the pages and the outcome of the end.
    CDiskPassWordDlg& PasswordPage() { return m_pagePassword; }
    CBindFolderDlg& FolderPage() { return m_pageFolder; }
    CConvertingDlg& ConvertingPage() { return m_pageConverting; }
    CMoveFilsFinishedDlg& FinishedPage() { return m_pageFinished; }
    BOOL IsConverting() const { return m_bConverting; }
    BOOL IsConvertFinished() const { return m_bConvertFinished; }
    CDiskConversion::Outcome GetOutcome() const { return m_outcome; }

    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CDiskToFolderDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DTF_CONVERT, OnConvert)
        MESSAGE_HANDLER(WM_DTF_CANCEL, OnCancel)
        MESSAGE_HANDLER(WM_DTF_CONVERTED, OnConverted)
        MESSAGE_HANDLER(WM_DTF_RELOGIN, OnRelogin)
        MESSAGE_HANDLER(WM_DTF_MOUNTED, OnMounted)
        MESSAGE_HANDLER(WM_DTF_PSWCANCEL, OnPswCancel)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CDiskToFolderDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnConvert(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCancel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnConverted(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRelogin(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMounted(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnPswCancel(UINT, WPARAM, LPARAM, BOOL&);
    void ShowOnly(HWND hPage);
    // Unmount, history, deletion and report; the user is told when the image stays.
    void FinishConversion();

    CZornahelper& m_gateway;
    CGdiPlusBitmapResource m_background;
    CDiskPassWordDlg m_pagePassword;
    CMoveFilsFinishedDlg m_pageFinished;
    CBindFolderDlg m_pageFolder;
    CConvertingDlg m_pageConverting;
    BOOL m_bConverting = FALSE;
    BOOL m_bConvertFinished = FALSE;
    CString m_strImagePath;
    CString m_strUserId;
    CString m_strTarget;
    std::shared_ptr<DtfCountJob> m_count;
    ZornaState m_savedState;
    CDiskConversion::Outcome m_outcome = CDiskConversion::kIncomplete;
    DtfMessageSinks m_sinks;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
};

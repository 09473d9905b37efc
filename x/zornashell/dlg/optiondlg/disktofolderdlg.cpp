/*
 * Leads the user through moving the files of a mounted virtual disk into a plain folder, with four
 * child pages inside one container dialog. A page reports to the container by message, and the
 * container keeps the shared data and decides which page is visible. The usual path is password
 * (only if needed), folder choice, copying, finished. Counting and copying run on pool threads on
 * job objects held by shared_ptr, and they post a message when done. The page windows must exist
 * before a job starts, because the job stores the window to notify.
 */
#include "dlg/optiondlg/disktofolderdlg.h"

#include "common/filehlper.h"
#include "ctrl/messagedlg.h"
#include "ctrl/validateedit.h"
#include "errorcheck/errorcheck.h"
#include "miscobj/bindhelper/bindhelper.h"
#include "threadmanage/threadmanage.h"
#include "uitheme/uitheme.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

#include <gdiplus.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr UINT kCaption = 146;            // "Tessaly"
constexpr UINT kDialogTitle = 10124;
constexpr UINT kBrowseTitle = 184;
constexpr UINT kChooseFolder = 811;
constexpr UINT kWrongPassword = 341;
constexpr UINT kEnterPassword = 342;
constexpr UINT kFreeSpace = 10025;
constexpr UINT kNeededSpace = 10026;
constexpr UINT kNotEnoughSpace = 10027;
constexpr UINT kBusy = 10028;
constexpr UINT kMoving = 10029;
constexpr UINT kCounting = 10031;
constexpr UINT kOnTheDrive = 10132;
constexpr UINT kUnreadable = 10133;
constexpr UINT kEmptyDrive = 10134;
constexpr UINT kCopyIncomplete = 10135;
constexpr UINT kNotFinished = 10136;
constexpr UINT kImageStays = 10137;
constexpr UINT kFinishedFailed = 10138;
constexpr UINT kPictureBackground = 701;
constexpr UINT kPictureStep1 = 718;
constexpr UINT kPictureStep2 = 720;
constexpr UINT kPictureStep3 = 721;
constexpr UINT kPictureInfo = 697;
constexpr UINT kPictureSuccess = 712;
constexpr UINT kIconId = 128;
constexpr int kIconGap = 5;
// Bounds the time StopCount can hold up the user-interface thread while the count winds down.
constexpr DWORD kCountStopWaitMs = 5000;
const COLORREF kLineColor = RGB(182, 174, 172);
constexpr int kButtonFont = 2;
constexpr int kTextFont = 0;

Gdiplus::Color Rgb(BYTE r, BYTE g, BYTE b) { return Gdiplus::Color(255, r, g, b); }

// The pages' and the container's ground: a vertical gradient, then a picture at the top left.
void PaintGround(HDC hDC, const RECT& rc, Gdiplus::Bitmap* pHeader)
{
    Gdiplus::Graphics graphics(hDC);
    const INT h = rc.bottom - rc.top;
    // The gradient line starts one pixel above the area and ends one below it, because a linear
    // gradient brush repeats beyond its ends and a repeated edge colour could show in the first or
    // last row.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, -1), Gdiplus::Point(0, h + 1), Rgb(175, 216, 245),
                                       Rgb(241, 249, 255));
    const Gdiplus::Color colors[] = {Rgb(175, 216, 245), Rgb(237, 247, 253), Rgb(241, 249, 255)};
    const Gdiplus::REAL positions[] = {0.0f, 0.3f, 1.0f};
    // These colours replace the two given to the constructor. The positions are fractions of the
    // gradient line and have to run from 0 to 1: with h = 400 the middle colour lies near y = 120.
    brush.SetInterpolationColors(colors, positions, 3);
    graphics.FillRectangle(&brush, 0, 0, rc.right - rc.left, h);
    // A picture that did not load leaves the plain gradient. The explicit width and height draw it
    // pixel for pixel, whatever resolution the image file declares.
    if (pHeader)
        graphics.DrawImage(pHeader, 0, 0, pHeader->GetWidth(), pHeader->GetHeight());
}

void RunCount(LPVOID pParam)
{
    // Takes over the heap-allocated shared_ptr made in SetDrive. This reference keeps the job
    // alive until the function returns, even if the page has been destroyed or has moved on to
    // another job.
    std::unique_ptr<std::shared_ptr<DtfCountJob>> holder(static_cast<std::shared_ptr<DtfCountJob>*>(pParam));
    DtfCountJob& job = **holder;
    // The end is posted, not sent: the user-interface thread may be waiting for this very task in
    // StopCount, and a sent message would make the two wait for each other.
    CDiskConversion::Count(job.strRoot, job.count, &job.bStop);
    ::PostMessageW(job.hNotify, WM_DTF_COUNTED, 0, reinterpret_cast<LPARAM>(&job));
}

void RunCopy(LPVOID pParam)
{
    // Same ownership as in RunCount. The result has plain fields that this thread alone writes
    // during the copy; the user-interface thread reads them after WM_DTF_COPIED, and until then
    // only the atomic llCopied.
    std::unique_ptr<std::shared_ptr<DtfCopyJob>> holder(static_cast<std::shared_ptr<DtfCopyJob>*>(pParam));
    DtfCopyJob& job = **holder;
    CDiskConversion::Copy(job.strSource, job.strTarget, job.result, job.llCopied);
    ::PostMessageW(job.hNotify, WM_DTF_COPIED, 0, reinterpret_cast<LPARAM>(&job));
}

// The browser's OK button is enabled only for a folder that may receive the drive's files.
int CALLBACK BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    if (uMsg == BFFM_SELCHANGED) {
        wchar_t szPath[MAX_PATH] = {};
        const BOOL bPath = ::SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), szPath);
        // This is the buffer of m_strDrive, handed over through BROWSEINFOW::lParam, so the string
        // must not change while the browser is open.
        const LPCWSTR szDrive = reinterpret_cast<LPCWSTR>(lpData);
        // Entries without a file system path fail at bPath, before the other two tests look at
        // szPath.
        const BOOL bOk = bPath && ::PathIsDirectoryW(szPath) &&
                         CDiskConversion::CheckTarget(szPath, szDrive) == CDiskConversion::kTargetOk;
        ::SendMessageW(hWnd, BFFM_ENABLEOK, 0, bOk);
    }
    return 0;
}

}  // namespace

// ---- What the pages share ----

template <class T>
LRESULT CDtfPageImpl<T>::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HDC hDC = reinterpret_cast<HDC>(wParam);
    RECT rc = {};
    this->GetClientRect(&rc);
    PaintGround(hDC, rc, m_header.GetBitmap());
    Gdiplus::Bitmap* pIcon = m_icon.GetBitmap();
    HWND hLabel = this->GetDlgItem(m_nLabel);
    if (pIcon && hLabel) {
        RECT rcLabel = {};
        ::GetWindowRect(hLabel, &rcLabel);
        ::MapWindowPoints(nullptr, this->m_hWnd, reinterpret_cast<POINT*>(&rcLabel), 2);
        const int nIconW = static_cast<int>(pIcon->GetWidth());
        const int nIconH = static_cast<int>(pIcon->GetHeight());
        // With a drop of 0 or more the icon's top lies that many pixels above the label's top. A
        // negative drop centres the icon on the label: label top 100 and height 20 with an icon 32
        // high give 100 - (32 - 20) / 2 = 94, so both have their middle at 110.
        const int y = m_nIconDrop >= 0 ? rcLabel.top - m_nIconDrop
                                       : rcLabel.top - (nIconH - (rcLabel.bottom - rcLabel.top)) / 2;
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pIcon, rcLabel.left - nIconW - kIconGap, y, nIconW, nIconH);
    }
    // Nonzero tells Windows that the background is done, so it does not erase over the pictures.
    return 1;
}

template <class T>
void CDtfPageImpl<T>::LoadPictures(UINT nHeader, UINT nIcon, int nLabel, int nIconDrop)
{
    m_header.Load(nHeader, RT_RCDATA);
    m_icon.Load(nIcon, RT_RCDATA);
    m_nLabel = nLabel;
    m_nIconDrop = nIconDrop;
}

template <class T>
void CDtfPageImpl<T>::Message(UINT nStringId, const std::vector<CString>& vecLines) const
{
    MessageText(LoadResString(nStringId), vecLines);
}

template <class T>
void CDtfPageImpl<T>::MessageText(const CString& strText, const std::vector<CString>& vecLines) const
{
    // The owner is the active window and not the page: a page is only a child, and the box has to
    // block the whole dialog.
    m_pSinks->fnMessage(::GetActiveWindow(), strText, vecLines);
}

template <class T>
void CDtfPageImpl<T>::SkinButton(CNormalBtn& button, int nId)
{
    button.SubclassWindow(this->GetDlgItem(nId));
    button.SetBkColor(Gdiplus::Color::White);
    button.SetFont(CUITheme::Instance().GetFont(kButtonFont));
}

// The template's member functions are defined in this source file, so each page class has to be
// instantiated here. A new page class without its line would fail to link.
template class CDtfPageImpl<CDiskPassWordDlg>;
template class CDtfPageImpl<CBindFolderDlg>;
template class CDtfPageImpl<CConvertingDlg>;
template class CDtfPageImpl<CMoveFilsFinishedDlg>;

// ---- Password page ----

LRESULT CDiskPassWordDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    LoadPictures(kPictureStep1, kPictureInfo, kLabel);
    m_label.SubclassWindow(GetDlgItem(kLabel));
    m_label.SetBkColor(SKINGUI::VSP_NOCOLOR);
    SkinButton(m_btnNext, kNext);
    SkinButton(m_btnCancel, kCancel);
    return TRUE;
}

LRESULT CDiskPassWordDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Through the dialog manager, posted: focusing a window of a dialog that is not yet active
    // makes the system activate it at once, before the dialog loop runs.
    if (wParam)
        GetParent().PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(kPassword).m_hWnd), TRUE);
    // Leaves the message to the default handling as well.
    bHandled = FALSE;
    return 0;
}

// Mounts the image with the typed password, on the user-interface thread. Any result but S_OK,
// whatever its code, shows the wrong-password tip and leaves the page open for another try.
LRESULT CDiskPassWordDlg::OnNext(WORD, WORD, HWND, BOOL&)
{
    CString strPassword;
    GetDlgItemText(kPassword, strPassword);
    HWND hEdit = GetDlgItem(kPassword);
    if (strPassword.IsEmpty()) {
        m_pSinks->fnTip(hEdit, LoadResString(kEnterPassword));
        ::SetFocus(hEdit);
        return 0;
    }
    wchar_t szDrive[MAX_PATH] = {};
    const HRESULT hr = m_pGateway->MountVirtualDisk(m_strImagePath, strPassword, szDrive);
    // Done before the result is looked at, so the typed password is wiped from this buffer on
    // success and on failure alike.
    SecureZeroMemory(strPassword.GetBuffer(), strPassword.GetLength() * sizeof(wchar_t));
    if (hr != S_OK) {
        m_pSinks->fnTip(hEdit, LoadResString(kWrongPassword));
        return 0;
    }
    // Sent, not posted: szDrive lives on this stack frame, and the container copies it before the
    // call returns.
    GetParent().SendMessage(WM_DTF_MOUNTED, 0, reinterpret_cast<LPARAM>(szDrive));
    return 0;
}

LRESULT CDiskPassWordDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    GetParent().SendMessage(WM_DTF_PSWCANCEL);
    return 0;
}

// ---- Folder page ----

CBindFolderDlg::~CBindFolderDlg() { StopCount(); }

LRESULT CBindFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_strFolder.Empty();
    LoadPictures(kPictureStep1, kPictureInfo, kLabel);
    for (auto& item : {std::make_pair(&m_label, static_cast<int>(kLabel)), std::make_pair(&m_lineFree, static_cast<int>(kFree)),
                       std::make_pair(&m_lineNeeded, static_cast<int>(kNeeded)), std::make_pair(&m_lineShort, static_cast<int>(kShort))}) {
        item.first->SubclassWindow(GetDlgItem(item.second));
        item.first->SetBkColor(SKINGUI::VSP_NOCOLOR);
    }
    // The three lines stay hidden until there is something to say; ShowLine fills a line and makes
    // it visible.
    m_lineFree.ShowWindow(SW_HIDE);
    m_lineNeeded.ShowWindow(SW_HIDE);
    m_lineShort.ShowWindow(SW_HIDE);
    SkinButton(m_btnChoose, kChoose);
    SkinButton(m_btnNext, kNext);
    SkinButton(m_btnCancel, kCancel);
    return TRUE;
}

// Starts counting a newly mounted drive. The window must have been created, since the job notifies
// m_hWnd, and the drive must be set before the page is shown, since OnShowWindow checks its
// proposal against m_strDrive.
void CBindFolderDlg::SetDrive(LPCWSTR szDrive)
{
    // The previous count is stopped first, so that two walks do not normally run side by side. A
    // late message from it no longer matches the new m_job and is dropped in OnCounted.
    StopCount();
    m_strDrive = szDrive;
    m_job = std::make_shared<DtfCountJob>();
    m_job->strRoot = m_strDrive;
    m_job->hNotify = m_hWnd;
    // A second reference on the heap, owned by the worker: RunCount frees it, or this function
    // does when the task was not queued.
    auto* pHolder = new std::shared_ptr<DtfCountJob>(m_job);
    m_uiCountTask = CThreadManage::Instance().RunFunc(RunCount, pHolder, nullptr, nullptr);
    if (m_uiCountTask == 0) {
        // Not queued: the count is done and incomplete, so nothing is ever deleted on its word.
        delete pHolder;
        m_job->count.bDone.store(true, std::memory_order_release);
    }
}

// Asks the count to stop and waits a limited time for it. If the wait runs out, the worker goes on
// with its own reference to the job, so nothing it uses is freed. Repeated calls are harmless:
// OnDestroy and the destructor both come here, and the second finds no task left to wait for.
void CBindFolderDlg::StopCount()
{
    if (!m_job)
        return;
    m_job->bStop = true;
    if (m_uiCountTask)
        CThreadManage::Instance().WaitTask(m_uiCountTask, kCountStopWaitMs);
    m_uiCountTask = 0;
}

void CBindFolderDlg::ShowLine(CSkinStatic& line, const CString& strText)
{
    line.SetTextColor(kLineColor);
    line.SetText(strText);
    line.ShowWindow(SW_SHOW);
}

LRESULT CBindFolderDlg::OnCounted(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // lParam is only compared and never dereferenced, because it may belong to an earlier job that
    // has already been freed.
    if (!m_job || reinterpret_cast<LPARAM>(m_job.get()) != lParam)
        return 0;
    CString strNeeded;
    strNeeded.Format(LoadResString(kNeededSpace),
                     FormatFileSize(static_cast<LONGLONG>(m_job->count.ullBytes.load())).GetString());
    ShowLine(m_lineNeeded, strNeeded);
    // The needed size is known only now: the folder's drive is checked again.
    if (!m_strFolder.IsEmpty())
        UpdateSpace(m_strFolder);
    return 0;
}

LRESULT CBindFolderDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (!wParam)
        return 0;
    // Only an empty folder is filled in, so a choice the user has made survives hiding and showing
    // the page.
    if (m_strFolder.IsEmpty()) {
        CString strProposal;
        // A proposal on the mounted drive itself is no proposal.
        if (CBindHelper::Instance().GetBindPath(strProposal, nullptr, FALSE) == S_OK &&
            CDiskConversion::CheckTarget(strProposal, m_strDrive) == CDiskConversion::kTargetOk)
            m_strFolder = strProposal;
    }
    if (!m_strFolder.IsEmpty())
        UpdateSpace(m_strFolder);
    SetDlgItemText(kFolder, m_strFolder);
    return 0;
}

// Shows the free space and sets m_strSpaceError, which OnNext reads as its verdict: empty means
// there is room. While the count is still running the needed size is a partial sum, so the verdict
// is provisional.
void CBindFolderDlg::UpdateSpace(const CString& strFolder)
{
    // The first three characters are the drive root, for example "D:\" from "D:\Sync".
    const CString strDrive = strFolder.Left(3);
    const ULONGLONG ullFree = GetFreeDiskSpace(strDrive);
    CString strLine;
    strLine.Format(LoadResString(kFreeSpace), FormatFileSize(static_cast<LONGLONG>(ullFree)).GetString());
    ShowLine(m_lineFree, strLine);
    const ULONGLONG ullNeeded = m_job ? m_job->count.ullBytes.load() : 0;
    // The comparison is strict: needing 100 bytes with exactly 100 free counts as too little.
    if (ullNeeded < ullFree)
        m_strSpaceError.Empty();
    else
        m_strSpaceError.Format(LoadResString(kNotEnoughSpace), strDrive.GetString());
}

// Takes a folder over into the page if it may receive the files. Otherwise it tells the user why,
// leaves the page unchanged and returns FALSE, which makes OnChoose open the browser again.
BOOL CBindFolderDlg::ChooseFolder(const CString& strFolder)
{
    switch (CDiskConversion::CheckTarget(strFolder, m_strDrive)) {
    case CDiskConversion::kTargetOk:
        break;
    case CDiskConversion::kTargetOnSource:
        Message(kOnTheDrive);
        return FALSE;
    // An empty path, a drive root and a folder that cannot be resolved share one message.
    default:
        Message(kChooseFolder);
        return FALSE;
    }
    m_strFolder = strFolder;
    SetDlgItemText(kFolder, m_strFolder);
    UpdateSpace(m_strFolder);
    return TRUE;
}

LRESULT CBindFolderDlg::OnChoose(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = S_OK;
    LPITEMIDLIST pidlRoot = nullptr;
    const CString strTitle = LoadResString(kBrowseTitle);
    // The new dialog style needs COM on this thread. The result is kept because only a successful
    // call, S_FALSE included, may be balanced by CoUninitialize at the end.
    const HRESULT hrCom = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hr = ::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidlRoot);
    ERROR_CHECK_COMEX(hr, E_FAIL);
    // Goes round until the user cancels or ChooseFolder accepts the folder.
    for (;;) {
        wchar_t szDisplay[MAX_PATH] = {};
        BROWSEINFOW bi = {};
        bi.hwndOwner = ::GetActiveWindow();
        bi.pidlRoot = pidlRoot;
        bi.pszDisplayName = szDisplay;
        bi.lpszTitle = strTitle;
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        bi.lpfn = BrowseCallback;
        bi.lParam = reinterpret_cast<LPARAM>(m_strDrive.GetString());
        // The returned item list belongs to the caller, so it is freed in each round once its path
        // has been read.
        LPITEMIDLIST pidl = ::SHBrowseForFolderW(&bi);
        if (!pidl)
            break;
        wchar_t szPath[MAX_PATH] = {};
        const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
        ::CoTaskMemFree(pidl);
        if (bPath && ChooseFolder(szPath))
            break;
    }
    ::CoTaskMemFree(pidlRoot);
// A failed lookup of the root jumps here with nothing to free, but COM still has to be balanced.
Exit0:
    if (SUCCEEDED(hrCom))
        ::CoUninitialize();
    return 0;
}

// The last gate before the copy. The count must have ended before its completeness and its number
// of entries mean anything, so those tests follow the IsCounting test. Each refusal shows a
// message and stays on the page.
LRESULT CBindFolderDlg::OnNext(WORD, WORD, HWND, BOOL&)
{
    if (!m_strSpaceError.IsEmpty()) {
        MessageText(m_strSpaceError);
        return 0;
    }
    if (IsCounting()) {
        Message(kCounting);
        return 0;
    }
    // The text in the field is what goes into the request, so it is read back and checked again
    // here.
    GetDlgItemText(kFolder, m_strFolder);
    const CDiskConversion::TargetCheck check = CDiskConversion::CheckTarget(m_strFolder, m_strDrive);
    if (check != CDiskConversion::kTargetOk) {
        Message(check == CDiskConversion::kTargetOnSource ? kOnTheDrive : kChooseFolder);
        return 0;
    }
    if (!m_job || !m_job->count.bComplete) {
        Message(kUnreadable);
        return 0;
    }
    // Refused here because IsVerified rejects a count of zero entries: such a conversion could
    // never end as converted.
    if (m_job->count.Entries() == 0) {
        Message(kEmptyDrive);
        return 0;
    }
    // The space may have gone since the folder was chosen.
    UpdateSpace(m_strFolder);
    if (!m_strSpaceError.IsEmpty()) {
        MessageText(m_strSpaceError);
        return 0;
    }
    DtfConvertRequest request;
    request.ullNeeded = m_job->count.ullBytes;
    request.strFolder = m_strFolder;
    // Shares the job, so the container can compare the copy with this count even after the page
    // lets go of it.
    request.count = m_job;
    // Sent, not posted: the request is a local variable, and OnConvert copies what it needs before
    // the call returns.
    GetParent().SendMessage(WM_DTF_CONVERT, 0, reinterpret_cast<LPARAM>(&request));
    return 0;
}

LRESULT CBindFolderDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    GetParent().SendMessage(WM_DTF_CANCEL);
    return 0;
}

LRESULT CBindFolderDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Stops the walk while the page is going away, for instance when the user cancels during the
    // count.
    StopCount();
    bHandled = FALSE;
    return 0;
}

// ---- Conversion page ----

CConvertingDlg::~CConvertingDlg() = default;

LRESULT CConvertingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    LoadPictures(kPictureStep2, kPictureInfo, kLabel);
    m_label.SubclassWindow(GetDlgItem(kLabel));
    m_label.SetBkColor(SKINGUI::VSP_NOCOLOR);
    m_warning.SubclassWindow(GetDlgItem(kWarning));
    m_warning.SetBkColor(SKINGUI::VSP_NOCOLOR);
    m_bar.SubclassWindow(GetDlgItem(kBar));
    m_bar.SetColors(RGB(114, 169, 191), RGB(229, 238, 245), RGB(198, 222, 246));
    m_bar.SetPos(0.0, TRUE);
    return TRUE;
}

// Starts the copy on a pool thread and returns at once. The end arrives as WM_DTF_COPIED; ullTotal
// is only the denominator for the progress bar.
void CConvertingDlg::StartConvert(LPCWSTR szSource, LPCWSTR szTarget, ULONGLONG ullTotal)
{
    m_ullTotal = ullTotal;
    m_job = std::make_shared<DtfCopyJob>();
    m_job->strSource = szSource;
    m_job->strTarget = szTarget;
    m_job->hNotify = m_hWnd;
    CString strLabel;
    strLabel.Format(LoadResString(kMoving), szTarget);
    m_label.SetText(strLabel);
    auto* pHolder = new std::shared_ptr<DtfCopyJob>(m_job);
    m_uiCopyTask = CThreadManage::Instance().RunFunc(RunCopy, pHolder, nullptr, nullptr);
    if (m_uiCopyTask == 0) {
        // Not queued: the copy ends at once with nothing copied, which keeps the image.
        delete pHolder;
        // Posted, so that it is handled after this function has returned, as with a real copy. If
        // it were sent, OnCopied would kill the timer before it is set below, and the timer would
        // keep running.
        PostMessage(WM_DTF_COPIED, 0, reinterpret_cast<LPARAM>(m_job.get()));
    }
    SetTimer(kTimer, kTimerMs);
}

// The copied share from 0.0 to 1.0: 256 MB of 1024 MB gives 0.25. A drive holding only folders and
// empty files has a total of 0 and gives 0.0 instead of a division by zero. Bytes are added when a
// file is complete, so the bar stands still during a large file, and failed files leave it short
// of the end.
double CConvertingDlg::Progress() const
{
    if (!m_job || m_ullTotal == 0)
        return 0.0;
    return static_cast<double>(m_job->llCopied.load()) / static_cast<double>(m_ullTotal);
}

LRESULT CConvertingDlg::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bar.SetPos(Progress());
    return 0;
}

LRESULT CConvertingDlg::OnCopied(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A message that does not carry the current job is ignored, without touching the pointer.
    if (!m_job || reinterpret_cast<LPARAM>(m_job.get()) != lParam)
        return 0;
    KillTimer(kTimer);
    // The last timer tick may be older than the last copied file, so the bar is brought up to date
    // once more.
    m_bar.SetPos(Progress());
    GetParent().SendMessage(WM_DTF_CONVERTED);
    return 0;
}

// ---- Finished page ----

LRESULT CMoveFilsFinishedDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The 4 puts the icon's top four pixels above the label instead of centring it.
    LoadPictures(kPictureStep3, kPictureSuccess, kLabel, 4);
    m_label.SubclassWindow(GetDlgItem(kLabel));
    m_label.SetBkColor(SKINGUI::VSP_NOCOLOR);
    SkinButton(m_btnRelogin, kRelogin);
    return TRUE;
}

void CMoveFilsFinishedDlg::SetFailed()
{
    m_icon.Load(kPictureInfo, RT_RCDATA);
    m_label.SetText(LoadResString(kFinishedFailed));
    // The icon is painted with the background, so the page has to be erased again for the new
    // picture to appear.
    Invalidate();
}

LRESULT CMoveFilsFinishedDlg::OnRelogin(WORD, WORD, HWND, BOOL&)
{
    GetParent().SendMessage(WM_DTF_RELOGIN);
    return 0;
}

// ---- The container ----

CDiskToFolderDlg::CDiskToFolderDlg(CZornahelper& gateway) : m_gateway(gateway)
{
    // Default handlers for messages and tips. The pages get a pointer to m_sinks, not a copy, so
    // handlers replaced later through SetMessageSinks reach them too.
    m_sinks.fnMessage = [](HWND hOwner, const CString& strText, const std::vector<CString>& vecLines) {
        CMessageDlg dlg;
        dlg.SetMessageWithLines(strText, LoadResString(kCaption), vecLines, CMessageDlg::kInformation, CMessageDlg::kOk);
        dlg.DoModal(hOwner);
    };
    // The edit is reached by its handle: it keeps its own procedure.
    m_sinks.fnTip = [](HWND hEdit, const CString& strText) { ShowEditErrorBalloon(hEdit, L"", strText); };
    m_pagePassword.Setup(&m_gateway, &m_sinks);
    m_pageFolder.Setup(&m_gateway, &m_sinks);
    m_pageConverting.Setup(&m_gateway, &m_sinks);
    m_pageFinished.Setup(&m_gateway, &m_sinks);
}

CDiskToFolderDlg::~CDiskToFolderDlg() = default;

void CDiskToFolderDlg::SetDiskInfo(const CString& strImagePath, const CString& strUserId)
{
    m_strImagePath = strImagePath;
    m_pagePassword.m_strImagePath = strImagePath;
    m_strUserId = strUserId;
}

// Replaces just the handlers that are given. An empty one keeps its predecessor, so callers can
// invoke both without testing them.
void CDiskToFolderDlg::SetMessageSinks(DtfMessageSinks sinks)
{
    if (sinks.fnMessage)
        m_sinks.fnMessage = std::move(sinks.fnMessage);
    if (sinks.fnTip)
        m_sinks.fnTip = std::move(sinks.fnTip);
}

INT_PTR CDiskToFolderDlg::DoModal(HWND hParent)
{
    const INT_PTR nResult = ATL::CDialogImpl<CDiskToFolderDlg>::DoModal(hParent);
    // Runs after every end of the dialog, cancelling included, since RunDiskAction has unbound the
    // user before opening it.
    m_gateway.StartLogin(0, 0);
    m_gateway.OnSyncRootChanged(0);
    return nResult;
}

LRESULT CDiskToFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bConverting = FALSE;
    m_bConvertFinished = FALSE;
    m_background.Load(kPictureBackground, RT_RCDATA);
    ::MoveWindow(m_hWnd, 0, 0, kWidth, kHeight, FALSE);
    RECT rc = {};
    GetClientRect(&rc);
    const auto place = [&rc](HWND hPage, bool bShow) {
        ::SetWindowPos(hPage, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(hPage, bShow ? SW_SHOW : SW_HIDE);
    };
    // Without a password to ask for, the folder page is the first one visible. Otherwise it stays
    // hidden and has no drive until OnMounted supplies one.
    place(m_pagePassword.Create(m_hWnd), m_bNeedPassword != FALSE);
    place(m_pageFinished.Create(m_hWnd), false);
    place(m_pageConverting.Create(m_hWnd), false);
    m_pageFolder.Create(m_hWnd);
    // Comes after Create, which supplies the window to notify, and before the page is shown, which
    // triggers the folder proposal.
    if (!m_bNeedPassword)
        m_pageFolder.SetDrive(m_strDrive);
    place(m_pageFolder, !m_bNeedPassword);
    CenterWindow();
    ForceForegroundWindow(m_hWnd);
    SetWindowText(LoadResString(kDialogTitle));
    HINSTANCE hInstance = ::GetModuleHandleW(nullptr);
    // Shared icons belong to the system, so they must not be destroyed here.
    m_hIconBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    m_hIconSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                   LR_SHARED));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);
    return TRUE;
}

// Shows one page and hides the others. A null handle matches none of the created pages and hides
// them all, as OnConvert does while it prepares the copy.
void CDiskToFolderDlg::ShowOnly(HWND hPage)
{
    for (HWND hEach : {m_pagePassword.m_hWnd, m_pageFinished.m_hWnd, m_pageConverting.m_hWnd, m_pageFolder.m_hWnd})
        ::ShowWindow(hEach, hEach == hPage ? SW_SHOW : SW_HIDE);
}

LRESULT CDiskToFolderDlg::OnMounted(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Copied at once, because the pointer leads into the sender's stack buffer.
    m_strDrive = reinterpret_cast<LPCWSTR>(lParam);
    m_pageFolder.SetDrive(m_strDrive);
    ShowOnly(m_pageFolder);
    return 0;
}

LRESULT CDiskToFolderDlg::OnConvert(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const DtfConvertRequest& request = *reinterpret_cast<const DtfConvertRequest*>(lParam);
    ShowOnly(nullptr);
    // From here until OnConverted, OnClose refuses to close the dialog.
    m_bConverting = TRUE;
    m_count = request.count;
    m_strTarget = request.strFolder;
    // The target always ends in a backslash, "D:\Sync" becoming "D:\Sync\". The history record is
    // compared and written in this same form.
    if (m_strTarget.Right(1) != L"\\")
        m_strTarget += L'\\';
    // The engine shows the change while it runs; the state it had comes back after the end.
    m_gateway.GetCurState(&m_savedState);
    ZornaState converting;
    converting.eType = ZNST_DiskToFolder;
    m_gateway.SetCurState(&converting, TRUE);
    m_pageConverting.StartConvert(m_strDrive, m_strTarget, request.ullNeeded);
    ShowOnly(m_pageConverting);
    return 0;
}

// Runs when the copy has ended, whether or not it succeeded. The finished page is shown first, so
// it already stands behind any message from FinishConversion. The saved engine state returns only
// after the image and the history have been dealt with.
LRESULT CDiskToFolderDlg::OnConverted(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowOnly(m_pageFinished);
    m_bConverting = FALSE;
    m_bConvertFinished = TRUE;
    FinishConversion();
    m_gateway.SetCurState(&m_savedState, TRUE);
    return 0;
}

// Lets CDiskConversion::Finish decide from the count and the copy result, then turns the outcome
// into what the user sees. Any outcome but kConverted switches the finished page to its failure
// look and brings up one message.
void CDiskToFolderDlg::FinishConversion()
{
    const DiskCopyResult& result = m_pageConverting.Job()->result;
    m_outcome = CDiskConversion::Finish(m_gateway, m_strDrive, m_strImagePath, m_strUserId, m_strTarget,
                                        m_count->count, result);
    if (m_outcome == CDiskConversion::kConverted)
        return;
    m_pageFinished.SetFailed();
    CString strText;
    switch (m_outcome) {
    case CDiskConversion::kIncomplete:
        // Lists at most the first five failed paths. The list is empty when nothing failed but the
        // totals differ from the count.
        m_sinks.fnMessage(m_hWnd, LoadResString(kCopyIncomplete), result.vecFailed);
        break;
    case CDiskConversion::kImageNotDeleted:
        strText.Format(LoadResString(kImageStays), m_strImagePath.GetString());
        m_sinks.fnMessage(m_hWnd, strText, std::vector<CString>());
        break;
    // The history could not be parsed or could not be written; in both cases Finish returned
    // before deleting the image.
    default:
        m_sinks.fnMessage(m_hWnd, LoadResString(kNotFinished), std::vector<CString>());
        break;
    }
}

LRESULT CDiskToFolderDlg::OnCancel(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(1);
    return 0;
}

LRESULT CDiskToFolderDlg::OnPswCancel(UINT, WPARAM, LPARAM, BOOL&)
{
    // The password page's cancel is the one end that returns 2; the others return 1.
    EndDialog(2);
    return 0;
}

LRESULT CDiskToFolderDlg::OnRelogin(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(1);
    return 0;
}

LRESULT CDiskToFolderDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The copy takes no stop flag, so closing now would destroy the pages while a pool thread is
    // still writing to the target.
    if (m_bConverting) {
        m_sinks.fnMessage(::GetActiveWindow(), LoadResString(kBusy), std::vector<CString>());
        return 0;
    }
    EndDialog(1);
    return 0;
}

// Paints the container's own ground, which is what remains visible while ShowOnly has hidden all
// pages.
void CDiskToFolderDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    PaintGround(dc, rc, m_background.GetBitmap());
}

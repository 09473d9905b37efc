/*
 * Lists the stored versions of a file, saves one elsewhere or puts it back over the file.
 * OnInitDialog splits the parameter into file id and path and starts a loader thread, where Load
 * reads the local file's time and asks the gateway for the versions. The result travels as a heap
 * object in WM_HISTORY_LOADED, and OnLoaded takes it over. Row 0 is the local file and row n is
 * m_vecVersions[n - 1], a rule that display, selection and both commands share. Questions and
 * messages go through a replaceable prompts interface.
 */
#include "dlg/historyversdlg.h"

#include "zornashell_hlp.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "zorna/zornashell_hlp.h"

#include <atldlgs.h>

#include <algorithm>
#include <utility>

namespace {

constexpr UINT kProgramIcon = 128;

// Texts.
constexpr UINT IDS_PRODUCT = 146;
constexpr UINT IDS_SAVE_TITLE = 165;
constexpr UINT IDS_COL_NAME = 903;
constexpr UINT IDS_COL_TIME = 972;
constexpr UINT IDS_COL_VERSION = 973;
constexpr UINT IDS_LOADING = 974;
constexpr UINT IDS_SELECT_VERSION = 975;
constexpr UINT IDS_TIME_SUFFIX = 976;
constexpr UINT IDS_RESTORED = 977;
constexpr UINT IDS_SELECTED_FILE = 978;
constexpr UINT IDS_NO_VERSIONS = 979;
constexpr UINT IDS_BALLOON_TITLE = 10033;
constexpr UINT IDS_CURRENT_VERSION = 10116;
constexpr UINT IDS_RESTORE_QUESTION = 10240;
constexpr UINT IDS_RESTORE_FAILED = 10241;
constexpr UINT IDS_DOWNLOAD_FAILED = 10242;

constexpr int kNameWidth = 130;
constexpr int kTimeWidth = 150;  // a whole "YYYY-MM-DD hh:mm:ss"
constexpr int kCompactMax = 32;
constexpr int kCompactHead = 5;
// A version record is "name|time|version", in the order of the list's three columns. SortVersions,
// OnGetDispInfo and SelectedVersion all rely on this count.
constexpr int kRecordFields = 3;
constexpr int kBalloonNormal = 0;

// The filter is a list of strings that ends with an empty one; the literal's own terminator
// supplies the final null.
const wchar_t kSaveFilter[] = L"*.*\0*.*\0";

// The string resource must hold exactly one string placeholder, which takes szValue.
CString Format1(UINT nId, LPCWSTR szValue)
{
    CString str;
    str.Format(LoadResString(nId), szValue);
    return str;
}

// The system's dialogs.
class CSystemPrompts : public IHistoryVersPrompts {
public:
    BOOL ChooseSavePath(HWND hOwner, LPCWSTR szSuggested, CString& strPath) override
    {
        // Kept in a local because the dialog structure stores only the pointer, which must stay
        // valid until DoModal returns.
        const CString strTitle = LoadResString(IDS_SAVE_TITLE);
        WTL::CFileDialog dlg(FALSE, nullptr, szSuggested, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kSaveFilter, hOwner);
        dlg.m_ofn.lpstrTitle = strTitle;
        if (dlg.DoModal(hOwner) != IDOK)
            return FALSE;
        strPath = dlg.m_szFileName;
        return TRUE;
    }
    BOOL ConfirmRestore(HWND hOwner, LPCWSTR szText) override
    {
        // No is the default button, so pressing Enter by habit does not overwrite the file.
        return ::MessageBoxW(hOwner, szText, LoadResString(IDS_PRODUCT), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
               IDYES;
    }
    void ShowMessage(HWND hOwner, LPCWSTR szText) override
    {
        ::MessageBoxW(hOwner, szText, LoadResString(IDS_PRODUCT), MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
    }
};

}  // namespace

// What the loader hands to the window. It is owned by the loader until the post succeeds, then by
// the message, and finally by OnLoaded or by the clean-up in OnDestroy.
struct CHistoryVersDlg::LoadResult {
    CString strName;
    CString strMTime;
    std::vector<CString> vecVersions;
};

CHistoryVersDlg::CHistoryVersDlg() : CHistoryVersDlg(CZornahelper::Instance(), nullptr) {}

CHistoryVersDlg::CHistoryVersDlg(CZornahelper& gateway, IHistoryVersPrompts* pPrompts)
    : m_gateway(gateway), m_pPrompts(pPrompts)
{
    // Without prompts from the caller the object makes and owns the system ones. Prompts passed in
    // stay the caller's and must outlive the dialog.
    if (m_pPrompts == nullptr) {
        m_pOwnPrompts.reset(new CSystemPrompts);
        m_pPrompts = m_pOwnPrompts.get();
    }
}

CHistoryVersDlg::~CHistoryVersDlg() = default;

INT_PTR CHistoryVersDlg::DoModal(HWND hParent, LPCWSTR szParam)
{
    // Must be set before the window is created, because OnInitDialog reads it during that call.
    m_strParam = szParam;
    m_nEndResult = -1;
    ATL::CDialogImpl<CHistoryVersDlg>::DoModal(hParent);
    // The return value is 1 however the dialog ended, even if it could not be created.
    // m_nEndResult stays -1 unless End was called.
    return 1;
}

HWND CHistoryVersDlg::Create(HWND hParent, LPCWSTR szParam)
{
    m_strParam = szParam;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CHistoryVersDlg>::Create(hParent);
}

// Turns a '*'-separated list into records with the highest version first. Versions are compared as
// numbers, so of "a|t1|5*a|t2|12" the second record comes first, although as text "12" sorts
// before "5".
std::vector<CString> CHistoryVersDlg::SortVersions(LPCWSTR szList)
{
    std::vector<CString> vecRecords;
    SplitString(szList, L'*', vecRecords);
    std::vector<std::pair<LONGLONG, CString>> vecKeyed;
    for (const CString& strRecord : vecRecords) {
        std::vector<CString> vecItemL;
        SplitString(strRecord, L'|', vecItemL);
        ASSERT(vecItemL.size() == 3);
        // Records with another number of fields are dropped, so each record kept has a field at
        // index 2.
        if (vecItemL.size() != kRecordFields)
            continue;
        // _wtoi64 gives 0 for text that does not start with a number, so such a version sorts
        // below all positive ones.
        vecKeyed.emplace_back(_wtoi64(vecItemL[2]), strRecord);
    }
    // The stable sort leaves records with equal versions in the order they came in.
    std::stable_sort(vecKeyed.begin(), vecKeyed.end(),
                     [](const std::pair<LONGLONG, CString>& a, const std::pair<LONGLONG, CString>& b) {
                         return a.first > b.first;
                     });
    std::vector<CString> vecSorted;
    for (auto& keyed : vecKeyed)
        vecSorted.push_back(std::move(keyed.second));
    return vecSorted;
}

// Puts the time suffix before the last extension: "notes.tar.gz" becomes "notes.tar", the suffix,
// then ".gz". A name without a dot just gets the suffix at its end.
CString CHistoryVersDlg::SuggestName(LPCWSTR szFilePath, LPCWSTR szTime)
{
    CString strName = GetFileName(szFilePath);
    CString strExt;
    const int nDot = strName.ReverseFind(L'.');
    if (nDot >= 0) {
        strExt = strName.Mid(nDot);
        strName.Truncate(nDot);
    }
    return strName + Format1(IDS_TIME_SUFFIX, szTime) + strExt;
}

// Gives the last write time in local time with seven decimals. strMTime must come in empty and is
// written only on success; each failed check leaves through Exit0.
HRESULT CHistoryVersDlg::GetFileMTime(LPCWSTR szFilePath, CString& strMTime)
{
    HRESULT hr = E_FAIL;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    FILETIME ftLocal = {};
    SYSTEMTIME st = {};
    ASSERT(!IsStrEmpty(szFilePath));
    ASSERT(IsStrEmpty(strMTime));
    const BOOL bRet = ::GetFileAttributesExW(MakeLongPath(szFilePath), GetFileExInfoStandard, &data);
    CString strMessage;
    if (!bRet)
        strMessage.Format(L"Can Not Get File Time: %s lasterror = %d", szFilePath, static_cast<int>(::GetLastError()));
    ERROR_CHECK_BOOLEX_MSG(bRet, E_FAIL, strMessage.GetString());
    ERROR_CHECK_BOOL(::FileTimeToLocalFileTime(&data.ftLastWriteTime, &ftLocal));
    ERROR_CHECK_BOOL(::FileTimeToSystemTime(&ftLocal, &st));
    {
        ULARGE_INTEGER ticks;
        ticks.LowPart = ftLocal.dwLowDateTime;
        ticks.HighPart = ftLocal.dwHighDateTime;
        // A FILETIME counts 100-nanosecond units, 10,000,000 to the second. The remainder is the
        // part of a second that SYSTEMTIME holds only to the millisecond; a remainder of 50 prints
        // as .0000050.
        const unsigned nFraction = static_cast<unsigned>(ticks.QuadPart % 10000000ULL);
        strMTime.Format(L"%04d-%02d-%02d %02d:%02d:%02d.%07u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                        st.wSecond, nFraction);
    }
    hr = S_OK;
Exit0:
    return hr;
}

LRESULT CHistoryVersDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Laid out at 96 dots per inch whatever the screen's, as every window is: the list's columns have
    // fixed pixel widths, which a larger font would cut.
    m_fontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, SKINGUI::kLayoutDpi);
    m_hIconBig.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    m_hIconSmall.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);

    m_list.Attach(GetDlgItem(IDC_VERSIONS));
    m_list.SetExtendedListViewStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                                    LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadResString(IDS_COL_NAME), LVCFMT_LEFT, kNameWidth);
    m_list.InsertColumn(1, LoadResString(IDS_COL_TIME), LVCFMT_LEFT, kTimeWidth);
    m_list.InsertColumn(2, LoadResString(IDS_COL_VERSION), LVCFMT_LEFT, 0);
    // For the last column this width takes up the space left in the list, so the zero given above
    // is only a placeholder.
    m_list.SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
    SetDlgItemText(IDC_STATUS, LoadResString(IDS_LOADING));
    // Both commands stay off until OnListClick finds a version row selected.
    EnableButtons(FALSE);

    // "file id*full path"
    std::vector<CString> vecFileIdAndRealPath;
    SplitString(m_strParam, L'*', vecFileIdAndRealPath);
    ASSERT(vecFileIdAndRealPath.size() == 2);
    // A missing part becomes an empty string, so a malformed parameter does not index past the end
    // of the vector.
    m_strFileId = vecFileIdAndRealPath.size() > 0 ? vecFileIdAndRealPath[0] : CString();
    m_strFilePath = vecFileIdAndRealPath.size() > 1 ? vecFileIdAndRealPath[1] : CString();
    m_vecVersions.clear();

    // The loader gets copies: the dialog may go (and open again) before the engine answers.
    const CString strFileId = m_strFileId;
    const CString strFilePath = m_strFilePath;
    // Captured by reference, unlike the strings, so the gateway must outlive a loader that is
    // still running after the dialog has gone.
    CZornahelper& gateway = m_gateway;
    const BOOL bStarted = m_loader.Start(m_hWnd, [strFileId, strFilePath, &gateway](CWorkerReply& reply) {
        std::unique_ptr<LoadResult> pResult = Load(gateway, strFileId, strFilePath, reply);
        // Ownership passes to the message only if the post succeeded; otherwise the unique_ptr
        // frees the result. The window may already have deleted the object by the time release
        // runs, which does no harm because release does not touch it.
        if (reply.Post(WM_HISTORY_LOADED, 0, reinterpret_cast<LPARAM>(pResult.get())))
            pResult.release();
    });
    if (!bStarted)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");

    CenterWindow();
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Runs on the loader thread and uses only its arguments, no dialog member. It returns a result
// even on failure, so the window leaves its loading text: an unreadable file time stays blank, and
// a failed query leaves the version list empty.
std::unique_ptr<CHistoryVersDlg::LoadResult> CHistoryVersDlg::Load(CZornahelper& gateway, const CString& strFileId,
                                                                   const CString& strFilePath, CWorkerReply& reply)
{
    std::unique_ptr<LoadResult> pResult(new LoadResult);
    pResult->strName = GetFileName(strFilePath);
    CString strMTime;
    if (!strFilePath.IsEmpty() && SUCCEEDED(GetFileMTime(strFilePath, strMTime))) {
        // Cuts the fraction, so 2020-01-02 03:04:05.1234567 is shown as 2020-01-02 03:04:05.
        const int nDot = strMTime.Find(L'.');
        pResult->strMTime = nDot >= 0 ? strMTime.Left(nDot) : strMTime;
    }
    // Skips the query to the engine when the dialog no longer waits for the answer.
    if (!reply.IsCut()) {
        HRESULT hr = E_FAIL;
        CString strList;
        hr = gateway.GetHistoryVersions(strFileId, &strList);
        ERROR_CHECK_COM(hr);
        pResult->vecVersions = SortVersions(strList);
    }
Exit0:
    return pResult;
}

LRESULT CHistoryVersDlg::OnLoaded(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Takes ownership of the posted object, so it is freed on every way out.
    std::unique_ptr<LoadResult> pResult(reinterpret_cast<LoadResult*>(lParam));
    if (!pResult)
        return 0;
    m_vecVersions = std::move(pResult->vecVersions);
    m_strLocalName = pResult->strName;
    m_strLocalTime = pResult->strMTime;
    // Row 0 the local file, then one row a version.
    m_list.SendMessage(LVM_SETITEMCOUNT, m_vecVersions.size() + 1, 0);
    m_list.Invalidate();
    const CString strCompact = CompactFileName(m_strFilePath, kCompactMax, kCompactHead);
    SetDlgItemText(IDC_STATUS, Format1(m_vecVersions.empty() ? IDS_NO_VERSIONS : IDS_SELECTED_FILE, strCompact));
    EnableButtons(FALSE);
    return 0;
}

LRESULT CHistoryVersDlg::OnGetDispInfo(int, LPNMHDR pnmh, BOOL&)
{
    // The list asks for one cell at a time. A row or column outside the data gets an empty string,
    // and longer text is cut to the list's buffer with its terminating null.
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pnmh)->item;
    if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0)
        return 0;
    CString strText;
    if (item.iItem == 0) {
        const CString texts[] = {m_strLocalName, m_strLocalTime, LoadResString(IDS_CURRENT_VERSION)};
        if (item.iSubItem >= 0 && item.iSubItem < kRecordFields)
            strText = texts[item.iSubItem];
    } else if (item.iItem > 0 && item.iItem <= static_cast<int>(m_vecVersions.size())) {
        std::vector<CString> vecFields;
        // The record is split again for each cell; its field order is the column order, so the
        // sub-item is the field's index.
        SplitString(m_vecVersions[static_cast<size_t>(item.iItem) - 1], L'|', vecFields);
        if (item.iSubItem >= 0 && item.iSubItem < static_cast<int>(vecFields.size()))
            strText = vecFields[static_cast<size_t>(item.iSubItem)];
    }
    ::lstrcpynW(item.pszText, strText, item.cchTextMax);
    return 0;
}

LRESULT CHistoryVersDlg::OnListClick(int, LPNMHDR, BOOL&)
{
    // Without a selection the index is -1, and row 0 is the local file; neither can be downloaded
    // or restored.
    EnableButtons(m_list.GetSelectedIndex() >= 1);
    return 0;
}

void CHistoryVersDlg::EnableButtons(BOOL bEnable)
{
    ::EnableWindow(GetDlgItem(IDC_DOWNLOAD), bEnable);
    ::EnableWindow(GetDlgItem(IDC_RESTORE), bEnable);
}

// Checks the row itself and does not rely on the buttons' state. On TRUE vecFields has exactly
// three fields, so callers may use indexes 1 and 2 without a test.
BOOL CHistoryVersDlg::SelectedVersion(std::vector<CString>& vecFields)
{
    const int nRow = m_list.GetSelectedIndex();
    if (nRow < 1 || nRow > static_cast<int>(m_vecVersions.size())) {
        m_pPrompts->ShowMessage(NULL, LoadResString(IDS_SELECT_VERSION));
        return FALSE;
    }
    SplitString(m_vecVersions[static_cast<size_t>(nRow) - 1], L'|', vecFields);
    return vecFields.size() == kRecordFields;
}

LRESULT CHistoryVersDlg::OnDownload(WORD, WORD, HWND, BOOL&)
{
    // All locals are declared before the first check, because its jump to Exit0 may not pass an
    // initialisation.
    HRESULT hr = E_FAIL;
    std::vector<CString> vecFields;
    CString strTime;
    CString strSavePath;
    CString strFileVer;
    if (!SelectedVersion(vecFields))
        return 0;
    strTime = vecFields[1];
    // Windows file names cannot contain a colon, so 03:04:05 becomes 03-04-05 in the suggested
    // name.
    strTime.Replace(L":", L"-");
    if (!m_pPrompts->ChooseSavePath(::GetActiveWindow(), SuggestName(m_strFilePath, strTime), strSavePath))
        return 0;
    strFileVer = vecFields[2];
    ERROR_CHECK_BOOLEX(!IsStrEmpty(strSavePath) && !IsStrEmpty(strFileVer), E_INVALIDARG);
    hr = m_gateway.SaveHistoryVersion(m_strFilePath, strSavePath, strFileVer);
    if (FAILED(hr))
        m_pPrompts->ShowMessage(m_hWnd, LoadResString(IDS_DOWNLOAD_FAILED));
Exit0:
    return 0;
}

LRESULT CHistoryVersDlg::OnRestore(WORD, WORD, HWND, BOOL&)
{
    std::vector<CString> vecFields;
    if (!SelectedVersion(vecFields))
        return 0;
    // The version replaces the user's file: never without the user's word.
    if (!m_pPrompts->ConfirmRestore(m_hWnd, Format1(IDS_RESTORE_QUESTION, GetFileName(m_strFilePath))))
        return 0;
    // Source and target are the same path, so the chosen version is written over the local file.
    const HRESULT hr = m_gateway.SaveHistoryVersion(m_strFilePath, m_strFilePath, vecFields[2]);
    if (FAILED(hr)) {
        m_pPrompts->ShowMessage(m_hWnd, LoadResString(IDS_RESTORE_FAILED));
        // The dialog stays open after a failure, so the user can try again or pick another
        // version.
        return 0;
    }
    m_gateway.ShowBalloon(kBalloonNormal, LoadResString(IDS_BALLOON_TITLE), LoadResString(IDS_RESTORED), nullptr, kBalloonMs,
                          nullptr);
    End(1);
    return 0;
}

LRESULT CHistoryVersDlg::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    End(1);
    return 0;
}

LRESULT CHistoryVersDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    End(1);
    return 0;
}

void CHistoryVersDlg::End(int nResult)
{
    m_nEndResult = nResult;
    EndDialog(nResult);
}

LRESULT CHistoryVersDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Never waits for the engine: a loader still running posts nothing from now on.
    m_loader.Detach();
    m_fontScaler.Detach();
    // A result posted before that and not handled yet is freed here.
    MSG msg;
    // Must follow Detach: in the other order a result posted between the two steps would be left
    // in the queue and leak.
    while (::PeekMessageW(&msg, m_hWnd, WM_HISTORY_LOADED, WM_HISTORY_LOADED, PM_REMOVE))
        delete reinterpret_cast<LoadResult*>(msg.lParam);
    // Lets go of the handle only; the control itself is destroyed with the dialog.
    m_list.Detach();
    m_hIconBig.DestroyIcon();
    m_hIconSmall.DestroyIcon();
    bHandled = FALSE;
    return 0;
}

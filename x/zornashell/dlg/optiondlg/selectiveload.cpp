// The selective-sync dialog's pool workers: the load worker (the first two levels of the folder
// tree), the expand worker (login mode: one level ahead of what the user opens) and the size
// worker (engine mode: file count and size of every folder). They read from the engine and post
// what they read to the dialog as owned payloads; the dialog builds the tree.
#include "dlg/optiondlg/selectivedlg.h"

#include "common/filehlper.h"
#include "dlg/optiondlg/folderloader.h"
#include "errorcheck/errorcheck.h"
#include "threadmanage/threadmanage.h"

#include <atlbase.h>

#include <algorithm>
#include <cwchar>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
constexpr double kMegabytesPerGigabyte = 1024.0;
constexpr DWORD kLoaderPollMs = 100;

CString Megabytes(double dValue)
{
    CString str;
    str.Format(L"%.2f", dValue);
    return str;
}

// A short field of the listing as a string of its own: the runtime's number readers may measure
// the whole text after the number first, which is the rest of a listing of every file.
struct Field {
    Field(const wchar_t* pBegin, const wchar_t* pEnd)
    {
        const size_t cch = std::min(static_cast<size_t>(pEnd - pBegin), kMaxChars);
        std::copy(pBegin, pBegin + cch, sz);
        sz[cch] = L'\0';
    }
    operator const wchar_t*() const { return sz; }
    static constexpr size_t kMaxChars = 63;
    wchar_t sz[kMaxChars + 1];
};

// Posts an owned payload; frees it when the window is gone.
template <class T>
void PostOwned(HWND hWnd, UINT uMsg, std::unique_ptr<T> pData)
{
    if (::PostMessageW(hWnd, uMsg, 0, reinterpret_cast<LPARAM>(pData.get())))
        pData.release();
}

}  // namespace

CString JoinFolderPath(const CString& strParent, const CString& strName)
{
    if (!strParent.IsEmpty() && strParent[strParent.GetLength() - 1] == L'\\')
        return strParent + strName;
    return strParent + L"\\" + strName;
}

CString FormatFolderSize(const CString& strMegabytes)
{
    const double dMegabytes = _wtof(strMegabytes);
    if (dMegabytes > kMegabytesPerGigabyte)
        return Megabytes(dMegabytes / kMegabytesPerGigabyte) + L"GB";
    return strMegabytes + L"MB";
}

FolderSizeList ComputeFolderTotals(const CString& strListing)
{
    // Read with few allocations: the listing names every file of the account, and on some
    // systems the heap is shared with the dialog's other workers at this very moment.
    struct Total {
        double dMegabytes = 0;
        long long nCount = 0;
        void Add(const Total& other)
        {
            dMegabytes += other.dMegabytes;
            nCount += other.nCount;
        }
    };
    struct ViewHash {
        size_t operator()(std::wstring_view view) const { return std::hash<std::wstring_view>()(view); }
    };
    // The folders in the order the listing first names them, each with its own files' totals;
    // the index points into the paths, which never move (a deque grows without moving them).
    std::deque<std::wstring> paths;
    std::vector<Total> vecTotals;
    std::unordered_map<std::wstring_view, size_t, ViewHash> mapIndex;
    auto find = [&](std::wstring_view path) -> Total* {
        auto it = mapIndex.find(path);
        return it != mapIndex.end() ? &vecTotals[it->second] : nullptr;
    };
    auto add = [&](std::wstring_view path) {
        paths.emplace_back(path);
        mapIndex.emplace(paths.back(), vecTotals.size());
        vecTotals.emplace_back();
    };
    // Read in place: parent:name:folder flag:bytes, joined by "|".
    std::wstring strFolder;
    const wchar_t* const pBegin = strListing;
    const wchar_t* const pEnd = pBegin + strListing.GetLength();
    for (const wchar_t* pEntry = pBegin; pEntry < pEnd || (pEntry == pEnd && pEnd != pBegin);) {
        const wchar_t* const pEntryEnd = std::find(pEntry, pEnd, L'|');
        const wchar_t* vecTempFolderName[4] = {pEntry};  // where each field starts
        size_t nFields = 1;
        for (const wchar_t* p = pEntry; p < pEntryEnd; ++p) {
            if (*p == L':' && nFields++ < 4)
                vecTempFolderName[nFields - 1] = p + 1;
        }
        if (nFields != 4)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: vecTempFolderName.size() == 4");
        else {
            const std::wstring_view parent(pEntry, static_cast<size_t>(vecTempFolderName[1] - 1 - pEntry));
            if (_wtoi(Field(vecTempFolderName[2], vecTempFolderName[3] - 1)) != 0) {
                const std::wstring_view name(vecTempFolderName[1],
                                             static_cast<size_t>(vecTempFolderName[2] - 1 - vecTempFolderName[1]));
                // A parent whose first backslash is its last character ("\\") takes the name directly.
                strFolder.assign(parent);
                if (parent.find(L'\\') != parent.size() - 1)
                    strFolder += L'\\';
                strFolder.append(name);
                if (find(strFolder) == nullptr)
                    add(strFolder);
            } else if (Total* pTotal = find(parent)) {
                pTotal->dMegabytes += _wtof(Field(vecTempFolderName[3], pEntryEnd)) / kBytesPerMegabyte;
                pTotal->nCount += 1;
            } else {
                add(parent);
            }
        }
        if (pEntryEnd == pEnd)
            break;
        pEntry = pEntryEnd + 1;
    }
    // Every folder shows its whole subtree: each folder's own totals go to every folder it lies
    // in, found by the path's own prefixes, in one pass. A folder is keyed as IsPathUnder compares
    // it: leading and trailing backslash, ASCII letters lowered; folders of one key share a sum.
    std::vector<std::wstring> vecKeys;
    vecKeys.reserve(paths.size());
    for (const std::wstring& strPath : paths) {
        std::wstring strKey;
        strKey.reserve(strPath.size() + 2);
        if (strPath.empty() || strPath[0] != L'\\')
            strKey += L'\\';
        for (const wchar_t ch : strPath)
            strKey += ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
        if (strKey.back() != L'\\')
            strKey += L'\\';
        vecKeys.push_back(std::move(strKey));
    }
    std::unordered_map<std::wstring_view, size_t, ViewHash> mapKeys;  // key -> its sum in vecBelow
    std::vector<size_t> vecSlot(vecKeys.size());
    for (size_t i = 0; i < vecKeys.size(); ++i)
        vecSlot[i] = mapKeys.emplace(vecKeys[i], mapKeys.size()).first->second;
    std::vector<Total> vecBelow(mapKeys.size());  // the totals of everything inside each key
    for (size_t i = 0; i < vecKeys.size(); ++i) {
        // Every backslash before the key's last one ends a folder the folder lies in.
        const std::wstring_view key(vecKeys[i]);
        for (size_t nAt = key.find(L'\\'); nAt + 1 < key.size(); nAt = key.find(L'\\', nAt + 1)) {
            const auto it = mapKeys.find(key.substr(0, nAt + 1));
            if (it != mapKeys.end())
                vecBelow[it->second].Add(vecTotals[i]);
        }
    }
    FolderSizeList vecResult;
    vecResult.reserve(paths.size());
    size_t i = 0;
    for (const std::wstring& strPath : paths) {
        Total sum = vecTotals[i];
        sum.Add(vecBelow[vecSlot[i]]);
        ++i;
        CString strCount;
        strCount.Format(L"%lld", sum.nCount);
        vecResult.emplace_back(CString(strPath.c_str(), static_cast<int>(strPath.size())),
                               std::make_pair(Megabytes(sum.dMegabytes), strCount));
    }
    return vecResult;
}

bool CPoolTaskId::IsIdle() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_lId), 0, 0) == 0;
}

bool CPoolTaskId::Start(CThreadManage& pool, void (*pfnRun)(LPVOID), void (*pfnStop)(LPVOID), LPVOID pParam)
{
    InterlockedExchange(&m_lId, kStarting);
    UINT uId = pool.RunFunc(pfnRun, pParam, pfnStop, pParam);
    if (uId == 0) {
        InterlockedExchange(&m_lId, 0);
        return false;
    }
    InterlockedCompareExchange(&m_lId, static_cast<LONG>(uId), kStarting);
    return true;
}

void CPoolTaskId::Terminate(CThreadManage& pool)
{
    // Start runs on the owner's thread too, so the id is never caught half-set here. The wait
    // returns once the worker has returned, Done being its last step.
    LONG lId = InterlockedCompareExchange(&m_lId, 0, 0);
    if (lId > 0)
        pool.TerminateTask(static_cast<UINT>(lId));
}

// The workers, with access to the dialog's members.
struct SelectiveWorkers {
    static bool Cancelled(CSelectiveDlg* pDlg) { return InterlockedCompareExchange(&pDlg->m_bCancel, 0, 0) != 0; }

    static void Stop(LPVOID pParam)
    {
        CSelectiveDlg* pDlg = static_cast<CSelectiveDlg*>(pParam);
        InterlockedExchange(&pDlg->m_bCancel, 1);
        ::SetEvent(pDlg->m_evCancel);
    }

    // The engine's progress calls: a failure ends its request once the dialog is closing.
    static HRESULT CALLBACK CancelByEvent(LPVOID pParam, double, double, LONGLONG, LONGLONG, LONGLONG)
    {
        CSelectiveDlg* pDlg = static_cast<CSelectiveDlg*>(pParam);
        return ::WaitForSingleObject(pDlg->m_evCancel, 0) == WAIT_OBJECT_0 ? E_FAIL : S_OK;
    }
    static HRESULT CALLBACK CancelByFlag(LPVOID pParam, double, double, LONGLONG, LONGLONG, LONGLONG)
    {
        return Cancelled(static_cast<CSelectiveDlg*>(pParam)) ? E_FAIL : S_OK;
    }

    static HRESULT SubFolders(CSelectiveDlg* pDlg, const CString& strId, NameIdList& vecFolders)
    {
        if (Cancelled(pDlg))
            return E_FAIL;
        return pDlg->m_gateway.GetSubFolders(strId, vecFolders, CancelByEvent, pDlg,
                                             pDlg->m_bLoginMode ? pDlg->m_strToken : CString(),
                                             pDlg->m_bLoginMode ? pDlg->m_strSecond : CString());
    }

    static HRESULT LoginLoad(CSelectiveDlg* pDlg, CSelectiveDlg::LoadResult& result)
    {
        HRESULT hr = E_FAIL;
        CFolderLoader* pLoader = pDlg->m_pFolderLoader;
        ERROR_CHECK_BOOLEX(pLoader != nullptr, E_POINTER);
        while (pLoader->IsBusy()) {
            if (Cancelled(pDlg))
                return E_FAIL;
            ::Sleep(kLoaderPollMs);
        }
        hr = pLoader->GetResult();
        if (FAILED(hr)) {
            LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: m_pFolderLoader->GetResult()", hr);
            return hr;
        }
        result.vecTop = pLoader->GetFolders();
        result.bTopRead = true;
        if (pDlg->m_bPreload) {
            for (const auto& top : result.vecTop) {
                NameIdList vecChildren;
                hr = SubFolders(pDlg, top.second, vecChildren);
                if (FAILED(hr)) {
                    LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: hr", hr);
                    return hr;
                }
                result.vecTopChildren.emplace_back(true, std::move(vecChildren));
            }
        }
        if (Cancelled(pDlg))
            return E_FAIL;
        hr = pDlg->m_gateway.GetFolderList(result.vecShared, CancelByEvent, pDlg, pDlg->m_strToken);
        CHECK_COM(hr);
        result.bSharedRead = true;
    Exit0:
        return hr;
    }

    static void Load(LPVOID pParam)
    {
        CSelectiveDlg* pDlg = static_cast<CSelectiveDlg*>(pParam);
        const HWND hWnd = pDlg->m_hWnd;
        ::PostMessageW(hWnd, CSelectiveDlg::WM_LOAD_BUSY, 0, 1);
        ::PostMessageW(hWnd, CSelectiveDlg::WM_ENABLE_CONTROL, IDOK, 0);
        auto pResult = std::make_unique<CSelectiveDlg::LoadResult>();
        HRESULT hr = E_FAIL;
        if (pDlg->m_bLoginMode) {
            hr = LoginLoad(pDlg, *pResult);
            pDlg->PrepareLoginRows(*pResult);
        } else {
hr = Cancelled(pDlg) ? E_FAIL : pDlg->m_gateway.GetFolderIdMap(pResult->mapFolders);
            if (SUCCEEDED(hr))
                pDlg->PrepareEngineRows(*pResult);
        }
        if (Cancelled(pDlg))
            hr = E_FAIL;
        if (FAILED(hr))
            LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: hr", hr);
        pResult->hr = hr;
        PostOwned(hWnd, CSelectiveDlg::WM_LOAD_RESULT, std::move(pResult));
        ::PostMessageW(hWnd, CSelectiveDlg::WM_FOCUS_TREE, 0, 0);
        pDlg->m_nLoadTask.Done();
    }

    // Login mode: the children of every child of the item being expanded whose own children are
    // not loaded yet. The nodes were collected by the dialog before the task started.
    static void Expand(LPVOID pParam)
    {
        CSelectiveDlg* pDlg = static_cast<CSelectiveDlg*>(pParam);
        const HWND hWnd = pDlg->m_hWnd;
        std::unique_ptr<CSelectiveDlg::ExpandResult> pResult(pDlg->m_pExpandRequest.release());
        bool bLoaded = false;
        HRESULT hr = S_OK;
        for (auto& child : pResult->vecChildren) {
            if (!bLoaded) {
                ::PostMessageW(hWnd, CSelectiveDlg::WM_LOAD_BUSY, 0, 1);
                ::PostMessageW(hWnd, CSelectiveDlg::WM_ENABLE_CONTROL, IDOK, 0);
                bLoaded = true;
            }
            hr = SubFolders(pDlg, child.first->strId, child.second);
            if (FAILED(hr))
                break;
            ++pResult->nDone;
        }
        pResult->hr = hr;
        if (FAILED(hr)) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
            ::PostMessageW(hWnd, CSelectiveDlg::WM_EXPAND_FAILED, 0, 0);
        }
        PostOwned(hWnd, CSelectiveDlg::WM_EXPAND_RESULT, std::move(pResult));
        if (bLoaded) {
            ::PostMessageW(hWnd, CSelectiveDlg::WM_LOAD_BUSY, 0, 0);
            ::PostMessageW(hWnd, CSelectiveDlg::WM_ENABLE_CONTROL, IDOK, 1);
        }
        ::PostMessageW(hWnd, CSelectiveDlg::WM_FOCUS_TREE, 0, 0);
        pDlg->m_nExpandTask.Done();
    }

    static void Size(LPVOID pParam)
    {
        CSelectiveDlg* pDlg = static_cast<CSelectiveDlg*>(pParam);
        const HWND hWnd = pDlg->m_hWnd;
        HRESULT hr = E_FAIL;
        CComBSTR bstrListing;
        const DWORD dwStart = ::GetTickCount();
        std::unique_ptr<FolderSizeList> pSizes;
        ERROR_CHECK_BOOLEX(!Cancelled(pDlg), E_FAIL);
hr = pDlg->m_gateway.GetFolderInfoAsync(&bstrListing, CancelByFlag, pDlg);
        ERROR_CHECK_COM(hr);
        ERROR_CHECK_BOOLEX(!Cancelled(pDlg), E_FAIL);
        pSizes = std::make_unique<FolderSizeList>(ComputeFolderTotals(CString(bstrListing)));
LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L" : %d", static_cast<int>((::GetTickCount() - dwStart) / 1000));
        PostOwned(hWnd, CSelectiveDlg::WM_SIZE_RESULT, std::move(pSizes));
        ::PostMessageW(hWnd, CSelectiveDlg::WM_FOCUS_TREE, 0, 0);
    Exit0:
        pDlg->m_nSizeTask.Done();
    }
};

void CSelectiveDlg::StartLoad()
{
    m_bPreload = 1;
    ClearTree();
    if (!m_nLoadTask.Start(m_pool, SelectiveWorkers::Load, SelectiveWorkers::Stop, this))
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:m_nLoadTask");
    if (!m_bLoginMode && !m_nSizeTask.Start(m_pool, SelectiveWorkers::Size, SelectiveWorkers::Stop, this))
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:m_nSizeTask");
}

bool CSelectiveDlg::StartExpand(std::unique_ptr<ExpandResult> pRequest)
{
    m_pExpandRequest = std::move(pRequest);
    if (m_nExpandTask.Start(m_pool, SelectiveWorkers::Expand, SelectiveWorkers::Stop, this))
        return true;
    m_pExpandRequest.reset();
    return false;
}

void CSelectiveDlg::RequestCancel()
{
    SelectiveWorkers::Stop(this);
}

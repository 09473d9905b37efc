#include "overlayiconimpl.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <atlpath.h>

HRESULT OverlayIsMemberOf(LPCWSTR pwszPath, bool (*pfnAppliesTo)(int nFlags))
{
    // The sync folder itself never carries a badge, only what is inside it. (The setting is read
    // once for both uses: every item of every folder Explorer shows comes here.)
    const CString strSyncRoot = ReadSyncRoot();
    if (IsStrEmpty(pwszPath) || strSyncRoot.IsEmpty() || !IsPathUnder(pwszPath, strSyncRoot, FALSE))
        return S_FALSE;
    int nFlags = 0;
    if (RpcQueryFileState(MakeSyncRootRelativePath(pwszPath, strSyncRoot), nFlags) != S_OK)
        return S_FALSE;
    return pfnAppliesTo(nFlags) ? S_OK : S_FALSE;
}

HRESULT OverlayGetInfo(LPWSTR pwszIconFile, int cchMax, int* pIndex, DWORD* pdwFlags, int nIconIndex)
{
    HRESULT hr = E_FAIL;
    CPath path(GetBinPath());
    ERROR_CHECK_BOOLEX(!IsStrEmpty(path.m_strPath), E_FAIL);
    ERROR_CHECK_BOOLEX(pwszIconFile && pIndex && pdwFlags, E_POINTER);
    ERROR_CHECK_BOOLEX(path.Append(L"velta.exe"), E_FAIL);
    // Explorer's buffer takes the whole path with its terminator, or nothing.
    ERROR_CHECK_BOOLEX(cchMax > path.m_strPath.GetLength(), E_FAIL);
    lstrcpynW(pwszIconFile, path.m_strPath, cchMax);
    *pIndex = nIconIndex;
    *pdwFlags = ISIOI_ICONFILE | ISIOI_ICONINDEX;
    hr = S_OK;
Exit0:
    return hr;
}

/*
 * Shows the sync folders as a tree with check boxes and writes the unchecked ones back as the
 * filter list. Pool tasks fetch the folders, deeper levels and folder totals and hand each result
 * over as a heap object in a message; the window's thread then builds the tree in slices. Engine
 * mode works from a folder map held in memory, login mode from names and ids read level by level.
 * SetSyncInfo must come before each showing, since OnDestroy resets the mode. Closing first
 * cancels the tasks, waits until they are idle, and only then clears the tree and ends the dialog.
 */
#include "dlg/optiondlg/selectivedlg.h"

#include "ctrl/messagedlg.h"

#include "common/filehlper.h"
#include "dlg/optiondlg/folderloader.h"
#include "dlg/optiondlg/optiondlghlp.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "skingui/picturecache.h"
#include "threadmanage/threadmanage.h"
#include "uitheme/uitheme.h"

#include <atlgdi.h>

#include <gdiplus.h>

#include <algorithm>

namespace {

constexpr UINT kBackgroundId = 668;
constexpr UINT kFolderIconId = 282;
constexpr UINT kSharedIconId = 306;
constexpr COLORREF kPanelColor = RGB(237, 247, 252);
constexpr COLORREF kFrameColor = RGB(208, 228, 239);
constexpr DWORD kTreeStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | 0x100;  // and check boxes
constexpr DWORD kTreeExStyles = 0x4 | 0x40;  // double buffer, fading expand buttons
// The unit of the waits on the window's thread: an expansion waits at most two of them (200 ms)
// for earlier tasks, closing at most three (300 ms) for each try.
constexpr DWORD kTaskWaitMs = 100;
// The tree is built and filled in slices of this length, so that the dialog keeps answering.
constexpr DWORD kSliceMs = 50;
// The first slice of a build inserts no more than a screenful, which is laid out and shown at
// once; the tree lays the rest out once, after the last slice (each layout passes over every item).
constexpr size_t kFirstRows = 64;
// How long the folders wait for their totals before they go into the tree without them. An item
// is inserted with its columns at no cost, while changing the text of an item already shown costs
// the tree a pass over every shown item on some systems: thousands of folders filled afterwards
// took seconds.
constexpr UINT_PTR kTotalsTimer = 1;
constexpr UINT kTotalsWaitMs = 400;

// String table.
constexpr UINT IDS_CANCEL = 133;
constexpr UINT IDS_SHAREBOX_PATH = 864;
constexpr UINT IDS_SHAREBOX_NAME = 10123;
constexpr UINT IDS_LOADING = 10113;
constexpr UINT IDS_CHOOSE = 10114;
constexpr UINT IDS_NO_FOLDER = 10115;
constexpr UINT IDS_NOT_SAVED = 10161;
constexpr UINT IDS_COLUMN_FOLDER = 1361;
constexpr UINT IDS_COLUMN_FILES = 1362;
constexpr UINT IDS_COLUMN_SIZE = 1363;
const wchar_t kExpandFailed[] = L"更新目录失败，请尝试重新展开当前目录";
const wchar_t kNoUseId[] = L"nouse";

bool IsPattern(const CString& strEntry)
{
    // "*.tmp" is a pattern; a folder entry starts with a backslash and so never matches.
    return strEntry.Left(2) == L"*.";
}

// Gives the tree the system's "Explorer" look where the system has one (Vista and later).
void SetExplorerTheme(HWND hTree)
{
    wchar_t szPath[MAX_PATH] = {};
    const UINT cch = ::GetSystemDirectoryW(szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH - 16)
        return;
    lstrcatW(szPath, L"\\uxtheme.dll");
    HMODULE hTheme = ::LoadLibraryW(szPath);
    if (hTheme == nullptr)
        return;
    typedef HRESULT(WINAPI * SetWindowThemeProc)(HWND, LPCWSTR, LPCWSTR);
    auto pfn = reinterpret_cast<SetWindowThemeProc>(reinterpret_cast<void*>(::GetProcAddress(hTheme, "SetWindowTheme")));
    // Where the library has no such function the tree simply keeps its plain look.
    if (pfn != nullptr)
        pfn(hTree, L"Explorer", nullptr);
    ::FreeLibrary(hTheme);
}

}  // namespace

CSelectiveDlg::CSelectiveDlg() : CSelectiveDlg(CZornahelper::Instance(), CThreadManage::Instance()) {}

CSelectiveDlg::CSelectiveDlg(CZornahelper& gateway, CThreadManage& pool) : m_gateway(gateway), m_pool(pool)
{
    // A manual-reset event: once set it stays set for every task that looks at it, until
    // OnInitDialog resets it for the next showing.
    m_evCancel = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The window handle is read when the message is shown, not here, where the window does not
    // exist yet.
    m_fnMessage = [this](LPCWSTR szText) { ShowMessage(m_hWnd, szText, CMessageDlg::kError); };
}

CSelectiveDlg::~CSelectiveDlg()
{
    // The window has to go while the members are still alive: OnDestroy ends the tasks and uses
    // the cancel event, which is closed only afterwards.
    if (IsWindow())
        DestroyWindow();
    if (m_evCancel != nullptr)
        ::CloseHandle(m_evCancel);
}

void CSelectiveDlg::SetSyncInfo(BOOL bLoginMode, LPCWSTR szToken, LPCWSTR szSecond, LPCWSTR szSyncRoot)
{
    if (bLoginMode) {
        ASSERT(!IsStrEmpty(szToken));
        ASSERT(!IsStrEmpty(szSyncRoot));
    }
    m_bLoginMode = bLoginMode ? 1 : 0;
    m_strToken = szToken;
    m_strSecond = szSecond;
    m_strSyncRoot = szSyncRoot;
}

void CSelectiveDlg::SetSyncInfoEx(BOOL bLoginMode, LPCWSTR szToken, LPCWSTR szSecond, LPCWSTR szSyncRoot,
                                  CFolderLoader* pLoader)
{
    SetSyncInfo(bLoginMode, szToken, szSecond, szSyncRoot);
    // Borrowed, not owned: the loader must outlive the dialog's window, and OnDestroy only drops
    // the pointer.
    m_pFolderLoader = pLoader;
}

bool CSelectiveDlg::IsIdle() const
{
    return m_nLoadTask.IsIdle() && m_nExpandTask.IsIdle() && m_nSizeTask.IsIdle();
}

// ---- Paths ----

bool CSelectiveDlg::IsShareBoxPath(const CString& strPath, const CString& strBox) const
{
    const int nLen = strBox.GetLength();
    // The character after the prefix must be a backslash, or a folder that merely starts alike
    // would match: for a box "\Box", "\Box\A" belongs to it and "\Boxes" does not.
    return strPath.Left(nLen) == strBox && (strPath.GetLength() == nLen || strPath[nLen] == L'\\');
}

// The tree and the filter members hold paths with the box's displayed name, the engine its own. If
// the engine says "\Box" and the user sees "\Shared", "\Box\A" becomes "\Shared\A". Login mode
// leaves paths as they are.
CString CSelectiveDlg::ToDisplayPath(const CString& strPath) const
{
    const CString strBox(kShareBoxEngine);
    if (m_bLoginMode || !IsShareBoxPath(strPath, strBox))
        return strPath;
    return m_strShareBoxDisplay + strPath.Mid(strBox.GetLength());
}

// The way back from ToDisplayPath; paths taken from the tree pass through here before they are
// written to the filter list or looked up among the totals.
CString CSelectiveDlg::ToEnginePath(const CString& strPath) const
{
    if (m_bLoginMode || !IsShareBoxPath(strPath, m_strShareBoxDisplay))
        return strPath;
    return CString(kShareBoxEngine) + strPath.Mid(m_strShareBoxDisplay.GetLength());
}

// Fills the members with display paths and, on request, hands out the list exactly as the engine
// gave it, which BuildListToWrite needs for its comparison. The members are emptied first, so a
// failed read leaves them empty and not stale.
HRESULT CSelectiveDlg::ReadFilterList(FilterSet* pRaw)
{
    HRESULT hr = E_FAIL;
    FilterSet setRead;
    m_setFilterList.clear();
    m_setPatterns.clear();
    hr = m_gateway.GetFilterList(setRead, m_bLoginMode ? m_strSyncRoot : CString());
    ERROR_CHECK_COM(hr);
    for (const CString& strEntry : setRead) {
        if (!m_bLoginMode && IsPattern(strEntry))
            m_setPatterns.insert(strEntry);
        // A pattern goes into this set as well, which is how BuildListToWrite comes to write it
        // back.
        m_setFilterList.insert(ToDisplayPath(strEntry));
    }
    // Moved out only after the loop, which still reads the set.
    if (pRaw != nullptr)
        *pRaw = std::move(setRead);
Exit0:
    return hr;
}

// ---- Tree items ----

FolderNodeData* CSelectiveDlg::NodeOf(HTREEITEM hItem) const
{
    return hItem != nullptr ? reinterpret_cast<FolderNodeData*>(m_tree.GetTreeCtrl().GetItemData(hItem)) : nullptr;
}

CString CSelectiveDlg::PathOf(HTREEITEM hItem) const
{
    // An item without a node gives an empty path.
    FolderNodeData* pNode = NodeOf(hItem);
    return pNode != nullptr ? JoinFolderPath(pNode->strParentPath, pNode->strName) : CString();
}

int CSelectiveDlg::GetCheck(HTREEITEM hItem) const
{
    TVITEMW item = {};
    item.hItem = hItem;
    item.mask = TVIF_STATE;
    item.stateMask = TVIS_STATEIMAGEMASK;
    m_tree.GetTreeCtrl().GetItem(&item);
    // The tree keeps the check box as a state image number in bits 12 to 15: a state of 0x2000
    // gives 2.
    return static_cast<int>((item.state & 0xF000) >> 12);
}

void CSelectiveDlg::SetCheck(HTREEITEM hItem, int nState)
{
    TVITEMW item = {};
    item.hItem = hItem;
    item.mask = TVIF_STATE;
    item.stateMask = TVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(nState);
    m_tree.GetTreeCtrl().SetItem(&item);
}

// Adds one folder and takes over its node. The node stays with the smart pointer until the item
// exists, so a failed insertion frees it and returns null; after that ClearTree is what deletes
// it, while the item itself holds only a raw pointer.
HTREEITEM CSelectiveDlg::InsertNode(HTREEITEM hParent, int nParentCheck, std::unique_ptr<FolderNodeData> pNode,
                                     int nImage, LPCWSTR szText, int* pnCheck)
{
    const CString strPath = JoinFolderPath(pNode->strParentPath, pNode->strName);
    const int nCheck = InitialCheck(nParentCheck, strPath);
    const CString strText = ItemText(szText != nullptr && *szText != L'\0' ? CString(szText) : pNode->strName, strPath);
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent != nullptr ? hParent : TVI_ROOT;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    tvis.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strText));
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nImage;
    tvis.item.state = INDEXTOSTATEIMAGEMASK(nCheck);
    tvis.item.stateMask = TVIS_STATEIMAGEMASK;
    tvis.item.lParam = reinterpret_cast<LPARAM>(pNode.get());
    HTREEITEM hItem = m_tree.GetTreeCtrl().InsertItem(&tvis);
    if (hItem == nullptr)
        return nullptr;
    // The two vectors grow together, and the same index means the same folder in both;
    // FillSizeColumns and OnExpandResult rely on that.
    m_vecNodeDatas.push_back(pNode.release());
    m_vecNodeItems.push_back(hItem);
    if (pnCheck != nullptr)
        *pnCheck = nCheck;
    return hItem;
}

int CSelectiveDlg::InitialCheck(int nParentCheck, const CString& strPath) const
{
    // A fully checked or unchecked parent settles its children, including those loaded long after
    // the user's click. Only below a partial parent, or at the top where 0 is passed, does the
    // filter list decide: with "\A\B" in it, "\A" starts partial and "\A\B\C" unchecked.
    if (nParentCheck == kCheckUnchecked || nParentCheck == kCheckChecked)
        return nParentCheck;
    for (const CString& strEntry : m_setFilterList) {
        if (IsPathUnder(strPath, strEntry, TRUE))
            return kCheckUnchecked;
        if (IsPathUnder(strEntry, strPath, FALSE))
            return kCheckPartial;
    }
    return kCheckChecked;
}

CString CSelectiveDlg::ItemText(const CString& strShown, const CString& strPath) const
{
    if (m_mapSizeIndex.empty())
        return strShown;
    // The totals are keyed by the engine's paths, so a display path must be turned back before the
    // look-up; a folder without totals shows its name alone.
    const auto it = m_mapSizeIndex.find(ToEnginePath(strPath));
    if (it == m_mapSizeIndex.end())
        return strShown;
    const auto& totals = m_vecFolderSizes[it->second].second;
    return m_tree.MakeItemText({strShown, totals.second, FormatFolderSize(totals.first)});
}

// Reaches only the folders already in the tree; those loaded later take the state from their
// parent in InitialCheck.
void CSelectiveDlg::ApplyCheckDown(HTREEITEM hItem, int nState)
{
    SetCheck(hItem, nState);
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    for (HTREEITEM hChild = tree.GetChildItem(hItem); hChild != nullptr; hChild = tree.GetNextSiblingItem(hChild))
        ApplyCheckDown(hChild, nState);
}

void CSelectiveDlg::UpdateAncestors(HTREEITEM hItem)
{
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    // Climbs from the bottom up, since each parent is judged by the states just set on the level
    // below it. One child that is not fully checked is enough to make the parent partial.
    for (HTREEITEM hParent = tree.GetParentItem(hItem); hParent != nullptr; hParent = tree.GetParentItem(hParent)) {
        bool bAllChecked = true;
        for (HTREEITEM hChild = tree.GetChildItem(hParent); hChild != nullptr && bAllChecked;
             hChild = tree.GetNextSiblingItem(hChild))
            bAllChecked = GetCheck(hChild) == kCheckChecked;
        // A parent whose children are all unchecked stays partial: its own files still come.
        SetCheck(hParent, bAllChecked ? kCheckChecked : kCheckPartial);
    }
}

CSelectiveDlg::ChildIndex CSelectiveDlg::IndexFolders(const FolderIdMap& mapFolders) const
{
    // Both keys and children are stored as display paths, because the rows and items that are
    // looked up here later are named that way.
    ChildIndex index;
    std::vector<CString>* pChildren = nullptr;
    const CString* pLastParent = nullptr;
    for (const auto& pair : mapFolders) {
        // A file-type pattern among the folders is no folder.
        if (IsPattern(pair.second))
            continue;
        // The map holds a parent's children one after another: one look-up for all of them.
        if (pLastParent == nullptr || *pLastParent != pair.first) {
            pChildren = &index[ToDisplayPath(pair.first)];
            pLastParent = &pair.first;
        }
        pChildren->push_back(ToDisplayPath(pair.second));
    }
    return index;
}

namespace {

// A child's name is its path without the parent's path and the backslash after it.
bool ChildName(const CString& strParentPath, const CString& strChild, CString& strName)
{
    // For the parent "\Docs" and the child "\Docs\Old" the cut is at 6 and the name "Old". A child
    // no longer than the parent and a backslash has no name and is left out.
    if (strChild.GetLength() <= strParentPath.GetLength() + 1)
        return false;
    strName = strChild.Mid(strParentPath.GetLength() + 1);
    return true;
}

}  // namespace

void CSelectiveDlg::AddChildRows(std::vector<TreeRow>& vecRows, size_t nParent, const ChildIndex& index, int nImage)
{
    // Taken as a copy, and the parent is addressed by index, because adding rows below may move
    // the whole vector in memory.
    const CString strPath = JoinFolderPath(vecRows[nParent].pNode->strParentPath, vecRows[nParent].pNode->strName);
    const auto it = index.find(strPath);
    if (it == index.end())
        return;
    for (const CString& strChild : it->second) {
        TreeRow row;
        row.nParent = nParent;
        row.pNode = std::make_unique<FolderNodeData>();
        row.pNode->strParentPath = strPath;
        if (!ChildName(strPath, strChild, row.pNode->strName))
            continue;
        row.nImage = nImage;
        vecRows.push_back(std::move(row));
    }
}

void CSelectiveDlg::AddEngineChildren(HTREEITEM hItem, const ChildIndex& index, int nImage)
{
    const CString strPath = PathOf(hItem);
    const auto it = index.find(strPath);
    if (it == index.end())
        return;
    // The new items start from their parent's present check box, so what the user has already
    // changed carries on downwards.
    const int nCheck = GetCheck(hItem);
    for (const CString& strChild : it->second) {
        auto pNode = std::make_unique<FolderNodeData>();
        pNode->strParentPath = strPath;
        if (ChildName(strPath, strChild, pNode->strName))
            InsertNode(hItem, nCheck, std::move(pNode), nImage);
    }
}

// On the load worker: the dialog's members read here are set before it starts.
void CSelectiveDlg::PrepareEngineRows(LoadResult& result) const
{
    // Only plain rows are made here, no tree items, since the window belongs to another thread.
    // Each parent's row stands before its children's, which InsertNextRow needs to find the
    // parent's item.
    result.expandIndex = IndexFolders(result.mapFolders);
    const ChildIndex& index = result.expandIndex;
    auto addTop = [&](const CString& strName, int nChildImage) {
        TreeRow row;
        row.pNode = std::make_unique<FolderNodeData>();
        row.pNode->strParentPath = L"\\";
        row.pNode->strName = strName;
        // The second level comes with it.
        row.pNode->bLoaded = m_bPreload ? 1 : 0;
        result.vecRows.push_back(std::move(row));
        if (m_bPreload)
            AddChildRows(result.vecRows, result.vecRows.size() - 1, index, nChildImage);
    };
    const auto itTops = index.find(L"\\");
    if (itTops != index.end()) {
        for (const CString& strTop : itTops->second) {
            // The share box is skipped because it is added once below, last and with its own
            // children's image; the length test drops a bare backslash, which would give an empty
            // name.
            if (strTop != m_strShareBoxDisplay && strTop.GetLength() >= 2)
                addTop(strTop.Mid(1), 0);
        }
    }
    // The share box after every folder of the user's own.
    addTop(m_strShareBoxName, 1);
    // Judged by the map and not by the rows, which always contain the share box.
    result.bEmpty = result.mapFolders.empty();
}

// On the load worker, as PrepareEngineRows: the top folders, the share box, the top folders'
// children, then the shared folders by owner under the share box.
void CSelectiveDlg::PrepareLoginRows(LoadResult& result) const
{
    result.bEmpty = result.vecTop.empty();
    if (!result.bTopRead)
        return;
    std::vector<TreeRow>& vecRows = result.vecRows;
    // Appends a row and returns its index, by which later rows name it as their parent; the index
    // stays good when the vector grows, a reference would not.
    auto add = [&vecRows](size_t nParent, const CString& strName, const CString& strId, int nImage, int bLoaded) {
        TreeRow row;
        row.nParent = nParent;
        row.pNode = std::make_unique<FolderNodeData>();
        row.pNode->bLoaded = bLoaded;
        row.pNode->strParentPath =
            nParent == TreeRow::kTop ? CString(L"\\")
                                     : JoinFolderPath(vecRows[nParent].pNode->strParentPath, vecRows[nParent].pNode->strName);
        row.pNode->strName = strName;
        row.pNode->strId = strId;
        row.nImage = nImage;
        vecRows.push_back(std::move(row));
        return vecRows.size() - 1;
    };
    for (const auto& top : result.vecTop)
        add(TreeRow::kTop, top.first, top.second, 0, 0);
    // The node keeps the engine's name, without its leading backslash, so that paths built from it
    // suit the engine; the user sees the text set on the next line instead.
    const size_t nShareBox = add(TreeRow::kTop, CString(kShareBoxEngine).Mid(1), kShareBoxId, 0, 1);
    vecRows[nShareBox].strText = m_strShareBoxName;

    // The index serves both lists and rows: the top folders were added first, so top folder i is
    // also row i.
    for (size_t i = 0; i < result.vecTopChildren.size() && i < result.vecTop.size(); ++i) {
        // Children that could not be read leave the folder marked as not loaded, and a later
        // expansion asks for them again.
        if (!result.vecTopChildren[i].first)
            continue;
        for (const auto& child : result.vecTopChildren[i].second)
            add(i, child.first, child.second, 0, 0);
        vecRows[i].pNode->bLoaded = 1;
    }

    if (!result.bSharedRead)
        return;
    CString strCurUser;
    size_t nCurUser = TreeRow::kTop;
    for (CString strShared : result.vecShared) {
        // For "\Box\anna\Plans\" the folder is "Plans", the rest "\Box\anna" and the owner "anna".
        strShared.TrimRight(L'\\');
        const int nLast = strShared.ReverseFind(L'\\');
        const CString strFolder = strShared.Mid(nLast + 1);
        const CString strRest = nLast >= 0 ? strShared.Left(nLast) : CString();
        const CString strOwner = strRest.Mid(strRest.ReverseFind(L'\\') + 1);
        // An owner's node is opened whenever the owner differs from the previous entry's, so the
        // list has to keep one owner's folders together; otherwise the owner would appear twice.
        if (strOwner != strCurUser || nCurUser == TreeRow::kTop) {
            strCurUser = strOwner;
            ASSERT(!IsStrEmpty(strCurUser));
            nCurUser = add(nShareBox, strOwner, strOwner, 1, 1);
        }
        // Marked as loaded, so this placeholder id is not used to ask for children.
        add(nCurUser, strFolder, kNoUseId, 0, 1);
    }
}

void CSelectiveDlg::InsertNextRow()
{
    TreeBuild& build = *m_pBuild;
    // The counter moves on before the insertion, so a row that fails is not tried again.
    TreeRow& row = build.vecRows[build.nNext++];
    const bool bTop = row.nParent == TreeRow::kTop;
    HTREEITEM hParent = bTop ? nullptr : build.vecItems[row.nParent];
    HTREEITEM hItem = nullptr;
    int nCheck = 0;
    if (bTop || hParent != nullptr)
        hItem = InsertNode(hParent, bTop ? 0 : build.vecChecks[row.nParent], std::move(row.pNode), row.nImage,
                           row.strText, &nCheck);
    else
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: tiCurUser.m_hTreeItem");
    // Recorded even when null, so that items and rows keep the same index; children of a failed
    // row are then logged and skipped.
    build.vecItems.push_back(hItem);
    build.vecChecks.push_back(nCheck);
}

void CSelectiveDlg::ContinueTree()
{
    // A continue message still queued after ClearTree, or after the work was finished by another
    // call, ends here.
    if (m_pBuild == nullptr && m_nSizeNext >= m_nSizeEnd) {
        m_pSlicesBulk.reset();
        return;
    }
    const bool bFirstRows = m_pBuild != nullptr && m_pBuild->nNext == 0;
    // Holds the layout back for this slice. From the second slice on, m_pSlicesBulk holds it
    // across the gaps between slices too, so the tree is laid out after the first screenful and
    // then once at the end.
    CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
    if (!bFirstRows && m_pSlicesBulk == nullptr)
        m_pSlicesBulk = std::make_unique<CColumnTreeCtrl::CBulkUpdate>(m_tree);
    const DWORD dwStart = m_fnTicks();
    while (m_fnTicks() - dwStart < kSliceMs) {
        if (m_pBuild != nullptr) {
            // With 5000 rows the first slice stops at 64 at the latest; a build of 64 rows or
            // fewer goes straight on to its end.
            if (bFirstRows && m_pBuild->nNext >= kFirstRows && m_pBuild->nNext < m_pBuild->vecRows.size())
                break;
            if (m_pBuild->nNext < m_pBuild->vecRows.size()) {
                InsertNextRow();
                continue;
            }
            // Taken out of the member before FinishLoad runs, which may clear the tree; from here
            // on OnTreeExpand no longer sees a build in progress.
            const std::unique_ptr<TreeBuild> pBuild = std::move(m_pBuild);
            FinishLoad(pBuild->bSucceeded, pBuild->bEmpty);
            continue;
        }
        if (m_nSizeNext >= m_nSizeEnd)
            break;
        FillSizeColumns(m_nSizeNext++);
    }
    if (m_pBuild != nullptr || m_nSizeNext < m_nSizeEnd)
        PostMessage(WM_TREE_CONTINUE);
    else
        m_pSlicesBulk.reset();  // the slice's own update lays the tree out and shows it
}

void CSelectiveDlg::FinishLoad(bool bSucceeded, bool bEmpty)
{
    if (bSucceeded) {
        // The order of the messages matters: this one puts the "choose" text on the status line,
        // and for an empty result WM_NO_FOLDER then replaces it.
        PostMessage(WM_LOAD_BUSY, 0, 0);
        PostMessage(WM_ENABLE_CONTROL, IDOK, 1);
        if (bEmpty) {
            // Even an empty result has the share box's row, which must go before the dialog says
            // that there are no folders.
            ClearTree();
            PostMessage(WM_NO_FOLDER);
        }
    }
    m_bTreeLoaded = 1;
}

void CSelectiveDlg::ExpandEngineItem(HTREEITEM hItem)
{
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    // Works one level ahead: it fills the children of the opened folder's children, so that each
    // of them shows an expand button when it has something to show.
    for (HTREEITEM hChild = tree.GetChildItem(hItem); hChild != nullptr; hChild = tree.GetNextSiblingItem(hChild)) {
        FolderNodeData* pNode = NodeOf(hChild);
        if (pNode == nullptr || pNode->bLoaded)
            continue;
        AddEngineChildren(hChild, m_expandIndex, 0);
        // Set even when nothing was found, so the same folder is not filled twice.
        pNode->bLoaded = 1;
    }
}

HTREEITEM CSelectiveDlg::FindItem(const std::function<bool(HTREEITEM)>& match) const
{
    // Depth-first over the loaded tree.
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    // An explicit stack takes the place of recursion. Callers that want to visit the whole tree
    // pass a function that returns false each time and collect what they need on the way.
    std::vector<HTREEITEM> vecStack;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
        vecStack.push_back(h);
    while (!vecStack.empty()) {
        HTREEITEM h = vecStack.back();
        vecStack.pop_back();
        if (match(h))
            return h;
        for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c))
            vecStack.push_back(c);
    }
    return nullptr;
}

std::set<CString> CSelectiveDlg::Excluded() const
{
    // Each unchecked folder stands for everything below it, so only the topmost of an unchecked
    // run is listed. A folder loaded under an unchecked parent is shown unchecked and is covered
    // by it; one left unchecked under a partial parent is listed itself.
    std::set<CString> setExcluded;
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    FindItem([&](HTREEITEM hItem) {
        if (GetCheck(hItem) == kCheckUnchecked) {
            HTREEITEM hParent = tree.GetParentItem(hItem);
            if (hParent == nullptr || GetCheck(hParent) != kCheckUnchecked)
                setExcluded.insert(PathOf(hItem));
        }
        return false;
    });
    return setExcluded;
}

bool CSelectiveDlg::HasItem(HTREEITEM hItem) const
{
    // A posted item may have gone with the tree: it is looked for, never dereferenced first.
    return hItem != nullptr && std::find(m_vecNodeItems.begin(), m_vecNodeItems.end(), hItem) != m_vecNodeItems.end();
}

void CSelectiveDlg::FillSizeColumns(size_t nIndex)
{
    const FolderNodeData* pNode = m_vecNodeDatas[nIndex];
    const CString strPath = JoinFolderPath(pNode->strParentPath, pNode->strName);
    // Engine mode, the only one with totals, shows every folder by its node's name.
    const CString strText = ItemText(pNode->strName, strPath);
    // Unchanged text is not set again, since setting it on a shown item is the costly step.
    if (strText != pNode->strName)
        m_tree.GetTreeCtrl().SetItemText(m_vecNodeItems[nIndex], strText);
}

// Brings the dialog back to the state before a load: items, nodes, a half-finished build, the
// folder map and the totals go together, because they refer to one another.
void CSelectiveDlg::ClearTree()
{
    if (m_tree.GetTreeCtrl().IsWindow()) {
        CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
        // The items go before their nodes are deleted, as each item holds a raw pointer to its
        // node.
        m_tree.GetTreeCtrl().DeleteAllItems();
        // Released while the local update still holds the layout back, so the emptied tree is laid
        // out once and not twice.
        m_pSlicesBulk.reset();
    }
    // Needed for the case where the tree's window is already gone and the block above was skipped.
    m_pSlicesBulk.reset();
    for (FolderNodeData* pNode : m_vecNodeDatas)
        delete pNode;
    m_vecNodeDatas.clear();
    m_vecNodeItems.clear();
    m_pBuild.reset();
    m_bBuildHeld = false;
    m_nSizeNext = 0;
    m_nSizeEnd = 0;
    m_mapFolders.clear();
    m_expandIndex.clear();
    m_vecFolderSizes.clear();
    m_mapSizeIndex.clear();
}

void CSelectiveDlg::Status(LPCWSTR szText)
{
    SetDlgItemText(kStatus, szText);
    // The status line is drawn over the background: the parent repaints under it.
    CWindow status = GetDlgItem(kStatus);
    RECT rc = {};
    status.GetWindowRect(&rc);
    ScreenToClient(&rc);
    InvalidateRect(&rc, TRUE);
}

// ---- Initialisation ----

LRESULT CSelectiveDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    ::ResetEvent(m_evCancel);
    // The cancel flag and event are left set by an earlier closing; the tasks started in Init
    // would otherwise stop at once.
    InterlockedExchange(&m_bCancel, 0);
    m_bTreeLoaded = 0;
    // Both names must be there before Init: reading the filter list translates paths with the
    // first, and the load task names the share box with the second.
    m_strShareBoxDisplay = LoadText(IDS_SHAREBOX_PATH);
    m_strShareBoxName = LoadText(IDS_SHAREBOX_NAME);
    Init();
    return TRUE;
}

void CSelectiveDlg::Init()
{
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    // Background, and the part of it under the status line as that line's brush.
    if (m_bmpBack.Load(kBackgroundId, RT_RCDATA) && m_bmpBack.GetBitmap() != nullptr) {
        m_bmpBack.GetBitmap()->GetHBITMAP(Gdiplus::Color(255, 255, 255), &m_hbmBack);
    }
    if (m_hbmBack != nullptr) {
        RECT rcStatus = {};
        GetDlgItem(kStatus).GetWindowRect(&rcStatus);
        ScreenToClient(&rcStatus);
        const int cx = rcStatus.right - rcStatus.left;
        const int cy = rcStatus.bottom - rcStatus.top;
        HDC hScreen = ::GetDC(nullptr);
        HDC hSource = ::CreateCompatibleDC(hScreen);
        HDC hTarget = ::CreateCompatibleDC(hScreen);
        // At least one pixel each way, so that an empty status line still yields a bitmap.
        HBITMAP hPart = ::CreateCompatibleBitmap(hScreen, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
        HGDIOBJ hOldSource = ::SelectObject(hSource, m_hbmBack);
        HGDIOBJ hOldTarget = ::SelectObject(hTarget, hPart);
        ::BitBlt(hTarget, 0, 0, cx, cy, hSource, rcStatus.left, rcStatus.top, SRCCOPY);
        ::SelectObject(hTarget, hOldTarget);
        ::SelectObject(hSource, hOldSource);
        ::DeleteDC(hTarget);
        ::DeleteDC(hSource);
        ::ReleaseDC(nullptr, hScreen);
        // Made only after the bitmap has been taken out of its device context; the brush keeps its
        // own copy of the pattern, so the bitmap can be deleted right after.
        m_hbrStatus = ::CreatePatternBrush(hPart);
        ::DeleteObject(hPart);
    }

    ModifyStyle(WS_MAXIMIZEBOX, WS_MINIMIZEBOX);
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    SetProgramIcons(m_hWnd);

    const HFONT hFont = CUITheme::Instance().GetFont(2);
    for (CSkinHyperLink* pLink : {&m_linkSelectAll, &m_linkDeselectAll}) {
        pLink->SetHyperLinkExtendedStyle(HLINK_COMMANDBUTTON | HLINK_UNDERLINEHOVER | HLINK_NOTOOLTIP);
        pLink->SubclassWindow(GetDlgItem(pLink == &m_linkSelectAll ? kSelectAll : kDeselectAll));
        pLink->SetFont(hFont);
        pLink->SetLinkFont(hFont);
    }

    if (m_bmpBack.GetBitmap() != nullptr) {
        RECT rcWindow = {};
        GetWindowRect(&rcWindow);
        // Recorded before the window is resized, so that OnGetMinMaxInfo already answers with the
        // new size and does not hold the window at the old one.
        m_sizeWindow.cx = static_cast<LONG>(m_bmpBack.GetBitmap()->GetWidth());
        m_sizeWindow.cy = static_cast<LONG>(m_bmpBack.GetBitmap()->GetHeight()) + 36;
        SetWindowPos(nullptr, 0, 0, m_sizeWindow.cx, m_sizeWindow.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    m_btnOK.SubclassWindow(GetDlgItem(IDOK));
    m_btnOK.SetText(L"OK");
    m_btnOK.SetFont(hFont);
    m_btnCancel.SubclassWindow(GetDlgItem(IDCANCEL));
    m_btnCancel.SetText(LoadText(IDS_CANCEL));
    m_btnCancel.SetFont(hFont);

    RECT rc = {};
    // Measured after the resize above, since the buttons, links and tree are placed from the right
    // and bottom edges.
    GetClientRect(&rc);
    const UINT uFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // From 56 down over 334 pixels the tree ends at 390, and it starts at 9 from the left: just
    // inside the frame that PaintBackground draws at 8 and 390.
    GetDlgItem(kTreePlaceholder).SetWindowPos(nullptr, 9, 56, rc.right - 18, 334, SWP_NOZORDER | SWP_NOACTIVATE);
    m_btnOK.SetWindowPos(nullptr, rc.right - 200, rc.bottom - 32, 0, 0, uFlags);
    m_btnCancel.SetWindowPos(nullptr, rc.right - 100, rc.bottom - 32, 0, 0, uFlags);
    m_linkSelectAll.SetWindowPos(nullptr, rc.left + 16, rc.bottom - 26, 0, 0, uFlags);
    m_linkDeselectAll.SetWindowPos(nullptr, rc.left + 94, rc.bottom - 26, 0, 0, uFlags);

    // Read before any item is inserted, because InitialCheck needs it. The result is kept: after a
    // failure here BuildListToWrite refuses to write.
    m_bFilterListRead = SUCCEEDED(ReadFilterList(nullptr));

    m_tree.SubclassWindow(GetDlgItem(kTreePlaceholder));
    WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    // The check-box style has to be on the tree before its first item goes in.
    tree.ModifyStyle(0, kTreeStyles);
    if (IsWindowsVistaOrLater()) {
        SetExplorerTheme(tree);
        tree.SendMessage(TVM_SETEXTENDEDSTYLE, kTreeExStyles, kTreeExStyles);
    }

    m_imlFolders.Create(16, 16, ILC_COLOR24, 16, 1);
    ImageList_SetBkColor(m_imlFolders, kPanelColor);
    m_hIconFolder = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kFolderIconId), IMAGE_ICON, 16, 16, LR_SHARED));
    m_hIconShared = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kSharedIconId), IMAGE_ICON, 16, 16, LR_SHARED));
    // The order fixes the image numbers used by the rows: 0 is the folder, 1 the shared icon.
    ImageList_AddIcon(m_imlFolders, m_hIconFolder);
    ImageList_AddIcon(m_imlFolders, m_hIconShared);
    tree.SetImageList(m_imlFolders, TVSIL_NORMAL);

    if (m_bLoginMode) {
        RECT rcTree = {};
        m_tree.GetClientRect(&rcTree);
        // Login mode has no totals, so the folder column takes the whole width.
        m_tree.InsertColumn(0, LoadText(IDS_COLUMN_FOLDER), HDF_LEFT, rcTree.right);
    } else {
        m_tree.InsertColumn(0, LoadText(IDS_COLUMN_FOLDER), HDF_CENTER, 240);
        m_tree.InsertColumn(1, LoadText(IDS_COLUMN_FILES), HDF_CENTER, 110);
        m_tree.InsertColumn(2, LoadText(IDS_COLUMN_SIZE), HDF_CENTER, 110);
    }

    // Last among the preparations, because the load task reads members set above.
    StartLoad();
    PostMessage(WM_FOCUS_TREE);
    CenterWindow(GetParent());
}

// ---- Worker reports ----

LRESULT CSelectiveDlg::OnLoadBusy(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ::SetCursor(::LoadCursorW(nullptr, lParam ? IDC_WAIT : IDC_ARROW));
    Status(LoadText(lParam ? IDS_LOADING : IDS_CHOOSE));
    return 0;
}

LRESULT CSelectiveDlg::OnExpandFailed(UINT, WPARAM, LPARAM, BOOL&)
{
    Status(kExpandFailed);
    return 0;
}

LRESULT CSelectiveDlg::OnEnableControl(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    GetDlgItem(static_cast<int>(wParam)).EnableWindow(lParam != 0);
    return 0;
}

LRESULT CSelectiveDlg::OnFocusTree(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_tree.GetTreeCtrl().IsWindow()) {
        m_tree.GetTreeCtrl().SetFocus();
        m_tree.GetTreeCtrl().Invalidate();
    }
    return 0;
}

LRESULT CSelectiveDlg::OnNoFolder(UINT, WPARAM, LPARAM, BOOL&)
{
    Status(LoadText(IDS_NO_FOLDER));
    return 0;
}

LRESULT CSelectiveDlg::OnLoadResult(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The message hands over ownership: the result is freed here on each path out.
    std::unique_ptr<LoadResult> pResult(reinterpret_cast<LoadResult*>(lParam));
    // OK stays disabled until the last slice is in.
    auto pBuild = std::make_unique<TreeBuild>();
    pBuild->bSucceeded = SUCCEEDED(pResult->hr);
    pBuild->bEmpty = pResult->bEmpty;
    pBuild->vecRows = std::move(pResult->vecRows);
    pBuild->vecItems.reserve(pBuild->vecRows.size());
    pBuild->vecChecks.reserve(pBuild->vecRows.size());
    m_mapFolders = std::move(pResult->mapFolders);
    m_expandIndex = std::move(pResult->expandIndex);
    m_pBuild = std::move(pBuild);
    // In engine mode, while the totals are still being computed, the build is held for up to 400
    // ms. Whichever comes first, OnSizeResult or the timer, releases it.
    if (!m_bLoginMode && m_mapSizeIndex.empty() && !m_nSizeTask.IsIdle()) {
        m_bBuildHeld = true;
        SetTimer(kTotalsTimer, kTotalsWaitMs);
        return 0;
    }
    ContinueTree();
    return 0;
}

LRESULT CSelectiveDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kTotalsTimer) {
        bHandled = FALSE;
        return 0;
    }
    // Windows timers repeat, and this one is wanted once.
    KillTimer(kTotalsTimer);
    // The flag may already be down when a timer message was queued just before OnSizeResult
    // released the build; starting again would be pointless.
    if (m_bBuildHeld) {
        m_bBuildHeld = false;
        ContinueTree();
    }
    return 0;
}

LRESULT CSelectiveDlg::OnTreeContinue(UINT, WPARAM, LPARAM, BOOL&)
{
    ContinueTree();
    return 0;
}

LRESULT CSelectiveDlg::OnExpandResult(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<ExpandResult> pResult(reinterpret_cast<ExpandResult*>(lParam));
    CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
    // The items of the nodes: the nodes may have gone with the tree.
    std::map<const FolderNodeData*, HTREEITEM> mapItems;
    for (size_t i = 0; i < m_vecNodeDatas.size(); ++i)
        mapItems.emplace(m_vecNodeDatas[i], m_vecNodeItems[i]);
    // Only the first nDone entries were answered; the rest stay marked as not loaded and can be
    // asked for again by a later expansion.
    for (size_t i = 0; i < pResult->nDone && i < pResult->vecChildren.size(); ++i) {
        // Used only as a key until it is found in the map: if the tree was cleared meanwhile, the
        // node behind this pointer is deleted.
        FolderNodeData* pNode = pResult->vecChildren[i].first;
        const auto itItem = mapItems.find(pNode);
        HTREEITEM hChild = itItem != mapItems.end() ? itItem->second : nullptr;
        if (hChild == nullptr || pNode->bLoaded)
            continue;
        const CString strPath = PathOf(hChild);
        const int nCheck = GetCheck(hChild);
        for (const auto& folder : pResult->vecChildren[i].second) {
            auto pNew = std::make_unique<FolderNodeData>();
            pNew->strParentPath = strPath;
            pNew->strName = folder.first;
            pNew->strId = folder.second;
            InsertNode(hChild, nCheck, std::move(pNew), 0);
        }
        pNode->bLoaded = 1;
    }
    return 0;
}

LRESULT CSelectiveDlg::OnSizeResult(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<FolderSizeList> pSizes(reinterpret_cast<FolderSizeList*>(lParam));
    // The totals are in place before the tree goes on, so rows inserted from now on get their
    // columns in InsertNode at no extra cost.
    m_vecFolderSizes = std::move(*pSizes);
    m_mapSizeIndex.clear();
    for (size_t i = 0; i < m_vecFolderSizes.size(); ++i)
        m_mapSizeIndex.emplace(m_vecFolderSizes[i].first, i);
    // Every folder in the tree so far; those still to come get their columns as they come.
    m_nSizeNext = 0;
    // The end is fixed at the present count. If 300 folders are in the tree, only those 300 are
    // refilled.
    m_nSizeEnd = m_vecNodeDatas.size();
    if (m_bBuildHeld) {
        KillTimer(kTotalsTimer);
        m_bBuildHeld = false;
    }
    ContinueTree();
    return 0;
}

void CSelectiveDlg::DiscardQueuedResults()
{
    MSG msg;
    // Each of these messages owns a heap object that nobody would free once the window is gone.
    // The range must hold these three messages and no others, because the last branch treats
    // whatever is left as a list of totals.
    while (::PeekMessageW(&msg, m_hWnd, WM_LOAD_RESULT, WM_SIZE_RESULT, PM_REMOVE)) {
        if (msg.message == WM_LOAD_RESULT)
            delete reinterpret_cast<LoadResult*>(msg.lParam);
        else if (msg.message == WM_EXPAND_RESULT)
            delete reinterpret_cast<ExpandResult*>(msg.lParam);
        else
            delete reinterpret_cast<FolderSizeList*>(msg.lParam);
    }
}

// ---- The user's actions ----

LRESULT CSelectiveDlg::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    NMHDR* pHdr = reinterpret_cast<NMHDR*>(lParam);
    // The tree took over the placeholder's window and with it the control id; notifications of
    // other controls are passed on.
    if (pHdr->idFrom != kTreePlaceholder || !m_tree.IsWindow()) {
        bHandled = FALSE;
        return 0;
    }
    switch (pHdr->code) {
    case NM_CLICK: {
        const DWORD dwPos = ::GetMessagePos();
        // The casts keep the sign: on a monitor to the left of the primary one a coordinate such
        // as 0xFFF6 means -10, not 65526.
        POINT pt = {static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
        m_tree.ScreenToClient(&pt);
        UINT uFlags = 0;
        HTREEITEM hItem = m_tree.HitTest(pt, &uFlags, nullptr);
        // The control advances the check box after this notification: the message comes after it.
        if (hItem != nullptr && (uFlags & TVHT_ONITEMSTATEICON))
            PostMessage(WM_TREE_CHECK, kTreePlaceholder, reinterpret_cast<LPARAM>(hItem));
        break;
    }
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE) {
            HTREEITEM hItem = m_tree.GetTreeCtrl().GetSelectedItem();
            if (hItem != nullptr)
                PostMessage(WM_TREE_SPACE, kTreePlaceholder, reinterpret_cast<LPARAM>(hItem));
        }
        break;
    case TVN_ITEMEXPANDINGW: {
        NMTREEVIEWW* pnm = reinterpret_cast<NMTREEVIEWW*>(lParam);
        // Only opening counts, not closing. The work is posted so that no items are inserted while
        // the control is in the middle of expanding.
        if (pnm->action & TVE_EXPAND)
            PostMessage(WM_TREE_EXPAND, 0, reinterpret_cast<LPARAM>(pnm->itemNew.hItem));
        break;
    }
    default:
        break;
    }
    return 0;
}

LRESULT CSelectiveDlg::OnTreeCheck(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(lParam);
    if (!HasItem(hItem))
        return 0;
    int nState = GetCheck(hItem);
    // The control steps through its state images in turn, so a click can land on the partial one.
    // That state only ever results from the children, never from a click, and so counts as
    // unchecked.
    if (nState == kCheckPartial)
        nState = kCheckUnchecked;
    CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
    ApplyCheckDown(hItem, nState == kCheckChecked ? kCheckChecked : kCheckUnchecked);
    // The children come first and then the ancestors, which are judged by the item's new state.
    UpdateAncestors(hItem);
    return 0;
}

LRESULT CSelectiveDlg::OnTreeExpand(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(lParam);
    if (!HasItem(hItem))
        return 0;
    if (!m_bLoginMode) {
        // The folder map is in memory: the next level is inserted at once.
        if (m_nLoadTask.IsIdle() && m_pBuild == nullptr) {
            CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
            ExpandEngineItem(hItem);
        }
        return 0;
    }
    // While login rows are still going in, an expansion is dropped; the user can open the folder
    // again later.
    if (m_pBuild != nullptr)
        return 0;
    // Up to 20 naps of 10 ms. The window does not answer meanwhile, which is why the wait is short
    // and the request is given up when a task is still busy after it.
    for (DWORD dwWaited = 0; !(m_nLoadTask.IsIdle() && m_nExpandTask.IsIdle()) && dwWaited < 2 * kTaskWaitMs;
         dwWaited += 10)
        ::Sleep(10);
    if (!m_nLoadTask.IsIdle() || !m_nExpandTask.IsIdle())
        return 0;
    auto pRequest = std::make_unique<ExpandResult>();
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    for (HTREEITEM hChild = tree.GetChildItem(hItem); hChild != nullptr; hChild = tree.GetNextSiblingItem(hChild)) {
        FolderNodeData* pNode = NodeOf(hChild);
        // Asks for the children of the opened folder's children, one level ahead as in engine
        // mode, and only for those not loaded yet.
        if (pNode != nullptr && !pNode->bLoaded)
            pRequest->vecChildren.emplace_back(pNode, NameIdList());
    }
    if (pRequest->vecChildren.empty())
        return 0;
    m_tiExpand = hItem;
    StartExpand(std::move(pRequest));
    return 0;
}

LRESULT CSelectiveDlg::OnSelectAll(WORD, WORD wID, HWND, BOOL&)
{
    const int nState = wID == kSelectAll ? kCheckChecked : kCheckUnchecked;
    const WTL::CTreeViewCtrl& tree = m_tree.GetTreeCtrl();
    CColumnTreeCtrl::CBulkUpdate bulk(m_tree);
    // Changes the loaded items only; excluded folders below them are settled by BuildListToWrite
    // from their nearest loaded ancestor.
    for (HTREEITEM hRoot = tree.GetRootItem(); hRoot != nullptr; hRoot = tree.GetNextSiblingItem(hRoot)) {
        ApplyCheckDown(hRoot, nState);
        UpdateAncestors(hRoot);
    }
    m_bAllSelected = wID == kSelectAll ? 1 : 0;
    PostMessage(WM_FOCUS_TREE);
    return 0;
}

// ---- Closing ----

bool CSelectiveDlg::BuildListToWrite(FilterSet& setWrite)
{
    // Merges the tree's check boxes with the entries the tree never showed. False means that there
    // is nothing to write: either the list could not be read, which the user is told, or the
    // result equals what the engine already holds.
    FilterSet setRead;
    // Without the list as the engine holds it, writing would replace exclusions the tree never
    // showed (and, after a failed first read, every one of them).
    if (!m_bFilterListRead || FAILED(ReadFilterList(&setRead))) {
        if (m_fnMessage)
            m_fnMessage(LoadText(IDS_NOT_SAVED));
        return false;
    }
    // Every loaded item's path and check state.
    std::map<CString, int> mapLoaded;
    FindItem([&](HTREEITEM h) {
        mapLoaded[PathOf(h)] = GetCheck(h);
        return false;
    });

    for (const CString& strExcluded : Excluded())
        setWrite.insert(ToEnginePath(strExcluded));
    for (const CString& strEntry : m_setFilterList) {
        if (strEntry.IsEmpty() || strEntry[0] != L'\\') {
            setWrite.insert(ToEnginePath(strEntry));  // file-type patterns and anything else unknown
            continue;
        }
        if (mapLoaded.count(strEntry) != 0)
            continue;  // a loaded item: its check box decides
        // A folder below the loaded levels stays excluded unless its nearest loaded ancestor is
        // checked now (the user re-checked it, or selected everything).
        CString strAncestor = strEntry;
        bool bDrop = false;
        // For "\A\B\C\D" it tries "\A\B\C", then "\A\B", then "\A", and stops at the first loaded
        // one. If that is "\A\B" and checked, the entry is dropped; if it is partial or unchecked,
        // or none is loaded, the entry stays. The loop ends when only the leading backslash at
        // position 0 is left.
        for (int nCut = strAncestor.ReverseFind(L'\\'); nCut > 0; nCut = strAncestor.ReverseFind(L'\\')) {
            strAncestor = strAncestor.Left(nCut);
            auto it = mapLoaded.find(strAncestor);
            if (it != mapLoaded.end()) {
                bDrop = it->second == kCheckChecked;
                break;
            }
        }
        if (!bDrop)
            setWrite.insert(ToEnginePath(strEntry));
    }
    // Both sets are in the engine's form; comparing display paths would report a change whenever
    // the share box has another name.
    return setWrite != setRead;
}

LRESULT CSelectiveDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    RequestCancel();
    for (DWORD dwWaited = 0; !IsIdle() && dwWaited < 3 * kTaskWaitMs; dwWaited += 10)
        ::Sleep(10);
    if (!IsIdle()) {
        // Comes back to this handler through the queue, so results the tasks posted can be handled
        // between two tries and the window is never blocked for long at a stretch.
        PostMessage(WM_COMMAND, IDOK);
        return 0;
    }
    FilterSet setWrite;
    if (BuildListToWrite(setWrite)) {
        HRESULT hr = E_FAIL;
        CTickCount tick(L"SELECTIVE FINISH");
        // The folder is named only in login mode; engine mode passes an empty one.
        hr = m_gateway.SetFilterList(setWrite, m_bLoginMode ? m_strSyncRoot : CString());
        ASSERT((((HRESULT)(hr)) >= 0));
        // The list is applied and reported only after it was stored.
        if (hr == S_OK) {
            hr = m_gateway.ApplyFilterList(m_strSyncRoot);
            ASSERT((((HRESULT)(hr)) >= 0));
            if (!m_bLoginMode)
                m_gateway.SetFilterSet(setWrite);
            m_gateway.ReportAction(L"selectivesync");
        }
    }
    // The nodes must be gone before the window is: OnDestroy asserts it.
    ClearTree();
    EndDialog(IDOK);
    return 0;
}

// Shared by the Cancel button and the window's close box: it cancels the tasks, waits up to 300
// ms, and when a task is still running posts the same message again and leaves. Nothing is written
// on this way out.
void CSelectiveDlg::CloseWhenIdle(UINT uMsg, WPARAM wParam, LPARAM lParam, int nResult)
{
    RequestCancel();
    for (DWORD dwWaited = 0; !IsIdle() && dwWaited < 3 * kTaskWaitMs; dwWaited += 10)
        ::Sleep(10);
    if (!IsIdle()) {
        PostMessage(uMsg, wParam, lParam);
        return;
    }
    ClearTree();
    EndDialog(nResult);
}

LRESULT CSelectiveDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    CloseWhenIdle(WM_COMMAND, IDCANCEL, 0, IDCANCEL);
    return 0;
}

LRESULT CSelectiveDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    CloseWhenIdle(WM_CLOSE, 0, 0, IDCANCEL);
    return 0;
}

LRESULT CSelectiveDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    // The order matters: the tasks are told to stop, then ended, and only then are queued results
    // thrown away, since a task still running could post another one behind the clean-up.
    RequestCancel();
    m_nLoadTask.Terminate(m_pool);
    m_nExpandTask.Terminate(m_pool);
    m_nSizeTask.Terminate(m_pool);
    m_pExpandRequest.reset();
    DiscardQueuedResults();
    m_setFilterList.clear();
    ASSERT(m_vecNodeDatas.empty());
    ClearTree();
    m_setPatterns.clear();
    // Back to the defaults, so an object shown a second time needs its mode and loader set anew.
    m_bPreload = 0;
    m_bLoginMode = 0;
    m_bAllSelected = 0;
    m_pFolderLoader = nullptr;
    m_imlFolders.Destroy();
    if (m_hbmBack != nullptr) {
        ::DeleteObject(m_hbmBack);
        m_hbmBack = nullptr;
    }
    if (m_hbrStatus != nullptr) {
        ::DeleteObject(m_hbrStatus);
        m_hbrStatus = nullptr;
    }
    if (m_hbrStatic != nullptr) {
        ::DeleteObject(m_hbrStatic);
        m_hbrStatic = nullptr;
    }
    m_background.Reset();
    m_bmpBack.Empty();
    m_fontScaler.Detach();
    return 0;
}

// ---- Looks ----

LRESULT CSelectiveDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    // Zero means that the picture did not load; the window then keeps the system's limits.
    if (m_sizeWindow.cx == 0) {
        bHandled = FALSE;
        return 0;
    }
    MINMAXINFO* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    // Equal smallest and largest sizes keep the window at the picture's size.
    pInfo->ptMinTrackSize = POINT{m_sizeWindow.cx, m_sizeWindow.cy};
    pInfo->ptMaxTrackSize = POINT{m_sizeWindow.cx, m_sizeWindow.cy};
    return 0;
}

LRESULT CSelectiveDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HDC hDC = reinterpret_cast<HDC>(wParam);
    if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kStatus && m_hbrStatus != nullptr) {
        ::SetBkMode(hDC, TRANSPARENT);
        // The piece of background cut out in Init fills the line, and with transparent text the
        // status seems to stand directly on the picture.
        return reinterpret_cast<LRESULT>(m_hbrStatus);
    }
    // Made on first use and kept for later calls, since the system does not free a brush returned
    // from here; OnDestroy does.
    if (m_hbrStatic == nullptr)
        m_hbrStatic = ::CreateSolidBrush(kPanelColor);
    ::SetTextColor(hDC, RGB(0, 0, 0));
    ::SetBkColor(hDC, kPanelColor);
    return reinterpret_cast<LRESULT>(m_hbrStatic);
}

void CSelectiveDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    m_background.Paint(dc, rc.right, rc.bottom, [this, &rc](HDC hDC) { PaintBackground(hDC, rc); });
}

void CSelectiveDlg::PaintBackground(HDC hDC, const RECT& rc)
{
    WTL::CDCHandle dc(hDC);
    if (Gdiplus::Bitmap* pBitmap = m_bmpBack.GetBitmap()) {
        // The window is the picture's height plus an allowance for the caption and the borders,
        // which the system's frame may not use up: what the picture does not cover takes the colour
        // of its bottom edge instead of the off-screen buffer's black.
        const INT nBottom = static_cast<INT>(pBitmap->GetHeight()) - 1;
        Gdiplus::Color crEdge;
        if (nBottom >= 0 && pBitmap->GetPixel(0, nBottom, &crEdge) == Gdiplus::Ok)
            dc.FillSolidRect(&rc, RGB(crEdge.GetR(), crEdge.GetG(), crEdge.GetB()));
        DrawPicture(dc, pBitmap, 0, 0, static_cast<int>(pBitmap->GetWidth()), static_cast<int>(pBitmap->GetHeight()));
    } else {
        dc.FillSolidRect(&rc, kPanelColor);
    }
    Gdiplus::Graphics graphics(dc);
    Gdiplus::Pen pen(Gdiplus::Color(GetRValue(kFrameColor), GetGValue(kFrameColor), GetBValue(kFrameColor)), 1.0f);
    const INT w = rc.right;
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    // Three sides only, left, bottom and right, from 36 to 390; the top stays open. They run one
    // pixel outside the tree, which would otherwise cover them.
    graphics.DrawLine(&pen, 8, 36, 8, 390);
    graphics.DrawLine(&pen, 8, 390, w - 8, 390);
    graphics.DrawLine(&pen, w - 8, 390, w - 8, 36);
}

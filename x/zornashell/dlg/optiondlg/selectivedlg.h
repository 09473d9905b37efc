// CSelectiveDlg: the user chooses which online folders come to this computer. A tree of the
// online folders with a check box each (and, with the engine logged in, the number of files and
// the size of every folder); what the user unchecks becomes the folder part of the engine's filter
// list, which also holds the file-type patterns of the file-filter dialog and keeps them.
//
// Two modes, chosen by the opener:
// - engine mode (the default): the engine is logged in; the tree, the sizes and the exclusions
//   come from it. Openers construct the dialog (or keep one) and call DoModal; SetSyncInfo(FALSE,
//   L"", L"", L"") may come first.
// - login mode: before the engine is logged in for the account. The login wizard calls
//   SetSyncInfoEx(TRUE, token, second account string, sync folder, &loader) with the login model's
//   CFolderLoader, already started, then DoModal. The tree is read folder by folder with the token,
//   the exclusions read and written for the given sync folder.
// DoModal answers IDOK or IDCANCEL.
//
// Writing (OK): exactly what the tree shows: every unchecked loaded folder whose parent is not
// unchecked itself (Excluded), the file-type patterns, and every folder entry of the list that no
// loaded item stands for (a folder below the loaded levels) unless the user re-checked a loaded
// ancestor of it. Nothing is written when the list could not be read, or when the result equals
// the list as read.
//
// Threads: the handlers run on the dialog's thread. The workers (selectiveload.cpp) run on the
// thread pool, call the engine and post what they read to the dialog as owned payloads; only the
// dialog's thread touches the tree. Closing sets the cancel flag and event and defers itself until
// every worker has ended; WM_DESTROY stops and waits for them and frees payloads still queued.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "dlg/optiondlg/columntreectrl.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/picturecache.h"
#include "skingui/skinctrlx.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CFolderLoader;
class CThreadManage;

// One tree item's record (its data value).
struct FolderNodeData {
    int bLoaded = 0;          // its children are in the tree (or it never has any loaded)
    CString strId;            // the service's folder id (login mode), "nouse" for shared folders
    CString strParentPath;    // "\" for a top-level folder
    CString strName;          // as shown
};

// (path in engine form, (size text "%.2f" in megabytes, file count))
typedef std::vector<std::pair<CString, std::pair<CString, CString>>> FolderSizeList;

// The folder totals of the engine's listing ("parent:name:isFolder:bytes|..."): one entry per
// folder, each with the sums of its whole subtree (selectiveload.cpp).
FolderSizeList ComputeFolderTotals(const CString& strListing);
// "12.50MB"; above 1024 megabytes "1.20GB".
CString FormatFolderSize(const CString& strMegabytes);
// The full path of a node: parent and name joined by "\" (a parent ending in "\" takes the name
// directly).
CString JoinFolderPath(const CString& strParent, const CString& strName);

// A pool task's id as its owner sees it: 0 idle, else running. A task that ends before the pool
// has handed out its id must stay idle.
class CPoolTaskId {
public:
    bool IsIdle() const;
    // Runs the functions on the pool; false (and idle) when the pool took nothing.
    bool Start(CThreadManage& pool, void (*pfnRun)(LPVOID), void (*pfnStop)(LPVOID), LPVOID pParam);
    // The worker's last step.
    void Done() { InterlockedExchange(&m_lId, 0); }
    // Stops the task and waits for it (no-op when idle).
    void Terminate(CThreadManage& pool);

private:
    static constexpr LONG kStarting = -1;
    volatile LONG m_lId = 0;
};

class CSelectiveDlg : public ATL::CDialogImpl<CSelectiveDlg>, public WTL::CDoubleBufferImpl<CSelectiveDlg> {
public:
    enum { IDD = 392 };
    enum Control {
        kTreePlaceholder = 1360, kStatus = 1235, kSelectAll = 1330, kDeselectAll = 1331,
    };
    // Private messages (WM_USER + n).
    enum Message : UINT {
        WM_TREE_CHECK = WM_USER + 1,     // a click on a check box (lParam the item)
        WM_TREE_EXPAND = WM_USER + 2,    // an expand button (lParam the item)
        WM_TREE_SPACE = WM_USER + 3,     // the space key (lParam the selected item)
        WM_LOAD_BUSY = WM_USER + 4,      // lParam 1 busy, 0 done
        WM_EXPAND_FAILED = WM_USER + 6,
        WM_ENABLE_CONTROL = WM_USER + 7, // wParam control id, lParam enable flag
        WM_FOCUS_TREE = WM_USER + 8,
        WM_NO_FOLDER = WM_USER + 9,
        WM_LOAD_RESULT = WM_USER + 10,   // lParam an owned LoadResult
        WM_EXPAND_RESULT = WM_USER + 11, // lParam an owned ExpandResult
        WM_SIZE_RESULT = WM_USER + 12,   // lParam an owned FolderSizeList
        WM_TREE_CONTINUE = WM_USER + 13, // the next slice of the tree's building and filling
    };
    static constexpr int kCheckUnchecked = 1;
    static constexpr int kCheckChecked = 2;
    static constexpr int kCheckPartial = 3;
    static constexpr wchar_t kShareBoxEngine[] = L"\\sharebox";
    static constexpr wchar_t kShareBoxId[] = L"10000000000000000000000000000001";

    CSelectiveDlg();
    // Tests and callers with their own gateway and pool.
    CSelectiveDlg(CZornahelper& gateway, CThreadManage& pool);
    ~CSelectiveDlg() override;
    CSelectiveDlg(const CSelectiveDlg&) = delete;
    CSelectiveDlg& operator=(const CSelectiveDlg&) = delete;

    void SetSyncInfo(BOOL bLoginMode, LPCWSTR szToken, LPCWSTR szSecond, LPCWSTR szSyncRoot);
    void SetSyncInfoEx(BOOL bLoginMode, LPCWSTR szToken, LPCWSTR szSecond, LPCWSTR szSyncRoot, CFolderLoader* pLoader);
    INT_PTR DoModal(HWND hParent = ::GetActiveWindow());

    // The message shown when OK cannot write (tests answer it). Default: a message box.
    void SetMessageSink(std::function<void(LPCWSTR)> fnSink) { m_fnMessage = std::move(fnSink); }
    // The clock that ends each slice of the tree's building (milliseconds). Default: GetTickCount.
    void SetClock(std::function<DWORD()> fnTicks) { m_fnTicks = std::move(fnTicks); }

    // The tree, and the folders it shows excluded (display form): every unchecked folder whose
    // parent is not unchecked itself.
    CColumnTreeCtrl& Tree() { return m_tree; }
    std::set<CString> Excluded() const;
    bool IsIdle() const;

    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CSelectiveDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_TREE_CHECK, OnTreeCheck)
        MESSAGE_HANDLER(WM_TREE_SPACE, OnTreeCheck)
        MESSAGE_HANDLER(WM_TREE_EXPAND, OnTreeExpand)
        MESSAGE_HANDLER(WM_LOAD_BUSY, OnLoadBusy)
        MESSAGE_HANDLER(WM_EXPAND_FAILED, OnExpandFailed)
        MESSAGE_HANDLER(WM_ENABLE_CONTROL, OnEnableControl)
        MESSAGE_HANDLER(WM_FOCUS_TREE, OnFocusTree)
        MESSAGE_HANDLER(WM_NO_FOLDER, OnNoFolder)
        MESSAGE_HANDLER(WM_LOAD_RESULT, OnLoadResult)
        MESSAGE_HANDLER(WM_EXPAND_RESULT, OnExpandResult)
        MESSAGE_HANDLER(WM_SIZE_RESULT, OnSizeResult)
        MESSAGE_HANDLER(WM_TREE_CONTINUE, OnTreeContinue)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        COMMAND_ID_HANDLER(kSelectAll, OnSelectAll)
        COMMAND_ID_HANDLER(kDeselectAll, OnSelectAll)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CSelectiveDlg>)
    END_MSG_MAP()

    // Parent path -> its children's paths, in the order of the pairs.
    typedef std::map<CString, std::vector<CString>> ChildIndex;
    // One folder of the tree to be: its parent is a row before it (or none, at the top).
    struct TreeRow {
        static constexpr size_t kTop = static_cast<size_t>(-1);
        size_t nParent = kTop;
        std::unique_ptr<FolderNodeData> pNode;
        int nImage = 0;
        CString strText;  // shown in place of the node's name when not empty
    };
    // What the load worker read (selectiveload.cpp), and the rows it made of it.
    struct LoadResult {
        HRESULT hr = E_FAIL;
        FolderIdMap mapFolders;                 // engine mode
        bool bTopRead = false;                  // login mode: the loader succeeded
        NameIdList vecTop;                      // login mode: the loader's list
        std::vector<std::pair<bool, NameIdList>> vecTopChildren;  // per top folder: loaded?, children
        bool bSharedRead = false;
        FolderList vecShared;                   // owner\folder
        std::vector<TreeRow> vecRows;           // the first levels, parents first
        ChildIndex expandIndex;                 // engine mode: the map's folders by parent
        bool bEmpty = false;                    // no folder came
    };
    // What the expand worker read (login mode): per child of the expanded item.
    struct ExpandResult {
        HRESULT hr = S_OK;
        std::vector<std::pair<FolderNodeData*, NameIdList>> vecChildren;
        size_t nDone = 0;  // the children whose lists were read in full
    };

private:
    friend struct SelectiveWorkers;

    void Init();
    // What lies under the controls: the picture, the colour of its bottom edge below it, the frame.
    void PaintBackground(HDC hDC, const RECT& rc);
    // Into m_setFilterList (display form) and m_setPatterns; pRaw gets the list as the engine gave it.
    HRESULT ReadFilterList(FilterSet* pRaw);
    CString ToDisplayPath(const CString& strPath) const;
    CString ToEnginePath(const CString& strPath) const;
    bool IsShareBoxPath(const CString& strPath, const CString& strBox) const;

    // Tree building (dialog thread). An item goes in with its initial check state (from its
    // parent's, nParentCheck, 0 at the top) and, once the totals are known, with its columns: one
    // insertion. *pnCheck gets the state.
    HTREEITEM InsertNode(HTREEITEM hParent, int nParentCheck, std::unique_ptr<FolderNodeData> pNode, int nImage,
                         LPCWSTR szText = nullptr, int* pnCheck = nullptr);
    FolderNodeData* NodeOf(HTREEITEM hItem) const;
    CString PathOf(HTREEITEM hItem) const;
    int GetCheck(HTREEITEM hItem) const;
    void SetCheck(HTREEITEM hItem, int nState);
    int InitialCheck(int nParentCheck, const CString& strPath) const;
    // The item's text: the name shown, and the folder's totals when they are known.
    CString ItemText(const CString& strShown, const CString& strPath) const;
    void ApplyCheckDown(HTREEITEM hItem, int nState);
    void UpdateAncestors(HTREEITEM hItem);
    // The load worker's rows (made on the worker: PrepareEngineRows, PrepareLoginRows) go into the
    // tree in slices (ContinueTree), which then fill the size columns of the items inserted before
    // the totals came.
    void PrepareEngineRows(LoadResult& result) const;
    void PrepareLoginRows(LoadResult& result) const;
    void InsertNextRow();
    void ContinueTree();
    // The load's end: status, OK, the empty notice; the size worker may fill the tree now.
    void FinishLoad(bool bSucceeded, bool bEmpty);
    // The engine map's folders by parent, in display form (the share box), file-type patterns left out.
    ChildIndex IndexFolders(const FolderIdMap& mapFolders) const;
    // Rows for the children that the index gives the row nParent's folder.
    static void AddChildRows(std::vector<TreeRow>& vecRows, size_t nParent, const ChildIndex& index, int nImage);
    void AddEngineChildren(HTREEITEM hItem, const ChildIndex& index, int nImage);
    void ExpandEngineItem(HTREEITEM hItem);
    // The columns of the item of node record nIndex, when the totals hold its folder.
    void FillSizeColumns(size_t nIndex);
    void ClearTree();
    void StartLoad();
    bool StartExpand(std::unique_ptr<ExpandResult> pRequest);
    // Everything the OK button writes, or false when nothing should be written.
    bool BuildListToWrite(FilterSet& setWrite);
    void CloseWhenIdle(UINT uMsg, WPARAM wParam, LPARAM lParam, int nResult);
    void RequestCancel();
    void DiscardQueuedResults();
    // The first item, depth first, that the function accepts (it may visit every item).
    HTREEITEM FindItem(const std::function<bool(HTREEITEM)>& match) const;
    bool HasItem(HTREEITEM hItem) const;
    void Status(LPCWSTR szText);

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnTreeCheck(UINT uMsg, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnTreeExpand(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLoadBusy(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnExpandFailed(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnableControl(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnFocusTree(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNoFolder(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLoadResult(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnExpandResult(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSizeResult(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnTreeContinue(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectAll(WORD, WORD wID, HWND, BOOL&);

    CZornahelper& m_gateway;
    CThreadManage& m_pool;

    int m_bPreload = 0;
    WTL::CImageList m_imlFolders;
    HICON m_hIconFolder = nullptr;
    HICON m_hIconShared = nullptr;
    HANDLE m_evCancel = nullptr;
    volatile LONG m_bCancel = 0;
    std::vector<FolderNodeData*> m_vecNodeDatas;
    std::vector<HTREEITEM> m_vecNodeItems;  // the tree item of each node record
    int m_bLoginMode = 0;
    CString m_strToken;
    CString m_strSecond;
    CString m_strSyncRoot;
    FilterSet m_setFilterList;
    std::set<CString> m_setPatterns;
    bool m_bFilterListRead = false;
    HTREEITEM m_tiExpand = nullptr;
    CSkinHyperLink m_linkSelectAll;
    CSkinHyperLink m_linkDeselectAll;
    FolderIdMap m_mapFolders;
    FolderSizeList m_vecFolderSizes;
    int m_bAllSelected = 0;
    CFolderLoader* m_pFolderLoader = nullptr;
    std::unique_ptr<ExpandResult> m_pExpandRequest;  // handed to the expand worker
    std::map<CString, size_t> m_mapSizeIndex;          // engine path -> m_vecFolderSizes
    ChildIndex m_expandIndex;  // engine mode: the folder map by parent, for expanding
    struct TreeBuild {
        std::vector<TreeRow> vecRows;
        size_t nNext = 0;
        std::vector<HTREEITEM> vecItems;  // of the rows inserted so far
        std::vector<int> vecChecks;       // their check states
        bool bSucceeded = false;
        bool bEmpty = false;
    };
    std::unique_ptr<TreeBuild> m_pBuild;  // while the tree is being built
    bool m_bBuildHeld = false;             // the build waits a moment for the totals
    size_t m_nSizeNext = 0;                // the node records whose columns are still to be filled
    size_t m_nSizeEnd = 0;
    CPoolTaskId m_nLoadTask;
    CPoolTaskId m_nExpandTask;
    CPoolTaskId m_nSizeTask;
    CColumnTreeCtrl m_tree;
    // Holds the tree's drawing from the second slice of a build or fill to its last (after m_tree,
    // which it refers to).
    std::unique_ptr<CColumnTreeCtrl::CBulkUpdate> m_pSlicesBulk;
    CGdiPlusBitmapResource m_bmpBack;
    HBITMAP m_hbmBack = nullptr;
    CPaintCache m_background;  // the picture and the frame, drawn once and copied on each paint
    HBRUSH m_hbrStatus = nullptr;
    HBRUSH m_hbrStatic = nullptr;
    CNormalBtn m_btnOK;
    CNormalBtn m_btnCancel;
    CDlgFontScaler m_fontScaler;
    int m_bTreeLoaded = 0;
    SIZE m_sizeWindow = {};
    CString m_strShareBoxDisplay;  // string 864
    CString m_strShareBoxName;     // string 10123
    std::function<void(LPCWSTR)> m_fnMessage;
    std::function<DWORD()> m_fnTicks = [] { return ::GetTickCount(); };
};

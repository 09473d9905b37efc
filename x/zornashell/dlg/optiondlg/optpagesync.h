// COptPageSync: the option sheet's sync page for a sync folder that is a plain folder. It shows
// the folder and the space its files take (measured by a worker), moves the folder elsewhere
// (the shell copies it, then velta.exe restarts with "-ChangeDir" and the new folder), and opens
// the selective-sync and file-type filter dialogs.
//
// Moving never changes the folder in use: only the restarted program takes the new one, and only
// after the whole copy succeeded. A copy that failed or was cancelled leaves what it copied in the
// new folder and the program on the old one.
//
// CFolderFilter: the folder browser of the move lists only the Computer folder and fixed drives.
//
// User-interface thread, except the two size workers: one measures, the other posts the measured
// size to the page every 100 ms until the measuring is done.
#pragma once

#include "dlg/optiondlg/optpagecommon.h"
#include "zornahelper/zornahelper.h"

#include <atlbase.h>
#include <atlcom.h>
#include <atldlgs.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <functional>
#include <memory>

class CFolderFilter : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IFolderFilter {
public:
    BEGIN_COM_MAP(CFolderFilter)
        COM_INTERFACE_ENTRY(IFolderFilter)
    END_COM_MAP()

    // S_OK for the Computer folder and for existing folders on fixed drives other than A:,
    // S_FALSE for everything else.
    STDMETHOD(ShouldShow)(IShellFolder* psf, PCIDLIST_ABSOLUTE pidlFolder, PCUITEMID_CHILD pidlItem) override;
    STDMETHOD(GetEnumFlags)(IShellFolder*, PCIDLIST_ABSOLUTE, HWND*, DWORD*) override { return E_NOTIMPL; }
};

// A new filter with one reference for the caller.
HRESULT CreateFolderFilter(IFolderFilter** ppObj);

// The restarted program's command line: " -ChangeDir " and the folder in double quotes; a folder
// ending in a backslash gets a second one, so that the closing quote stays a quote.
CString MakeChangeDirCommandLine(LPCWSTR szNewFolder);

class COptPageSync : public WTL::CPropertyPageImpl<COptPageSync>,
                     public WTL::CWinDataExchange<COptPageSync>,
                     public COptPageCommon {
public:
    enum { IDD = 269 };
    enum Control { kPath = 1138, kMove = 1139, kSize = 1143, kSelective = 1154, kFileFilter = 1371 };
    static constexpr UINT WM_REFRESH_MOVE = WM_USER + 150;
    // The display worker's measure: wParam the low and lParam the high 32 bits of the size in bytes.
    static constexpr UINT WM_FOLDER_SIZE = WM_USER + 152;
    // How long stopping waits for the size workers before it lets them finish on their own.
    static constexpr DWORD kStopWaitMs = 3000;

    // The folder the user chose (false: cancelled); the default is the shell's folder browser.
    typedef std::function<bool(HWND hOwner, CString& strFolder)> FolderChooser;
    // The shell's copy; the default is SHFileOperationW.
    typedef std::function<int(SHFILEOPSTRUCTW& op)> FileOperation;
    // Starts velta.exe beside the program with the command line; the default checks the file and
    // creates the process.
    typedef std::function<BOOL(LPCWSTR szCommandLine)> ProgramStarter;
    // The two dialogs the page opens (tests replace them); the defaults run them modally.
    typedef OptionDialogOpener DialogOpener;

    COptPageSync();
    explicit COptPageSync(CZornahelper& gateway);
    ~COptPageSync();

    void SetFolderChooser(FolderChooser fn) { m_fnChooseFolder = std::move(fn); }
    void SetFileOperation(FileOperation fn) { m_fnFileOperation = std::move(fn); }
    void SetProgramStarter(ProgramStarter fn) { m_fnStartProgram = std::move(fn); }
    void SetDialogOpeners(DialogOpener fnSelective, DialogOpener fnFileFilter)
    {
        m_fnOpenSelective = std::move(fnSelective);
        m_fnOpenFileFilter = std::move(fnFileFilter);
    }

    int OnSetActive();
    BOOL OnKillActive();
    int OnApply();
    void OnReset();

    BEGIN_MSG_MAP(COptPageSync)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_REFRESH_MOVE, OnRefreshMove)
        MESSAGE_HANDLER(WM_FOLDER_SIZE, OnFolderSize)
        COMMAND_ID_HANDLER(kMove, OnMove)
        COMMAND_ID_HANDLER(kSelective, OnSelective)
        COMMAND_ID_HANDLER(kFileFilter, OnFileFilter)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageSync>)
    END_MSG_MAP()

    // What the size workers share with the page; the workers hold it too, so a worker that
    // outlives a stop finds it still there.
    struct SizeState {
        CString strFolder;
        HWND hPage = NULL;
        std::atomic<bool> bStopSize{false};
        std::atomic<bool> bStopDisplay{false};
        std::atomic<bool> bDone{false};
        std::atomic<ULONGLONG> ullSize{0};
    };

private:
    void Load();
    void RefreshMoveButton();
    void StartSizeWorkers();
    void StopSizeWorkers();

    // The move command and its steps (optpagesyncmove.cpp).
    void MoveSyncFolder();
    // FALSE when the choice could not be made; otherwise m_strNewSyncPath and m_bReadyToMove say
    // what was chosen (empty and FALSE: cancelled).
    BOOL ChooseNewFolder();
    // TRUE when the folder may be moved to; *pbCurrent then says it is the current folder itself,
    // by whatever name, and nothing is to move.
    BOOL CheckChosenFolder(const CString& strChosen, bool* pbCurrent);
    // 0 copied, E_FAIL otherwise (also when the user cancelled it).
    HRESULT CopyFolder();
    HRESULT RestartWithNewFolder();
    static BOOL StartProgram(LPCWSTR szCommandLine);
    bool DefaultChooseFolder(HWND hOwner, CString& strFolder);
    static int CALLBACK BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRefreshMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFolderSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMove(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelective(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileFilter(WORD, WORD, HWND, BOOL&);

    CZornahelper& m_gateway;
    std::shared_ptr<SizeState> m_pSizeState;
    HANDLE m_hThreadCalSize = NULL;
    HANDLE m_hThreadUpdateUI = NULL;
    CString m_strCurSyncPath;
    CString m_strNewSyncPath;
    BOOL m_bMoving = FALSE;
    BOOL m_bReadyToMove = FALSE;
    FolderChooser m_fnChooseFolder;
    FileOperation m_fnFileOperation;
    ProgramStarter m_fnStartProgram;
    DialogOpener m_fnOpenSelective;
    DialogOpener m_fnOpenFileFilter;
};

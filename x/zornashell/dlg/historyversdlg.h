// CHistoryVersDlg: the versions of one file that the service keeps, next to the local copy. The
// user downloads a chosen version under a new name, or restores it over the local file after
// confirming.
//
// Opened modally with the text "file id*full path". A loader thread (CWindowWorker) reads the local
// file's time and asks the engine for the versions, with copies of what it needs; it reports only
// by posting WM_HISTORY_LOADED with an owned result. Closing never waits for the engine: the dialog
// cuts the loader's reply as its window goes, and a late result is dropped by the loader itself.
// The list is virtual (its template's owner-data style): it learns the row count in one step and
// asks for the texts of the rows it shows, so a file with thousands of versions opens as fast as
// one with three.
// User-interface thread only, apart from the loader.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "threadmanage/windowworker.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

#include <memory>
#include <vector>

// What the dialog asks of the user, apart from its own window: the save dialog, the question
// before a restore and plain messages. The program shows the system's dialogs; tests answer.
class IHistoryVersPrompts {
public:
    virtual ~IHistoryVersPrompts() = default;
    // TRUE with the chosen path; FALSE when cancelled.
    virtual BOOL ChooseSavePath(HWND hOwner, LPCWSTR szSuggested, CString& strPath) = 0;
    // TRUE when the user agrees to replace the local file.
    virtual BOOL ConfirmRestore(HWND hOwner, LPCWSTR szText) = 0;
    virtual void ShowMessage(HWND hOwner, LPCWSTR szText) = 0;
};

class CHistoryVersDlg : public ATL::CDialogImpl<CHistoryVersDlg> {
public:
    enum { IDD = 483 };
    enum {
        IDC_STATUS = 1266,
        IDC_VERSIONS = 1262,
        IDC_RESTORE = 1250,
        IDC_DOWNLOAD = 1265,
        IDC_CLOSE = 2,
    };
    static constexpr UINT WM_HISTORY_LOADED = WM_USER + 160;
    static constexpr int kBalloonMs = 5000;

    // The program's gateway and the system's dialogs unless given.
    CHistoryVersDlg();
    CHistoryVersDlg(CZornahelper& gateway, IHistoryVersPrompts* pPrompts);
    ~CHistoryVersDlg() override;

    // Modal over the parent with "file id*full path"; always 1.
    INT_PTR DoModal(HWND hParent, LPCWSTR szParam);
    // The same without a modal loop (tests): the window, or NULL.
    HWND Create(HWND hParent, LPCWSTR szParam);
    // The result the dialog ended with, -1 while it has not ended.
    int GetEndResult() const { return m_nEndResult; }

    // "name|time|version" records as the engine gives them ("*" between records): the well-formed
    // ones, largest version number first. A malformed record is logged and left out.
    static std::vector<CString> SortVersions(LPCWSTR szList);
    // The name the download proposes: "report(時間変更 2012-07-16 10-20-30).docx".
    static CString SuggestName(LPCWSTR szFilePath, LPCWSTR szTime);
    // The local file's last-write time as local time, "%04d-%02d-%02d %02d:%02d:%02d.%07d".
    static HRESULT GetFileMTime(LPCWSTR szFilePath, CString& strMTime);

    BEGIN_MSG_MAP(CHistoryVersDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_HISTORY_LOADED, OnLoaded)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        COMMAND_ID_HANDLER(IDC_DOWNLOAD, OnDownload)
        COMMAND_ID_HANDLER(IDC_RESTORE, OnRestore)
        NOTIFY_HANDLER(IDC_VERSIONS, NM_CLICK, OnListClick)
        NOTIFY_HANDLER(IDC_VERSIONS, LVN_GETDISPINFOW, OnGetDispInfo)
    END_MSG_MAP()

    CString m_strParam;
    CString m_strFileId;
    CString m_strFilePath;
    std::vector<CString> m_vecVersions;
    WTL::CListViewCtrl m_list;

private:
    struct LoadResult;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLoaded(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnDownload(WORD, WORD, HWND, BOOL&);
    LRESULT OnRestore(WORD, WORD, HWND, BOOL&);
    LRESULT OnListClick(int, LPNMHDR, BOOL&);
    LRESULT OnGetDispInfo(int, LPNMHDR pnmh, BOOL&);

    // The loader's work (on its thread): the engine is not asked once the reply has been cut.
    static std::unique_ptr<LoadResult> Load(CZornahelper& gateway, const CString& strFileId,
                                            const CString& strFilePath, CWorkerReply& reply);
    void EnableButtons(BOOL bEnable);
    // The selected server version's record split in three, or FALSE (and the message) when none.
    BOOL SelectedVersion(std::vector<CString>& vecFields);
    void End(int nResult);

    // Row 0's texts: the local file's name and time.
    CString m_strLocalName;
    CString m_strLocalTime;
    CZornahelper& m_gateway;
    IHistoryVersPrompts* m_pPrompts;
    std::unique_ptr<IHistoryVersPrompts> m_pOwnPrompts;
    CWindowWorker m_loader;
    int m_nEndResult = -1;
    WTL::CIcon m_hIconBig;
    WTL::CIcon m_hIconSmall;
    CDlgFontScaler m_fontScaler;  // the template laid out at 96 dots per inch
};

// CSyncBalloon: the balloon that opens over the tray icon while the mouse rests on it and shows
// what the engine is doing: up to five files being transferred with their progress and speed, the
// total speed and the remaining time; or which files failed; or the most recently synchronised
// files, which open when their name is clicked; or a warning that the online space or the local
// disk is full, with a link to the clean-up.
//
// A CBalloon in hover mode (it hides instead of closing, and is shown and hidden with a delay by
// the balloon manager, which owns it). It also receives every engine state from the dispatcher and
// keeps a copy of the last one, so that its content is current whenever it shows.
//
// Main thread only. The state record is 158,008 bytes: the copy lives on the heap.
#pragma once

#include "balloon/commonballoon.h"
#include "balloon/syncballoonlist.h"
#include "zornahelper/zornahelper.h"
#include "zornahelper/zornastatedispatch.h"

#include <memory>

class CSyncBalloon : public CBalloon, public IZornaStateReciver {
public:
    static constexpr UINT kListId = 10000;
    static constexpr int kListWidth = 220;  // the content's width while the list shows

    // The program's balloon asks the process's gateway; tests give their own.
    explicit CSyncBalloon(CZornahelper& gateway = CZornahelper::Instance());
    ~CSyncBalloon() override;

    BEGIN_MSG_MAP(CSyncBalloon)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        COMMAND_ID_HANDLER(kLink2Id, OnSecondLink)
        NOTIFY_HANDLER(kListId, LISTN_LEFTCLICK, OnListClick)
        CHAIN_MSG_MAP(CBalloon)
    END_MSG_MAP()

    void DrawContent(HDC hDC) override;
    void LayoutControls(int cx, int cy) override;
    void GetContentSize(SIZE* pSize) override;

    // Rebuilds the view (caption, links, message, rows) for the state; a state type without a
    // view leaves everything as it was. The rows are filled only while the window exists.
    virtual void UpdateFromState(const ZornaState* pState);
    // WM_CLOSE to an existing window (it hides).
    virtual void Close();
    virtual void Destroy();

    // Keeps a copy of the state; ZNST_UnBind empties the rows, window or not. While the window
    // exists the view follows the state.
    void OnStateChanged(const ZornaState* pZornaState) override;

    CSyncBallonList m_list;
    CString m_strCaption;
    CString m_strFirstLink;
    CString m_strSecondLink;
    CString m_strStatus;  // the transfer view's speed and remaining time
    int m_nCount = 0;     // the number in the caption
    std::unique_ptr<ZornaState> m_pState;
    int m_eShownType = 0;

protected:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnShowWindow(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSecondLink(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    // In the recent views a click on a file name opens the file (or folder).
    LRESULT OnListClick(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);

private:
    // The views that show a text instead of the list.
    void ShowFullSpace(CString& strMessage);
    void ShowFullDisk(CString& strMessage);
    void ShowList(bool bShow);
    void FillTransferRows(const ZornaState& state);
    void FillFailedRows(const ZornaState& state);
    void FillRecentRows();
    // The rows are kept only while the window exists: the rows are emptied then, else nothing.
    bool BeginRows();
    bool ShowsText() const;
    // Hides the balloon after its link or a row opened something.
    void HideAfterAction();

    CZornahelper& m_gateway;
};

// The three pages of the sync activity window, children of its tab strip, each a dialog on the
// empty child template 511 with a 40-pixel band over its list:
//   CSyncPage         what is being synchronised: the engine's state in the band, the pause switch
//                     and a link; a click on a row's priority cell asks for a priority upload;
//   CSyncSuccessPage  what was synchronised lately: the record count and a button that clears the
//                     history, in the list and in the engine;
//   CSyncIgnorePage   what will not be synchronised: the file count and a refresh button.
// A click on a row's "表示" cell opens the row's path in Explorer. Main thread only.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/imagebuttons.h"
#include "ctrl/normalbtn.h"
#include "dlg/sync/synclistctrl.h"
#include "dlg/sync/syncengine.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlctrlx.h>
#include <atlstr.h>
#include <atlwin.h>

#include <memory>

enum {
    IDD_SYNC_PAGE = 511,
    IDC_SYNC_LIST = 511,
    IDC_SYNC_PAUSE = 10006,
    IDC_SYNC_LINK = 1,
    IDC_SYNC_CLEAR = 12001,
    IDC_SYNC_REFRESH = 12002,
    ID_SYNC_NOW = 32828,
};

// What the three pages share: the band, the list under it, focus, sizing, the "表示" click.
template <class T, class TList>
class CSyncPageBase : public ATL::CDialogImpl<T> {
public:
    enum { IDD = IDD_SYNC_PAGE };
    static constexpr int kBandHeight = 40;
    static constexpr int kListTop = 39;

    explicit CSyncPageBase(ISyncActivityEngine& engine) : m_engine(engine) {}

    TList& GetList() { return m_List; }
    // The left half of the band, where the count stands.
    void InvalidateCount()
    {
        if (!this->IsWindow())
            return;
        CRect rc;
        this->GetClientRect(rc);
        rc.right /= 2;
        rc.bottom = rc.top + kBandHeight;
        this->InvalidateRect(rc, TRUE);
    }

    BEGIN_MSG_MAP(CSyncPageBase)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        NOTIFY_HANDLER(IDC_SYNC_LIST, LISTN_LEFTCLICK, OnListLeftClick)
    END_MSG_MAP()

protected:
    // Font scaler and centring; the list over the client below the band.
    void InitPage()
    {
        m_FontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), this->m_hWnd, IDD_SYNC_PAGE, 96);
        this->CenterWindow(this->GetParent());
        CRect rc;
        this->GetClientRect(rc);
        m_List.Create(this->m_hWnd, CRect(rc.left, kListTop, rc.right, rc.bottom), nullptr,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, IDC_SYNC_LIST);
    }
    void SizeList()
    {
        if (!m_List.IsWindow())
            return;
        CRect rc;
        this->GetClientRect(rc);
        m_List.SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() - kListTop,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void DestroyList()
    {
        if (m_List.IsWindow())
            m_List.DestroyWindow();
        m_FontScaler.Detach();
    }
    // The band in its colour with the text in the theme's font 2, from 8 pixels in to nRight.
    void PaintBand(HDC hDC, LPCWSTR szText, int nRight);

    ISyncActivityEngine& m_engine;
    TList m_List;
    CDlgFontScaler m_FontScaler;

private:
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        if (wParam != 0) {
            pT->DoPaint(reinterpret_cast<HDC>(wParam));
        } else {
            PAINTSTRUCT ps = {};
            const HDC hDC = this->BeginPaint(&ps);
            pT->DoPaint(hDC);
            this->EndPaint(&ps);
        }
        return 0;
    }
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_List.IsWindow())
            m_List.SetFocus();
        return 0;
    }
    // A click on the "表示" column opens the row's path.
    LRESULT OnListLeftClick(int, LPNMHDR pnmh, BOOL&)
    {
        const NMLISTIMPL* pNotify = reinterpret_cast<const NMLISTIMPL*>(pnmh);
        if (pNotify == nullptr)
            return 0;
        CListColumnInfo column;
        if (!m_List.GetColumn(m_List.IndexToOrder(pNotify->iColumn), column) || column.strText != ShowTitle())
            return 0;
        SyncItemInfo info;
        if (m_List.GetItem(pNotify->iItem, info))
            m_engine.OpenFolder(info.szPath);
        return 0;
    }
    static CString ShowTitle();
};

// The page of the files being synchronised.
class CSyncPage : public CSyncPageBase<CSyncPage, CSyncList>, public IZornaStateReciver {
public:
    using Base = CSyncPageBase<CSyncPage, CSyncList>;
    // How long the pause switch waits, disabled, for the engine to report the change.
    static constexpr UINT_PTR kPauseReplyTimer = 1;
    static constexpr UINT kPauseReplyMs = 10000;

    explicit CSyncPage(ISyncActivityEngine& engine);
    ~CSyncPage() override;

    void SetCounts(int nFirst, int nSecond);
    void SetMainWnd(HWND hMainWnd) { m_hMainWnd = hMainWnd; }
    void OnStateChanged(const ZornaState* pZornaState) override;
    CImageSlideBtn& GetSwitch() { return m_Switch; }
    const CString& GetStatusText() const { return m_strStatus; }
    WTL::CHyperLink& GetLink() { return m_Link; }
    void InvalidateStatus();
    void DoPaint(HDC hDC);

    BEGIN_MSG_MAP(CSyncPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        NOTIFY_HANDLER(IDC_SYNC_LIST, LISTN_LEFTCLICK, OnPriorityClick)
        COMMAND_ID_HANDLER(IDC_SYNC_PAUSE, OnSlideButton)
        COMMAND_ID_HANDLER(IDC_SYNC_LINK, OnLinkClicked)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnPriorityClick(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnSlideButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnLinkClicked(WORD, WORD, HWND, BOOL&);
    void ShowLink(LPCWSTR szText);
    void HideLink();
    void SetStatusForFullDisk();
    void EnableSwitch(int nState);
    CRect StatusRect() const;
    int SwitchWidth() const;

    int m_nCount1 = 0;
    int m_nCount2 = 0;
    CImageSlideBtn m_Switch;
    int m_nSwitchWidth = 0;  // wide enough for its labels in the band font, once created
    CString m_strStatus;
    WTL::CHyperLink m_Link;
    std::unique_ptr<ZornaState> m_pLastState;  // about 150 KB: on the heap
    eZornaStateType m_eLastType = static_cast<eZornaStateType>(-1);
    HWND m_hMainWnd = nullptr;
};

// The page of the files synchronised lately.
class CSyncSuccessPage : public CSyncPageBase<CSyncSuccessPage, CSyncHistoryList> {
public:
    using Base = CSyncPageBase<CSyncSuccessPage, CSyncHistoryList>;

    explicit CSyncSuccessPage(ISyncActivityEngine& engine) : Base(engine) {}

    int GetRecordCount() const { return m_List.GetItemCount(); }
    // Empties the list and repaints the count.
    void ClearList();
    // How many times the user has cleared the history: records read before a clearing are stale.
    unsigned GetClearCount() const { return m_nClears; }
    void DoPaint(HDC hDC);

    BEGIN_MSG_MAP(CSyncSuccessPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(IDC_SYNC_CLEAR, OnClearHistory)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClearHistory(WORD, WORD, HWND, BOOL&);

    CNormalBtn m_ClearButton;
    unsigned m_nClears = 0;
};

// The page of the files that are not synchronised.
class CSyncIgnorePage : public CSyncPageBase<CSyncIgnorePage, CSyncIgnoreList> {
public:
    using Base = CSyncPageBase<CSyncIgnorePage, CSyncIgnoreList>;

    explicit CSyncIgnorePage(ISyncActivityEngine& engine) : Base(engine) {}

    int GetFileCount() const { return m_List.GetItemCount(); }
    void DoPaint(HDC hDC);

    BEGIN_MSG_MAP(CSyncIgnorePage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(IDC_SYNC_REFRESH, OnRefresh)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRefresh(WORD, WORD, HWND, BOOL&);
    CRect ButtonRect() const;

    CNormalBtn m_RefreshButton;
};

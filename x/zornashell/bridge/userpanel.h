// CUserPanel: the account strip at the bottom of the side window: the user's name on a menu
// button, the daily check-in button, the used and total online space on a bar, and the settings
// and help buttons. While no e-mail address is bound it shows a small tip (CQQUserTip) above the
// name. A receiver of the engine's states; every command goes to its parent.
//
// The space figures are read by a worker: the quota thread after login (until it succeeds) and
// the quota task when the engine finished a sync or after a check-in. Workers only call the
// engine and post the figures to the panel; the panel owns their handles, and waits for them on
// a reset and when its window goes. Main thread only, apart from the workers.
#pragma once

#include "bridge/panelengine.h"
#include "ctrl/blendctrl.h"
#include "ctrl/coolbutton.h"
#include "ctrl/imagebuttons.h"
#include "ctrl/transparentimpl.h"
#include "skingui/gdiplusbitmap.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlstr.h>
#include <atlwin.h>

#include <gdiplus.h>
#include <windows.h>

// The space bar: a rounded bar with the used part filled and a text centred on it.
class CProgressLabel : public ATL::CWindowImpl<CProgressLabel, ATL::CWindow,
                                               ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                       public CTransparentImpl<CProgressLabel> {
public:
    void SetFont(HFONT hFont);
    void SetTextColor(Gdiplus::Color color);
    void SetBkColor(Gdiplus::Color color);
    void SetBarSize(int cx, int cy);
    void SetText(LPCWSTR szText);
    void SetProgress(float fFraction);

    const CString& GetText() const { return m_strText; }
    float GetProgress() const { return m_fFraction; }
    SIZE GetBarSize() const { return m_sizeBar; }

    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CProgressLabel)
        CHAIN_MSG_MAP(CTransparentImpl<CProgressLabel>)
    END_MSG_MAP()

private:
    void Redraw();
    void AddRoundedOutline(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rc) const;

    HFONT m_hFont = nullptr;
    Gdiplus::Color m_crFillTop{255, 116, 205, 239};
    Gdiplus::Color m_crFillBottom{255, 167, 226, 255};
    Gdiplus::Color m_crText{255, 0, 0, 0};
    Gdiplus::Color m_crBarTop{255, 239, 239, 238};
    Gdiplus::Color m_crBarBottom{255, 251, 251, 251};
    Gdiplus::Color m_crBorder{255, 204, 204, 204};
    Gdiplus::Color m_crBk{255, 238, 247, 253};
    CString m_strText;
    SIZE m_sizeBar = {140, 10};
    float m_fFraction = 0.0f;
    float m_fEndDiameter = 8.0f;
};

// The "no e-mail address" tip: the magenta-keyed picture 731 as the window's shape, the text in
// red; a click sets the user setting "bindemailtip" to "0", opens the account settings unless it
// was on the close mark, and closes the tip.
class CQQUserTip : public ATL::CWindowImpl<CQQUserTip, ATL::CWindow, ATL::CWinTraits<WS_CHILD>> {
public:
    static constexpr WORD kTipId = 10020;
    static const RECT kCloseMark;

    explicit CQQUserTip(IPanelEngine& engine) : m_engine(engine) {}

    BEGIN_MSG_MAP(CQQUserTip)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSetFont(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);

    IPanelEngine& m_engine;
    CGdiPlusBitmapResource m_Image;
    HFONT m_hFont = nullptr;
};

// The region of the picture's pixels that are not within the key colour (and the key plus the
// tolerance per channel): one rectangle per run of such pixels on a row. Null for no picture.
HRGN CreateKeyedRegion(Gdiplus::Bitmap* pBitmap, COLORREF crKey, BYTE byTolerance);

class CUserPanel : public ATL::CWindowImpl<CUserPanel, ATL::CWindow,
                                           ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                   public IZornaStateReciver {
public:
    static constexpr WORD kUserButtonId = 10016;
    static constexpr WORD kCheckinId = 10015;
    static constexpr WORD kSettingsId = 10013;
    static constexpr WORD kHelpId = 10014;
    // Private message: a worker's space figures (wParam: 1 the quota thread, 0 the task; lParam:
    // an owned QuotaResult).
    static constexpr UINT WM_QUOTA_RESULT = WM_APP + 0x221;
    // How long a reset waits for a worker that is inside the engine.
    static constexpr DWORD kWorkerWaitMs = 10000;

    explicit CUserPanel(IPanelEngine& engine = NoPanelEngine());
    ~CUserPanel() override;

    void OnStateChanged(const ZornaState* pZornaState) override;
    int GetDesiredHeight() const;

    // Read by tests.
    BOOL IsQuotaKnown() const { return m_bQuotaKnown; }
    BOOL IsQuotaThreadRunning() const;
    BOOL IsQuotaTaskRunning() const;
    // Waits for both workers and handles their results.
    void WaitForWorkers();
    CProgressLabel& GetQuotaBar() { return m_QuotaBar; }
    CUserInfoButton& GetUserButton() { return m_UserButton; }
    CQQUserTip& GetTip() { return m_Tip; }
    CCoolButton& GetSettingsButton() { return m_SettingsButton; }
    CCoolButton& GetHelpButton() { return m_HelpButton; }
    WTL::Blend::CImageButton& GetCheckinButton() { return m_CheckinButton; }

    BEGIN_MSG_MAP(CUserPanel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_MOVE, OnMove)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_QUOTA_RESULT, OnQuotaResult)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
    END_MSG_MAP()

private:
    struct QuotaResult;
    static DWORD WINAPI QuotaWorkerProc(LPVOID pParam);
    // One worker thread reading the space: started suspended at idle priority; its handle is
    // the panel's, closed after the wait.
    class CQuotaWorker {
    public:
        ~CQuotaWorker() { Wait(kWorkerWaitMs); }
        BOOL Start(HWND hPanel, IPanelEngine& engine, BOOL bThread);
        BOOL IsRunning() const;
        // Waits up to the bound and closes the handle.
        void Wait(DWORD dwMs);

    private:
        HANDLE m_hThread = nullptr;
    };

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnQuotaResult(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void Reset();
    void ShowQuota();
    void PlaceTip();
    void ShowUserMenu();
    // Takes the results that workers posted before they were waited for.
    void TakePostedResults();

    IPanelEngine& m_engine;
    CString m_strBindEmail;
    BOOL m_bQuotaKnown = FALSE;
    BOOL m_bCheckinDone = FALSE;
    double m_dTotal = 0;
    double m_dUsed = 0;
    WORD m_wDay = 0;
    CQuotaWorker m_QuotaThread;
    CQuotaWorker m_QuotaTask;
    RECT m_rcMargins = {5, 4, 5, 4};
    COLORREF m_crBk = RGB(238, 247, 253);
    CUserInfoButton m_UserButton;
    HMENU m_hMenu = nullptr;
    CQQUserTip m_Tip;
    WTL::Blend::CImageButton m_CheckinButton;
    CProgressLabel m_QuotaBar;
    CCoolButton m_SettingsButton;
    CCoolButton m_HelpButton;
};

// CSyncPanel: the top panel of the side window. An animated two-bar label (CSyncLabel) shows
// uploads and downloads, a status line says what the engine is doing, a pause/resume button
// (command 10006) stops and restarts syncing, and a link (command 10007) offers the next step:
// the sync activity window, freeing space, or syncing again. It hears the engine's states as a
// receiver of the state dispatcher. Main thread only.
#pragma once

#include "bridge/panelengine.h"
#include "ctrl/blendctrl.h"
#include "ctrl/transparentimpl.h"
#include "skingui/gdiplusbitmap.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlctrlx.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <gdiplus.h>
#include <windows.h>

// The animated label: two bars, upload above and download below, each still (mode 0), sweeping
// (mode 1, indexing) or an arrow with a moving highlight (mode 2), with a count text outside.
class CSyncLabel : public ATL::CWindowImpl<CSyncLabel, ATL::CWindow,
                                           ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                   public CTransparentImpl<CSyncLabel> {
public:
    enum Mode { kStill = 0, kSweep = 1, kArrows = 2 };
    static constexpr UINT_PTR kAnimationTimer = 1;
    static constexpr UINT kAnimationMs = 100;

    void SetUploadText(LPCWSTR szText);
    void SetDownloadText(LPCWSTR szText);
    // The parameter is an int, not a Mode, so the compiler accepts values outside 0 to 2 here and
    // in SetDownloadMode.
    void SetUploadMode(int nMode);
    void SetDownloadMode(int nMode);
    void SetWarning(BOOL bWarning);
    void SetSideInset(int nPixels);
    void SetOuterInset(int nPixels);
    void SetGap(int nPixels);
    // Stores the handle alone: the font is not duplicated and no repaint is asked for here.
    void SetFont(HFONT hFont) { m_hFont = hFont; }
    void LoadWarningImage(UINT nId, LPCWSTR pszType);

    const CString& GetUploadText() const { return m_strUpload; }
    const CString& GetDownloadText() const { return m_strDownload; }
    int GetUploadMode() const { return m_nUploadMode; }
    int GetDownloadMode() const { return m_nDownloadMode; }
    BOOL GetWarning() const { return m_bWarning; }
    float GetUploadPhase() const { return m_fUploadPhase; }
    float GetDownloadPhase() const { return m_fDownloadPhase; }
    BOOL GetSweepDirection() const { return m_bySweepUp; }

    // The map below has no WM_PAINT entry, so that message goes down the chain to
    // CTransparentImpl, whose virtual function this overrides.
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CSyncLabel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnSwallow)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnSwallow)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnSwallow)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnSwallow)
        CHAIN_MSG_MAP(CTransparentImpl<CSyncLabel>)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    // ATL marks a message as handled before it calls a handler, so returning 0 without touching
    // the flag ends it: neither CTransparentImpl nor the default window procedure sees these mouse
    // messages.
    LRESULT OnSwallow(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    void InvalidateNoErase();
    void RedrawNow();
    void UpdateAnimationTimer();
    // Mode and phase come in as arguments rather than being read from the members, so one routine
    // can draw either bar; bUpper tells which.
    void FillBar(Gdiplus::Graphics& graphics, const Gdiplus::RectF& box, bool bUpper, int nMode, float fPhase,
                 int nLabelWidth);

    HFONT m_hFont = nullptr;
    // Gdiplus::Color takes alpha first, so the leading 255 makes each of these colours opaque.
    Gdiplus::Color m_crUploadBase{255, 80, 150, 45};
    Gdiplus::Color m_crUploadHighlight{255, 142, 209, 53};
    Gdiplus::Color m_crUploadStill{255, 99, 168, 47};
    Gdiplus::Color m_crDownloadBase{255, 40, 146, 194};
    Gdiplus::Color m_crDownloadHighlight{255, 105, 225, 230};
    Gdiplus::Color m_crDownloadStill{255, 48, 157, 207};
    Gdiplus::Color m_crUploadText{255, 1, 152, 70};
    Gdiplus::Color m_crDownloadText{255, 4, 126, 203};
    // The two phases start at opposite ends, upload at 0 and download at 1.
    float m_fUploadPhase = 0.0f;
    float m_fDownloadPhase = 1.0f;
    int m_nSideInset = 20;
    int m_nOuterInset = 10;
    int m_nGap = 10;
    CString m_strUpload;
    CString m_strDownload;
    int m_nUploadMode = kStill;
    int m_nDownloadMode = kStill;
    float m_fFill = 0.5f;
    int m_nBarHeight = 6;
    BYTE m_bySweepUp = 1;
    BOOL m_bWarning = FALSE;
    BOOL m_bAnimationTimer = FALSE;
    CGdiPlusBitmapResource m_WarningImage;
};

// Child controls report through WM_COMMAND, WM_NOTIFY and WM_CTLCOLORSTATIC, which the map handles
// itself; what it leaves over goes to CDoubleBufferImpl, which takes WM_ERASEBKGND and WM_PAINT
// and calls DoPaint with a memory DC. Engine states come in apart from the message map, through
// OnStateChanged.
class CSyncPanel : public ATL::CWindowImpl<CSyncPanel, ATL::CWindow,
                                           ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                   public WTL::CDoubleBufferImpl<CSyncPanel>,
                   public IZornaStateReciver {
public:
    // A WORD because WM_COMMAND carries the control id in the low 16 bits of wParam.
    static constexpr WORD kPauseButtonId = 10006;
    static constexpr WORD kLinkId = 10007;
    // How long the pause button waits, disabled, for the engine to report the change.
    static constexpr UINT_PTR kPauseReplyTimer = 1;
    // 10000 ms is ten seconds. The timer id is 1, as is the label's kAnimationTimer, without a
    // clash, since timer ids belong to the window that sets them.
    static constexpr UINT kPauseReplyMs = 10000;

    // Only a reference is kept, so the engine has to outlive the panel. With no argument
    // NoPanelEngine() supplies one, and m_engine needs no null check.
    explicit CSyncPanel(IPanelEngine& engine = NoPanelEngine()) : m_engine(engine) {}
    ~CSyncPanel() override = default;

    void SetMainWnd(HWND hMainWnd) { m_hMainWnd = hMainWnd; }
    void OnStateChanged(const ZornaState* pZornaState) override;
    int GetRequiredHeight() const;
    void ShowPauseButton(BOOL bShow);
    void SetLinkText(LPCWSTR szText);
    SIZE MeasureText(LPCWSTR szText, HFONT hFont) const;

    // Read by tests.
    CString GetStatusText() const;
    CString GetLinkText() const;
    BOOL IsPauseShown() const { return m_bPauseShown; }
    // These accessors return the live child controls, so a caller can change them, and the
    // references end with the panel.
    CSyncLabel& GetLabel() { return m_Label; }
    WTL::Blend::CImageButton& GetPauseButton() { return m_PauseButton; }
    WTL::CHyperLink& GetLink() { return m_Link; }

    // Not virtual: CDoubleBufferImpl finds it by name at compile time through its template
    // argument, so name and parameter must stay compatible.
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CSyncPanel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_UPDATEUISTATE, OnUpdateUiState)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CSyncPanel>)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL&);
    // WM_NCDESTROY is the last message a window gets, and its child windows are already gone by
    // then.
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void Layout();
    void ResetLabel(BOOL bWarning);
    void SetStatus(UINT nId);
    void EnablePause();
    SIZE ImageSize(const CGdiPlusBitmapResource& image) const;

    IPanelEngine& m_engine;
    RECT m_rcMargins = {5, 8, 5, 4};
    CGdiPlusBitmapResource m_LeftImage;
    CGdiPlusBitmapResource m_RightImage;
    CString m_strUpload;
    CString m_strDownload;
    CSyncLabel m_Label;
    WTL::Blend::CImageButton m_PauseButton;
    HWND m_hStatus = nullptr;
    WTL::CHyperLink m_Link;
    // A raw GDI handle, which the defaulted destructor does not delete.
    HBRUSH m_hFallbackBrush = nullptr;
    BOOL m_bPauseShown = FALSE;
    HWND m_hMainWnd = nullptr;
};

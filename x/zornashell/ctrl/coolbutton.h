// CCoolButton: a large owner-painted button with an icon, a title line and a grey description
// line, lit by a rounded translucent shape while the mouse is over it. Used by the side window's
// command and user panels. The owner chooses pictures, texts, fonts and colours with the setters.
//
// A click is a press and a release on the button: the press captures the mouse, and only a
// release over the button that the press started sends WM_COMMAND (id, 0, button) to the parent.
// User-interface thread only.
#pragma once

#include "ctrl/transparentimpl.h"
#include "skingui/gdiplusbitmap.h"

#include <atlstr.h>
#include <atlwin.h>

#include <gdiplus.h>
#include <windows.h>

class CCoolButton : public ATL::CWindowImpl<CCoolButton, ATL::CWindow,
                                            ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                    public CTransparentImpl<CCoolButton> {
public:
    enum HoverState { kNormal = 0, kHot = 1, kPressed = 2 };

    CCoolButton();

    // The picture (RCDATA PNG) and, when not 0, the one shown while disabled.
    void SetImages(UINT nImageId, UINT nDisabledImageId);
    void SetText(LPCWSTR szTitle, LPCWSTR szDescription);
    void SetFonts(HFONT hTitleFont, HFONT hDescriptionFont);
    void SetBkColor(Gdiplus::Color color);
    void SetCornerRadius(float fRadius);
    void SetTitleColors(Gdiplus::Color title, Gdiplus::Color description);
    void SetHoverColors(Gdiplus::Color hover1, Gdiplus::Color hover2);
    CCoolButton& SetImageMargin(int nMargin);
    void SetTextGaps(int nTextGap, int nLineGap);

    int GetHoverState() const { return m_nHoverState; }
    const CString& GetTitle() const { return m_strTitle; }

    // The picture: background, shape by hover state, icon and the two lines.
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CCoolButton)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_ENABLE, OnEnable)
        CHAIN_MSG_MAP(CTransparentImpl<CCoolButton>)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnable(UINT, WPARAM, LPARAM, BOOL&);
    void Redraw();
    void InvalidateErase();
    // One line; or, with a wrap width, the lines the text takes at that width.
    SIZE MeasureText(HDC hDC, const CString& strText, HFONT hFont, int nWrapWidth = 0) const;

    Gdiplus::Color m_crHover1{255, 219, 240, 253};
    Gdiplus::Color m_crBk;
    Gdiplus::Color m_crBorder{255, 157, 187, 211};
    Gdiplus::Color m_crHover2{255, 255, 255, 255};
    CGdiPlusBitmapResource m_Image;
    CGdiPlusBitmapResource m_DisabledImage;
    int m_nHoverState = kNormal;
    BOOL m_bPressed = FALSE;
    BOOL m_bTracking = FALSE;
    Gdiplus::Color m_crDescription{255, 182, 174, 172};
    Gdiplus::Color m_crDisabledTitle{255, 122, 122, 122};
    Gdiplus::Color m_crTitle{255, 60, 181, 245};
    CString m_strTitle;
    CString m_strDescription;
    float m_fRadius = 15.0f;
    HFONT m_hTitleFont = nullptr;
    HFONT m_hDescriptionFont = nullptr;
    int m_nImageMargin = 10;
    int m_nTextGap = 10;
    int m_nLineGap = 5;
};

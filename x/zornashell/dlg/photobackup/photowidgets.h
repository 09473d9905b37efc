// The task page's two picture widgets: CImageTurner (the busy animation, showing a still picture
// when stopped) and CImageProgressLabel (a bar picture stretched one column per pixel up to the
// progress, with a centred text over it).
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/transparentimpl.h"

#include <skingui/gdiplusbitmap.h>

#include <atlstr.h>
#include <atlwin.h>

class CImageTurner : public WTL::Blend::CImagePlayerT<CImageTurner, ATL::CWindow> {
public:
    DECLARE_WND_CLASS_EX(L"PhotoImageTurner", 0, -1)

    void SetStillImage(UINT nId) { m_imgStill.Load(nId, RT_RCDATA); }
    // While playing, or without a still picture: the current frame; else the still picture.
    void DoPaint(HDC hDC) override;

private:
    CGdiPlusBitmapResource m_imgStill;
};

class CImageProgressLabel
    : public ATL::CWindowImpl<CImageProgressLabel, ATL::CWindow,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<CImageProgressLabel> {
public:
    DECLARE_WND_CLASS_EX(L"PhotoImageProgressLabel", 0, -1)

    // 0.0 to 1.0; the window is invalidated with erasing.
    void SetProgress(float fProgress);
    float GetProgress() const { return m_fProgress; }
    // The bar picture (the default one is loaded when the window is created).
    void SetBarImage(UINT nId);
    void SetText(LPCWSTR szText) { m_strText = szText; }
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    void SetBkColor(COLORREF cr) { m_crBk = cr; }
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CImageProgressLabel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        CHAIN_MSG_MAP(CTransparentImpl<CImageProgressLabel>)
    END_MSG_MAP()

    static constexpr UINT kBarImage = 797;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);

    HFONT m_hFont = nullptr;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    CString m_strText;
    int m_nBarHeight = 10;
    float m_fProgress = 0.0f;
    CGdiPlusBitmapResource m_imgBar;
};

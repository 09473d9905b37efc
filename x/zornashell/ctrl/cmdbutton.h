// CCmdButtonT: the text button of the login pages and the assistant dialogs: a caption, an optional
// picture left of it and, while the button is opaque, a rounded shape filled and framed in colours
// chosen per state. Mouse, keyboard and check-state behaviour come from CCustomButtonImpl.
//
// Pictures, border, fill and text colours are lists; four indexes per list (normal, pressed, hot,
// disabled) say which entry each state uses, -1 meaning "the normal one". An index outside its list
// selects nothing: no picture, no fill, no frame, or no caption. User-interface thread only.
#pragma once

#include "ctrl/blendctrl.h"
#include "errorcheck/errorcheck.h"

#include <atlstr.h>

#include <gdiplus.h>

#include <vector>

// The four state indexes of one list.
struct CStateIndexes {
    int nNormal = -1;
    int nPressed = -1;
    int nHot = -1;
    int nDisabled = -1;

    void Set(int nNormalIn, int nPressedIn, int nHotIn, int nDisabledIn)
    {
        nNormal = nNormalIn;
        nPressed = nPressedIn;
        nHot = nHotIn;
        nDisabled = nDisabledIn;
    }
    int Choose(BOOL bHot, BOOL bPressed, BOOL bDisabled) const
    {
        return WTL::Blend::ChooseStateIndex(nNormal, nPressed, nHot, nDisabled, bHot, FALSE, bPressed, bDisabled);
    }
};

// What the painting of a command button reads, apart from the window.
struct CCmdButtonLook {
    COLORREF crBk = RGB(255, 255, 255);
    WTL::Blend::CGdiplusImageList images;
    CStateIndexes imageIndexes;
    std::vector<Gdiplus::ARGB> vecBorderColors;
    CStateIndexes borderIndexes;
    std::vector<Gdiplus::ARGB> vecFillColors;
    CStateIndexes fillIndexes;
    std::vector<Gdiplus::ARGB> vecTextColors;
    CStateIndexes textIndexes;
    int nImageMargin = 10;
    int nTextGap = 10;
    CString strCaption;
    Gdiplus::REAL fRadius = 15.0f;
    HFONT hFont = nullptr;  // not owned; NULL: the window's font

    // Size of picture 0 (0 when there is none).
    int ImageWidth() const;
    int ImageHeight() const;
    // Paints the button hWnd in the given state.
    void Paint(HWND hWnd, HDC hDC, BOOL bTransparent, BOOL bHot, BOOL bPressed, BOOL bDisabled);
    // Caption width + image margin + text gap + picture width, by the taller of caption and picture.
    SIZE IdealSize(HWND hWnd);
    void Reset();
};

template <class T, class TBase = WTL::CButtonT<ATL::CWindow>>
class ATL_NO_VTABLE CCmdButtonT : public WTL::Blend::CCustomButtonImpl<T, TBase>, public CCmdButtonLook {
    using Base = WTL::Blend::CCustomButtonImpl<T, TBase>;

public:
    using Base::IsWindow;

    // The custom button's set-up, then the window text (when not empty) becomes the caption.
    void Init()
    {
        Base::Init();
        CString strText;
        this->GetWindowText(strText);
        if (!strText.IsEmpty())
            SetCaption(strText);
    }

    void SetCaption(LPCWSTR szCaption)
    {
        strCaption = szCaption;
        Redraw();
    }
    // Appends a picture of the program's resources (never resizes the button).
    int AddImage(UINT nId, LPCWSTR pszType) { return images.AddById(nId, pszType); }
    void SetImageIndexes(int nNormal, int nPressed, int nHot, int nDisabled)
    {
        imageIndexes.Set(nNormal, nPressed, nHot, nDisabled);
        InvalidateErase();
    }
    void AddBorderColor(Gdiplus::ARGB cr) { vecBorderColors.push_back(cr); }
    void AddFillColor(Gdiplus::ARGB cr) { vecFillColors.push_back(cr); }
    void AddTextColor(Gdiplus::ARGB cr) { vecTextColors.push_back(cr); }
    void SetBorderColorIndexes(int nNormal, int nPressed, int nHot, int nDisabled)
    {
        borderIndexes.Set(nNormal, nPressed, nHot, nDisabled);
        InvalidateErase();
    }
    void SetFillColorIndexes(int nNormal, int nPressed, int nHot, int nDisabled)
    {
        fillIndexes.Set(nNormal, nPressed, nHot, nDisabled);
        InvalidateErase();
    }
    void SetTextColorIndexes(int nNormal, int nPressed, int nHot, int nDisabled)
    {
        textIndexes.Set(nNormal, nPressed, nHot, nDisabled);
        InvalidateErase();
    }
    void SetImageMargin(int nMargin)
    {
        nImageMargin = nMargin;
        Redraw();
    }
    void SetTextGap(int nGap)
    {
        nTextGap = nGap;
        Redraw();
    }
    void SetCornerRadius(Gdiplus::REAL fRadiusIn)
    {
        fRadius = fRadiusIn;
        Redraw();
    }
    void SetFont(HFONT hFontIn)
    {
        hFont = hFontIn;
        Redraw();
    }
    T& SetBkColor(COLORREF cr)
    {
        crBk = cr;
        return *static_cast<T*>(this);
    }
    int GetImageWidth() const { return ImageWidth(); }
    int GetImageHeight() const { return ImageHeight(); }
    // Needs the window (else logged, and measured without one).
    SIZE GetIdealSize()
    {
        ASSERT(IsWindow());
        return IdealSize(this->m_hWnd);
    }

    void DoPaint(HDC hDC) override
    {
        Paint(this->m_hWnd, hDC, this->IsTransparent(), this->m_bHover, (this->GetState() & BST_PUSHED) != 0,
              !this->IsWindowEnabled());
    }

    BEGIN_MSG_MAP(CCmdButtonT)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    void Redraw()
    {
        if (this->IsWindow())
            ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    void InvalidateErase()
    {
        if (this->IsWindow())
            this->Invalidate(TRUE);
    }
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        Reset();
        bHandled = FALSE;
        return 0;
    }
};

class CCmdButton : public CCmdButtonT<CCmdButton> {};

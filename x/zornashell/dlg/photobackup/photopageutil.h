// Small helpers the photo pages share: texts of the string table, moving controls, the image
// buttons and the command buttons' look (theme font 0, theme colour 2, no gap).
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/cmdbutton.h"
#include "uitheme/uitheme.h"

#include <atlstr.h>

#include <windows.h>

#include <initializer_list>

namespace photopage {

inline CString Text(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

inline SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Moves a control, keeping its size and z-order.
inline void MoveTo(HWND hWnd, int x, int y)
{
    if (hWnd != nullptr)
        ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

inline void InitCommandButton(CCmdButton& button, HWND hButton)
{
    button.SubclassWindow(hButton);
    button.SetFont(CUITheme::Instance().GetFont(0));
    button.AddTextColor(CUITheme::Instance().GetColor(2).GetValue());
    button.SetTextColorIndexes(0, 0, 0, 0);
    button.SetTextGap(0);
}

// An image button with its pictures (normal, pressed, hot[, disabled]), sized to them.
inline void InitImageButton(WTL::Blend::CImageButton& button, HWND hButton, std::initializer_list<UINT> images)
{
    button.SubclassWindow(hButton);
    for (UINT nImage : images)
        button.AddImage(nImage, RT_RCDATA);
    button.SetImages(0, 1, 2, images.size() > 3 ? 3 : -1);
    button.SizeToImage();
}

// Gives a subclassed control its own window procedure back.
template <class TWindow>
void Unsubclass(TWindow& window)
{
    if (window.m_hWnd != nullptr)
        window.UnsubclassWindow();
}

}  // namespace photopage

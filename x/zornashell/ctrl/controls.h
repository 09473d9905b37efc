// CTextBlock: not a window but a drawable text item (text, rectangle, font, colour, DrawText
// format) that a page positions and paints itself. The members are public: owners assign text,
// font and colour directly. The font is not owned (typically a theme font).
#pragma once

#include <atlstr.h>

#include <windows.h>

class CTextBlock {
public:
    CTextBlock() = default;
    virtual ~CTextBlock() = default;

    // Nothing for an empty text; otherwise the whole text in the rectangle with the format.
    virtual void Draw(HDC hDC);
    // Moves the rectangle's top-left corner to (x, y), keeping its size.
    void MoveTo(int x, int y);
    CTextBlock& SetSize(int cx, int cy);
    // The whole text measured with the block's font. FALSE for an empty text or a null pSize (the
    // latter is logged).
    BOOL GetTextExtent(HDC hDC, SIZE* lpSize);
    // Sizes the rectangle to the text, measured on a client DC of hWnd (0 x 0 for an empty text).
    void CalcSize(HWND hWnd);

    CString m_strText;
    RECT m_rect = {};
    HFONT m_hFont = nullptr;
    COLORREF m_crText = 0;
    UINT m_uFormat = DT_SINGLELINE | DT_VCENTER;
};

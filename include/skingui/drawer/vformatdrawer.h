// The skin controls' mark-up: VSimpleHTMLPolicy turns a small HTML-like mark-up into the spans of
// a VStreamPage, remembers which spans carry a name or are links, and gives the page link
// behaviour under the mouse (hand cursor and underline over a link, a message to a chosen window
// when one is clicked). VFormatControl binds one page and one policy together.
//
// The mark-up (tag and attribute names without regard to case):
//   <font name='n' color='c' size='s' bold='b' italic='i' underline='u'>text</font>
//   <a name='n'>text</a>                    a link, in blue (the notification carries its name)
//   <img name='n' srcid='list' index='i'/>  an image of a registered image list
// Attributes are name='value' (single quotes), separated by blanks; each is optional. Numbers are
// decimal (a colour then is a COLORREF) or, when they hold "0x", hexadecimal RRGGBB turned into a
// COLORREF. In text and names U+0082..U+0087 stand for < > / ' = \ (a "<" in text starts a tag).
// Anything else that starts with "<" is no tag: its "<" is dropped and the rest read as text.
// User-interface thread only.
#pragma once

#include "skingui/drawer/VStreamPage.h"

#include <atlstr.h>

#include <windows.h>

#include <map>
#include <string>

namespace SKINGUI {

// Sent (synchronously) to the notification window when a link is clicked: wParam is the button-up
// message's wParam, lParam points to the link's name (valid during the call).
const UINT VFM_LINKCLICKED = 66558;
// The flags of a link in the style map, and what LinkHitTest answers over one.
const int VSTYLE_LINK = 0x10000;

struct VSpanStyle {
    int nFlags;  // VSTYLE_LINK for a link, 0 for a named span
    ATL::CStringW strName;
};

template <class TPage>
class VSimpleHTMLPolicy {
public:
    VSimpleHTMLPolicy();
    VSimpleHTMLPolicy(const VSimpleHTMLPolicy&) = delete;
    VSimpleHTMLPolicy& operator=(const VSimpleHTMLPolicy&) = delete;

    void SetPage(TPage* pPage) { m_pPage = pPage; }
    // Adds the spans of the mark-up to the page.
    void Parse(LPCWSTR szText);
    // Forgets the spans' names and links (the page is being cleared).
    void ClearStyles();
    const std::map<int, VSpanStyle>& GetStyles() const { return m_mapStyles; }

    HWND SetNotifyWindow(HWND hWnd);
    HWND GetNotifyWindow() const { return m_hWndNotify; }

    // VSTYLE_LINK over a link, the span's type over another span, 0 over nothing; the span's index
    // and name (when it has one) go to the out-parameters.
    int LinkHitTest(POINT pt, int* pnSpan = nullptr, ATL::CStringW* pstrName = nullptr) const;

    // 3 when the hover changed the look (a link underlined or no longer underlined), else 0.
    LRESULT OnMouseMove(POINT pt, WPARAM wParam);
    // 1 when a notification window is set, else 0.
    LRESULT OnLButtonDown(POINT pt, WPARAM wParam);
    // Over a link with a notification window: sends VFM_LINKCLICKED and returns 1; else 0.
    LRESULT OnLButtonUp(POINT pt, WPARAM wParam);

private:
    size_t ReadFont(const std::wstring& text, size_t p, bool bLink);
    size_t ReadImage(const std::wstring& text, size_t p);
    void Underline(int nSpan, int bUnderline);

    std::map<int, VSpanStyle> m_mapStyles;
    TPage* m_pPage = nullptr;
    HWND m_hWndNotify = nullptr;
    HCURSOR m_hSavedCursor = nullptr;
    HCURSOR m_hHandCursor;
    int m_nUnderlined = -1;  // the link span shown underlined, -1 when none
};

template <class TPage, class TPolicy = VSimpleHTMLPolicy<TPage>>
class VFormatControl {
public:
    VFormatControl() { m_policy.SetPage(&m_page); }
    virtual ~VFormatControl() = default;
    VFormatControl(const VFormatControl&) = delete;
    VFormatControl& operator=(const VFormatControl&) = delete;

    // Replaces the page's content with the mark-up (and marks it for a new layout).
    void SetText(LPCWSTR szText)
    {
        m_page.Clear();
        m_policy.ClearStyles();
        m_policy.Parse(szText != nullptr ? szText : L"");
    }
    HWND SetNotifyWindow(HWND hWnd) { return m_policy.SetNotifyWindow(hWnd); }

    // WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP at a client point go to the policy; any other
    // message gives 0.
    LRESULT OnMouseMessage(UINT uMsg, POINT pt, WPARAM wParam, LPARAM /*lParam*/)
    {
        switch (uMsg) {
        case WM_MOUSEMOVE:
            return m_policy.OnMouseMove(pt, wParam);
        case WM_LBUTTONDOWN:
            return m_policy.OnLButtonDown(pt, wParam);
        case WM_LBUTTONUP:
            return m_policy.OnLButtonUp(pt, wParam);
        default:
            return 0;
        }
    }

    TPage& GetPage() { return m_page; }
    const TPage& GetPage() const { return m_page; }
    TPolicy& GetPolicy() { return m_policy; }

private:
    TPage m_page;
    TPolicy m_policy;
};

}  // namespace SKINGUI

// CPPHtmlDrawer: measures and draws short texts written in a small subset of HTML, and makes their
// links work. The tips and panel statics of the program show their messages with it.
//
// Mark-up (tag, attribute and style names without regard to case; attribute values in double
// quotes, single quotes or none):
//   <b> <strong> <i> <em> <u> <s>       bold, italic, underlined, struck out, until the closing tag
//   <font color="#rrggbb" size="10pt" face="name">   colour, size and face until </font>
//   <a href="http://...">  <a msg="value">           a link (see OpenLinkAt)
//   <br>  and a line feed                            a new line
//   &lt; &gt; &amp; &quot; &apos; &nbsp; &#N; &#xN;  characters
// Other tags are left out (their content is shown). Lines break only where the text says so.
//
// Styles (SetSelectorStyle) for the selectors "body" (the whole text), "a" and "a:link" (every
// link) and "a:hover" (the link under the pointer, SetHoverLink), as "{property: value; ...}" with
// font-size (Npt, Npx or N points), color (#rgb, #rrggbb or 0xRRGGBB), font-family, font-weight
// (bold, normal or a number), font-style (italic, normal) and text-decoration (none, underline,
// line-through). Without styles the text is the system's dialog font (DEFAULT_GUI_FONT) in the
// window text colour, links blue and underlined.
//
// The links' places are those of the last MeasureMarkup or DrawMarkup (at the point it drew at).
// User-interface thread only.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class CPPHtmlDrawer {
public:
    CPPHtmlDrawer();
    ~CPPHtmlDrawer();
    CPPHtmlDrawer(const CPPHtmlDrawer&) = delete;
    CPPHtmlDrawer& operator=(const CPPHtmlDrawer&) = delete;

    // Keeps the style text for the selector (replacing an earlier one).
    void SetSelectorStyle(LPCWSTR szSelector, LPCWSTR szStyle);
    // A click on a link with a msg attribute sends uMsg to hWnd (SendMessage): wParam points to the
    // link's msg value (a zero-terminated wide string, valid during the call), lParam is the value
    // given here.
    void SetCallbackHyperlink(HWND hWnd, UINT uMsg, LPARAM lParam = 0);

    // The size DrawMarkup covers for the same text on the same DC; 0 x 0 for an empty text.
    SIZE MeasureMarkup(HDC hDC, LPCWSTR szMarkup);
    // Draws the text with its top-left corner at pt, with a transparent background.
    void DrawMarkup(HDC hDC, LPCWSTR szMarkup, POINT pt);

    // The index of the link under the point, or -1 (a negative value exactly when there is none).
    int HitTestLink(POINT pt) const;
    // The cursor to show over a link (the system's hand).
    HCURSOR GetLinkCursor() const { return m_hLinkCursor; }
    // Acts on the link under the point: a msg link sends the callback message, an href link opens
    // its target with the shell (http, https and mailto only). FALSE when nothing happened.
    BOOL OpenLinkAt(POINT pt);
    // The link drawn in the "a:hover" style (-1: none); TRUE when that changed, and the text must
    // be drawn again to show it.
    BOOL SetHoverLink(int nLink);
    int GetHoverLink() const { return m_nHoverLink; }

    // TRUE for the addresses a link may open: http://, https:// and mailto:.
    static BOOL IsOpenableUrl(LPCWSTR szUrl);

    struct Style;
    struct Run;
    struct Link {
        std::wstring strHref;
        std::wstring strMsg;
        bool bHasMsg = false;
        std::vector<RECT> rects;  // where its runs lie, relative to the text's corner
    };

private:
    struct Layout;
    Layout Lay(HDC hDC, LPCWSTR szMarkup);

    std::map<std::wstring, std::wstring> m_mapStyles;
    HWND m_hCallbackWnd = nullptr;
    UINT m_uCallbackMsg = 0;
    LPARAM m_lCallbackParam = 0;
    HCURSOR m_hLinkCursor;
    int m_nHoverLink = -1;
    std::vector<Link> m_links;
    POINT m_ptOrigin = {};
};

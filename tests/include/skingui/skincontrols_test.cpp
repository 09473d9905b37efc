// The skin controls on real windows: clicks and check states at a recording parent, and pixels
// painted into memory bitmaps.
#include "skingui/skinbutton.h"
#include "skingui/skinctrlx.h"

#include "logtestsupport.h"
#include "platform/atltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SKINGUI;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
// COLORREF keeps red in its low byte, so this value is the number 255, the same as in the mark-up
// `<font color='255'>`. That is how the tests find painted text among the other pixels.
const COLORREF kRed = RGB(255, 0, 0);

// What a parent heard from its children.
struct Heard {
    UINT message;
    WPARAM wParam;
    // Null for VFM_LINKCLICKED, whose handler below records no sender.
    HWND hWndFrom;
    UINT code;           // WM_NOTIFY's code
    std::wstring name;   // a link's name (VFM_LINKCLICKED)
};

// A top-level window whose children report to it; it paints itself in one colour.
class RecordingParent {
public:
    explicit RecordingParent(COLORREF color = RGB(0, 128, 0)) : m_color(color)
    {
        // The static local registers the class once per process. A second RegisterClassW for the
        // same name would fail and return 0, leaving later parents without a class.
        static ATOM atom = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = L"SkinControlsTestParent";
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            return ::RegisterClassW(&wc);
        }();
        // The popup has no border, so its client area is the full 300 by 200. The last argument
        // hands this object to WM_NCCREATE, where Proc picks it up.
        m_hWnd = ::CreateWindowExW(0, MAKEINTATOM(atom), L"parent", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 300, 200,
                                   nullptr, nullptr, nullptr, this);
        // A negative height asks for 12 pixels of character height rather than cell height.
        m_font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS UI Gothic");
        // Shown: the dialog-group walk passes over windows that are not visible.
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    // Destroying the window takes its children along, so the font they were given is deleted only
    // once none of them is left.
    ~RecordingParent()
    {
        ::DestroyWindow(m_hWnd);
        ::DeleteObject(m_font);
    }
    operator HWND() const { return m_hWnd; }

    // Coordinates are in the parent's client area, and the default rectangle gives a child of 100
    // by 20. For a child window the menu argument carries the control id, which comes back in the
    // low word of WM_COMMAND's wParam.
    HWND Child(const wchar_t* szClass, const wchar_t* szText, DWORD dwStyle, int id, RECT rc = {10, 10, 110, 30})
    {
        HWND hWnd = ::CreateWindowExW(0, szClass, szText, WS_CHILD | WS_VISIBLE | dwStyle, rc.left, rc.top,
                                      rc.right - rc.left, rc.bottom - rc.top, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        ::SendMessageW(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return hWnd;
    }
    std::vector<Heard> heard;
    int CountOf(UINT message) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.message == message ? 1 : 0;
        return n;
    }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        // Only stores the pointer and then falls through to DefWindowProcW, whose non-zero answer
        // lets creation go on.
        if (uMsg == WM_NCCREATE)
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        // Null for a message that comes before WM_NCCREATE. The cases that use self without a test
        // rely on arriving later than that.
        auto* self = reinterpret_cast<RecordingParent*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        switch (uMsg) {
        case WM_COMMAND:
            self->heard.push_back({uMsg, wParam, reinterpret_cast<HWND>(lParam), 0, L""});
            return 0;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            self->heard.push_back({uMsg, wParam, hdr->hwndFrom, hdr->code, L""});
            return 0;
        }
        case VFM_LINKCLICKED:
            // The name is copied into a wstring, so the record stays valid after the sender's
            // string is gone.
            self->heard.push_back({uMsg, wParam, nullptr, 0, reinterpret_cast<LPCWSTR>(lParam)});
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(self != nullptr ? self->m_font : nullptr);
        // Claims the erase as done without painting; WM_PAINT fills the whole client area anyway.
        case WM_ERASEBKGND:
            return 1;
        case WM_PRINTCLIENT:
        case WM_PAINT: {
            PAINTSTRUCT ps = {};
            // A non-zero wParam is the caller's DC, as WM_PRINTCLIENT passes it. BeginPaint and
            // EndPaint are kept for a real WM_PAINT, because they also validate the update region.
            HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : ::BeginPaint(hWnd, &ps);
            RECT rc = {};
            ::GetClientRect(hWnd, &rc);
            ::SetBkColor(hDC, self->m_color);
            ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
            if (wParam == 0)
                ::EndPaint(hWnd, &ps);
            return 0;
        }
        default:
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        }
    }

    HWND m_hWnd;
    HFONT m_font;
    COLORREF m_color;
};

// Both messages are sent, not posted, so everything the control does in answer is finished when
// this returns. The real mouse and cursor position play no part.
void Click(HWND hWnd, int x = 5, int y = 5)
{
    ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

LRESULT Check(HWND hWnd) { return ::SendMessageW(hWnd, BM_GETCHECK, 0, 0); }

// The smallest rectangle holding every pixel of the colour; empty when there is none.
RECT BoundsOf(const atltest::PixelCanvas& canvas, int width, int height, COLORREF color)
{
    // Starts inside out, with left and top at the far edges and right and bottom at 0, so the
    // first matching pixel sets all four sides.
    RECT rc = {width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.At(x, y) != color)
                continue;
            rc.left = std::min<LONG>(rc.left, x);
            rc.top = std::min<LONG>(rc.top, y);
            // Right and bottom are exclusive, as usual for a RECT: a single pixel at (3, 4) gives
            // {3, 4, 4, 5}.
            rc.right = std::max<LONG>(rc.right, x + 1);
            rc.bottom = std::max<LONG>(rc.bottom, y + 1);
        }
    }
    // A match makes right at least 1, so 0 here means that no pixel had the colour. The inside-out
    // start values must not reach the caller.
    return rc.right == 0 ? RECT{} : rc;
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// CSkinButton

TEST(SkinButton, SubclassingMakesEveryButtonAPushButton)
{
    RecordingParent parent;
    // The expected types are the old type bits OR-ed with 11. BS_AUTOCHECKBOX is 3 and
    // BS_AUTORADIOBUTTON is 9, and both give 11, but BS_RADIOBUTTON is 4, and 4 | 11 is 15.
    const struct {
        DWORD style;
        DWORD typeAfter;
    } cases[] = {{BS_PUSHBUTTON, 11}, {BS_AUTOCHECKBOX, 11}, {BS_RADIOBUTTON, 15}, {BS_AUTORADIOBUTTON, 11}};
    for (const auto& c : cases) {
        CSkinButton button;
        ASSERT_TRUE(button.SubclassWindow(parent.Child(L"BUTTON", L"caption", c.style, 100)));
        EXPECT_EQ(c.typeAfter, button.GetStyle() & BS_TYPEMASK) << "style " << c.style;
        EXPECT_EQ(0, button.GetGlyphWidth());
        EXPECT_EQ(1u, button.m_text.GetPage().GetSpanCount()) << "the window text became the caption";
        // Each pass uses id 100 again, so the child goes before the next one is made.
        button.DestroyWindow();
    }
}

TEST(SkinButton, AClickSendsOneCommandAndUnchecksTheGroup)
{
    RecordingParent parent;
    CSkinButton buttons[4];
    // WS_GROUP starts a new group, so buttons 0 to 2 form one and button 3 stands alone in the
    // next.
    const DWORD styles[] = {WS_GROUP, 0, 0, WS_GROUP};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(buttons[i].SubclassWindow(parent.Child(L"BUTTON", L"b", BS_AUTORADIOBUTTON | styles[i], 100 + i,
                                                           {10, 10 + 30 * i, 110, 30 + 30 * i})));
    buttons[0].SetCheck(BST_CHECKED);
    buttons[3].SetCheck(BST_CHECKED);  // another group

    Click(buttons[1]);
    // Asserted rather than expected, because the lines below index heard[0].
    ASSERT_EQ(1, parent.CountOf(WM_COMMAND));
    // The low word is the id of button 1, and the high word is 0, which is BN_CLICKED.
    EXPECT_EQ(MAKEWPARAM(101, 0), parent.heard[0].wParam);
    EXPECT_EQ(buttons[1].m_hWnd, parent.heard[0].hWndFrom);
    EXPECT_EQ(BST_UNCHECKED, Check(buttons[0]));
    EXPECT_EQ(BST_CHECKED, Check(buttons[1]));
    EXPECT_EQ(BST_UNCHECKED, Check(buttons[2]));
    EXPECT_EQ(BST_CHECKED, Check(buttons[3]));

    // Released without a press on it: no command, but checked all the same.
    parent.heard.clear();
    ::SendMessageW(buttons[2], WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The command needs a press and a release, while the check moves on the release alone and
    // still clears the rest of the group.
    EXPECT_EQ(0, parent.CountOf(WM_COMMAND));
    EXPECT_EQ(BST_CHECKED, Check(buttons[2]));
    EXPECT_EQ(BST_UNCHECKED, Check(buttons[1]));
}

TEST(SkinButton, TheCheckStateIsSetWhenTheParentHearsTheClick)
{
    RecordingParent parent;
    CSkinButton button;
    ASSERT_TRUE(button.SubclassWindow(parent.Child(L"BUTTON", L"b", BS_AUTORADIOBUTTON | WS_GROUP, 100)));
    // Subclasses the parent so that the button can be asked from inside the WM_COMMAND handler,
    // while the click is still being processed. Looking after Click returned could not tell
    // whether the check was set before or after the command.
    struct Observer : ATL::CWindowImpl<Observer> {
        HWND hButton = nullptr;
        // No check state is -1, so the test also fails if the command never arrives.
        LRESULT checkSeen = -1;
        BEGIN_MSG_MAP(Observer)
            MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        END_MSG_MAP()
        LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&)
        {
            checkSeen = ::SendMessageW(hButton, BM_GETCHECK, 0, 0);
            return 0;
        }
    } observer;
    observer.hButton = button;
    ASSERT_TRUE(observer.SubclassWindow(parent));
    Click(button);
    EXPECT_EQ(BST_CHECKED, observer.checkSeen);
    // The observer is destroyed before the parent, so the window must have its own procedure back
    // by then.
    observer.UnsubclassWindow();
}

TEST(SkinButton, TheGroupWalkEndsWhenItsStartIsHiddenOrAlone)
{
    logtest::CapturedLog log;
    RecordingParent parent;
    // The WS_GROUP styles make three groups: a, b and c; then d alone; then e. All the plain
    // buttons get checked, so each one that the walk reaches shows it by losing its check.
    HWND first = parent.Child(L"BUTTON", L"a", BS_RADIOBUTTON | WS_GROUP, 100);
    CSkinButton hidden;
    ASSERT_TRUE(hidden.SubclassWindow(parent.Child(L"BUTTON", L"b", BS_AUTORADIOBUTTON, 101)));
    HWND third = parent.Child(L"BUTTON", L"c", BS_RADIOBUTTON, 102);
    CSkinButton alone;
    ASSERT_TRUE(alone.SubclassWindow(parent.Child(L"BUTTON", L"d", BS_AUTORADIOBUTTON | WS_GROUP, 103)));
    HWND next = parent.Child(L"BUTTON", L"e", BS_RADIOBUTTON | WS_GROUP, 104);
    ::SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(third, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(next, BM_SETCHECK, BST_CHECKED, 0);

    // The walk never comes back to a hidden button: it must stop where it began going round.
    hidden.ShowWindow(SW_HIDE);
    EXPECT_EQ(1, hidden.SendMessage(BM_SETCHECK, BST_CHECKED, 0));
    // Both neighbours are cleared, the one before the hidden button and the one after it, so the
    // walk has gone all the way round before it stopped.
    EXPECT_EQ(BST_UNCHECKED, Check(first));
    EXPECT_EQ(BST_UNCHECKED, Check(third));
    // Now visible but disabled, the other state in which a walk over usable controls would not
    // come back to its start.
    hidden.EnableWindow(FALSE);
    hidden.ShowWindow(SW_SHOW);
    EXPECT_EQ(1, hidden.SendMessage(BM_SETCHECK, BST_CHECKED, 0));

    alone.SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, Check(next)) << "a button alone in its group touches no other";
    // The captured log must stay empty over all three walks, so none of them may end by way of a
    // reported assertion.
    EXPECT_TRUE(log.Texts().empty());
}

TEST(SkinButton, WithoutAParentSettingTheCheckIsReported)
{
    logtest::CapturedLog log;
    // A popup created with a null owner has no parent window to look for siblings in.
    HWND hWnd = ::CreateWindowExW(0, L"BUTTON", L"x", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    CSkinButton button;
    ASSERT_TRUE(button.SubclassWindow(hWnd));
    // The missing parent is reported, but the message still answers 1 and the check state still
    // changes.
    EXPECT_EQ(1, button.SendMessage(BM_SETCHECK, BST_CHECKED, 0));
    EXPECT_EQ(BST_CHECKED, Check(hWnd));
    // The whole log is compared, so a second entry would fail the test as well.
    EXPECT_EQ((std::vector<std::string>{"*ASSERT*: hwndParent"}), log.Texts());
    button.DestroyWindow();
}

TEST(SkinButton, PaintsOnlyItsCaptionCentred)
{
    RecordingParent parent;
    CSkinButton button;
    ASSERT_TRUE(button.SubclassWindow(parent.Child(L"BUTTON", L"", BS_PUSHBUTTON, 100, {0, 0, 120, 40})));
    // Solid squares have fully covered pixels inside, so the exact text colour is found even if
    // the edges of the glyphs are smoothed.
    button.SetText(L"<font color='255'>\u25a0\u25a0</font>");
    atltest::PixelCanvas canvas(120, 40, kWhite);
    EXPECT_EQ(1, button.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc())));
    EXPECT_EQ(120 * 40, canvas.Count(kWhite)) << "erasing paints nothing";

    // The DC travels in wParam, which makes the button draw into the canvas instead of the screen.
    button.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()));
    const RECT red = BoundsOf(canvas, 120, 40, kRed);
    ASSERT_FALSE(::IsRectEmpty(&red)) << "no caption";
    EXPECT_NEAR(60, (red.left + red.right) / 2, 2) << "centred across";
    EXPECT_NEAR(20, (red.top + red.bottom) / 2, 3) << "centred down";
    int other = 0;
    // Only columns more than 2 pixels left or right of the red area count, which leaves room for
    // blended edge pixels. A frame or a button face would show up in those columns.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            other += (x < red.left - 2 || x > red.right + 2) && canvas.At(x, y) != kWhite ? 1 : 0;
    EXPECT_EQ(0, other) << "no face, frame or focus rectangle";
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// CSkinStatic

TEST(SkinStatic, WithoutBackgroundTheParentShowsAroundItsText)
{
    RecordingParent parent;
    CSkinStatic text;
    ASSERT_TRUE(text.SubclassWindow(parent.Child(L"STATIC", L"<font color='255'>\u25a0</font>", 0, 100,
                                                 {0, 0, 100, 30})));
    text.SetBkColor(VSP_NOCOLOR);
    // The colour (1, 2, 3) appears nowhere in the control's settings, so a pixel that still has it
    // was not painted over.
    atltest::PixelCanvas canvas(100, 30, RGB(1, 2, 3));
    text.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    const RECT red = BoundsOf(canvas, 100, 30, kRed);
    EXPECT_FALSE(::IsRectEmpty(&red));
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(99, 0)) << "background painted";
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(99, 29));

    // With a background colour it fills; a new window text replaces the mark-up.
    text.SetBkColor(RGB(0, 0, 255));
    ::SetWindowTextW(text, L"plain");
    // The new text holds no mark-up, so it must come out as one span that reads exactly "plain".
    EXPECT_EQ(1u, text.m_text.GetPage().GetSpanCount());
    EXPECT_EQ(CStringW(L"plain"), text.m_text.GetPage().GetSpan(0).strText);
    // Paints over the same canvas on purpose: the red squares of the first painting are still on
    // it and must disappear under the fill.
    text.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(99, 29));
    const RECT oldText = BoundsOf(canvas, 100, 30, kRed);
    EXPECT_TRUE(::IsRectEmpty(&oldText)) << "the old text was painted";
}

// A dialog that fits its controls into its picture after subclassing them moves and sizes them:
// the text wraps at the width the static has when it paints, not the one it had when subclassed.
TEST(SkinStatic, TheTextWrapsAtTheSizeTheStaticHasNow)
{
    RecordingParent parent;
    CSkinStatic text;
    ASSERT_TRUE(text.SubclassWindow(parent.Child(L"STATIC", L"aaaa bbbb cccc dddd eeee ffff gggg hhhh", 0, 100,
                                                 {0, 0, 400, 60})));
    // One control goes through narrow, then wide and low, then narrower and taller. A layout kept
    // from the previous size would fail the page size checks below.
    const struct {
        int cx;
        int cy;
    } sizes[] = {{120, 60}, {400, 20}, {60, 90}};
    for (const auto& size : sizes) {
        text.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        // Large enough for the greatest width and the greatest height in the table, so one canvas
        // size serves each pass.
        atltest::PixelCanvas canvas(400, 90, kWhite);
        text.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
        const SIZE page = text.m_text.GetPage().GetPageSize();
        EXPECT_EQ(size.cx, page.cx) << size.cx << "x" << size.cy;
        EXPECT_EQ(size.cy, page.cy) << size.cx << "x" << size.cy;
        for (const VLine& line : text.m_text.GetPage().GetLines()) {
            for (const VLineItem& item : line.items)
                EXPECT_LE(item.rc.right, size.cx) << size.cx << "x" << size.cy << ": a word reaches past the edge";
        }
    }
}

TEST(SkinStatic, ALinkClickReachesTheParentWithItsName)
{
    RecordingParent parent;
    CSkinStatic text;
    ASSERT_TRUE(text.SubclassWindow(parent.Child(L"STATIC", L"go <a name='help'>Help</a>", 0, 100, {0, 0, 200, 30})));
    // A plain static without SS_NOTIFY answers HTTRANSPARENT, and then no click would ever reach
    // the link.
    EXPECT_EQ(HTCLIENT, text.SendMessage(WM_NCHITTEST, 0, 0)) << "a static with a link takes the mouse";
    atltest::PixelCanvas canvas(200, 30, kWhite);
    text.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);  // lays the text out

    // Item 0 is the text "go " and item 1 is the link. The rectangles exist only after the
    // painting above, so the order of these steps matters.
    const VLineItem& link = text.m_text.GetPage().GetLines()[0].items[1];
    const int x = (link.rc.left + link.rc.right) / 2, y = (link.rc.top + link.rc.bottom) / 2;
    // Set as the current cursor first, so that the test can tell afterwards whether leaving the
    // link restores it.
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    ::SendMessageW(text, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    // The system's cursors are shared, so loading one again gives the same handle and the two can
    // be compared.
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor());
    EXPECT_TRUE(text.m_text.GetPage().GetSpan(1).nStyle & STYLE_UNDERLINE) << "hovered link underlined";
    ::SendMessageW(text, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_FALSE(text.m_text.GetPage().GetSpan(1).nStyle & STYLE_UNDERLINE);
    EXPECT_EQ(arrow, ::GetCursor()) << "the cursor before the link is back";

    Click(text, x, y);
    ASSERT_EQ(1, parent.CountOf(VFM_LINKCLICKED));
    // The parent gets the name attribute of the link, not the text "Help" that is shown.
    EXPECT_EQ(L"help", parent.heard[0].name);
    Click(text, 1, 1);
    EXPECT_EQ(1, parent.CountOf(VFM_LINKCLICKED)) << "no link there";

    // Without a window to tell, nothing is sent; a text without links lets the mouse through.
    text.m_text.SetNotifyWindow(nullptr);
    Click(text, x, y);
    EXPECT_EQ(1, parent.CountOf(VFM_LINKCLICKED));
    ::SetWindowTextW(text, L"no links");
    EXPECT_NE(HTCLIENT, text.SendMessage(WM_NCHITTEST, 0, 0));
}

TEST(SkinStatic, AStaticWithABitmapShowsIt)
{
    RecordingParent parent;
    HWND hWnd = parent.Child(L"STATIC", L"", SS_BITMAP, 100, {0, 0, 20, 20});
    atltest::PixelCanvas source(8, 8, kRed);
    // Made from the canvas's DC, since a bitmap compatible with a fresh memory DC would be
    // monochrome and lose the red.
    HBITMAP bitmap = ::CreateCompatibleBitmap(source.Dc(), 8, 8);
    {
        HDC dc = ::CreateCompatibleDC(source.Dc());
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        ::BitBlt(dc, 0, 0, 8, 8, source.Dc(), 0, 0, SRCCOPY);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    ::SendMessageW(hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // The image is already set when the control is subclassed, so subclassing itself has to pick
    // it up.
    CSkinStatic picture;
    ASSERT_TRUE(picture.SubclassWindow(hWnd));
    EXPECT_FALSE(picture.m_ImageList.IsNull());
    atltest::PixelCanvas canvas(20, 20, kWhite);
    picture.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    // The 8 by 8 picture is drawn at the top left in its own size: (1, 1) lies inside it, while
    // (10, 10) lies beyond and stays white.
    EXPECT_EQ(kRed, canvas.At(1, 1));
    EXPECT_EQ(kWhite, canvas.At(10, 10));
    picture.DestroyWindow();
    ::DeleteObject(bitmap);
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// CSkinHyperLink and CSkinProgress

TEST(SkinHyperLink, ClicksReachTheParentAndTheParentRepaintsUnderIt)
{
    // A command link; one that also notifies (a parent may listen for either).
    const struct {
        DWORD style;
        std::vector<UINT> messages;
    } cases[] = {{0x07, {WM_COMMAND}}, {0x0F, {WM_COMMAND, WM_NOTIFY}}, {0x4F, {WM_COMMAND, WM_NOTIFY}}};
    for (const auto& c : cases) {
        RecordingParent parent;
        CSkinHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(parent.Child(L"STATIC", L"link", 0, 100, {20, 30, 120, 50})));
        link.SetHyperLinkExtendedStyle(c.style);
        ::UpdateWindow(parent);
        ::ValidateRect(parent, nullptr);

        // The update region of the parent was emptied just before, so whatever is found in it
        // below comes from this click.
        Click(link, 2, 2);
        // Stops here when the counts differ, because the loop uses one index for both lists.
        ASSERT_EQ(c.messages.size(), parent.heard.size()) << "style " << c.style;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(c.messages[i], parent.heard[i].message);
            EXPECT_EQ(link.m_hWnd, parent.heard[i].hWndFrom);
            if (c.messages[i] == WM_NOTIFY) {
                EXPECT_EQ(static_cast<UINT>(NM_CLICK), parent.heard[i].code);
                EXPECT_EQ(100u, parent.heard[i].wParam);
            } else {
                EXPECT_EQ(MAKEWPARAM(100, BN_CLICKED), parent.heard[i].wParam);
            }
        }
        RECT update = {};
        // The area to repaint must be exactly the link's rectangle in the parent's client
        // coordinates, {20, 30, 120, 50}.
        ASSERT_TRUE(::GetUpdateRect(parent, &update, FALSE));
        EXPECT_EQ(20, update.left);
        EXPECT_EQ(30, update.top);
        EXPECT_EQ(120, update.right);
        EXPECT_EQ(50, update.bottom);
        link.DestroyWindow();
    }
}

TEST(SkinProgress, DrawsTheBarInItsColoursByPosition)
{
    RecordingParent parent;
    CSkinProgress progress;
    // A border of one pixel on each side of the 102 leaves 100 columns inside, numbered 1 to 100.
    // Position 0.5 therefore fills columns 1 to 50, and 1.0 fills up to column 100.
    ASSERT_TRUE(progress.SubclassWindow(parent.Child(L"STATIC", L"", 0, 100, {0, 0, 102, 12})));
    const COLORREF border = RGB(10, 20, 30), trough = RGB(40, 50, 60), bar = RGB(70, 80, 90);
    progress.SetColors(border, trough, bar);

    const struct {
        double pos;
        int barRight;  // the last pixel column of the bar at mid height, -1 for none
    } cases[] = {{0.0, -1}, {0.5, 50}, {1.0, 100}};
    for (const auto& c : cases) {
        progress.SetPos(c.pos, TRUE);
        atltest::PixelCanvas canvas(102, 12, kWhite);
        progress.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()));
        EXPECT_EQ(border, canvas.At(0, 6)) << c.pos;
        EXPECT_EQ(border, canvas.At(101, 6)) << c.pos;
        if (c.barRight < 0) {
            EXPECT_EQ(0, canvas.Count(bar)) << "a bar at position 0";
            EXPECT_EQ(trough, canvas.At(50, 6));
        } else {
            EXPECT_EQ(bar, canvas.At(1, 6)) << c.pos;
            EXPECT_EQ(bar, canvas.At(c.barRight, 6)) << c.pos;
            // A full bar leaves no trough to look at, and column 102 would lie outside the canvas.
            // For the half bar, the + 2 allows the edge to be one column off.
            if (c.barRight < 100) {
                EXPECT_EQ(trough, canvas.At(c.barRight + 2, 6)) << c.pos;
            }
        }
    }

    // Only a change repaints, unless forced.
    ::UpdateWindow(parent);
    ::ValidateRect(progress, nullptr);
    // The last pass of the loop already left the position at 1.0, so this sets nothing new.
    progress.SetPos(1.0);
    EXPECT_FALSE(::GetUpdateRect(progress, nullptr, FALSE));
    progress.SetPos(0.25);
    EXPECT_TRUE(::GetUpdateRect(progress, nullptr, FALSE));
    ::ValidateRect(progress, nullptr);
    progress.SetPos(0.25, TRUE);
    EXPECT_TRUE(::GetUpdateRect(progress, nullptr, FALSE));
}

TEST(SkinProgress, APositionBeforeTheWindowExistsTouchesNoOtherWindow)
{
    RecordingParent other;
    ::UpdateWindow(other);
    ::ValidateRect(other, nullptr);
    // Never attached to a window, so its handle is null while SetPos runs. The position must be
    // kept all the same.
    CSkinProgress progress;
    progress.SetPos(0.75);
    EXPECT_EQ(0.75, progress.GetPos());
    EXPECT_FALSE(::GetUpdateRect(other, nullptr, FALSE)) << "a null window invalidates every top-level window";
}

}  // namespace

// The hyperlink control: command-button clicks, the colours before and after a visit (read from
// WM_PRINTCLIENT pictures in memory bitmaps), the tagged label, its tooltip, and a dialog's static
// taken over as a link.
#include "atltest.h"

#include <atlctrlx.h>

#include <gtest/gtest.h>

#include <vector>

using namespace WTL;
using atltest::PixelCanvas;

namespace {

// Four clearly different colours, so that a pixel's exact value tells what painted it.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlue = RGB(0, 0, 255);      // the parent's text colour
const COLORREF kLink = RGB(255, 0, 0);
const COLORREF kVisited = RGB(0, 128, 0);
constexpr int kLinkId = 10007;
constexpr int kWidth = 200;
constexpr int kHeight = 24;

struct Command {
    WORD id;
    WORD code;
    HWND from;
};

// The link's parent: paints its links on white in blue text and records the commands it gets.
class Host : public ATL::CWindowImpl<Host, ATL::CWindow, ATL::CWinTraits<WS_POPUP | WS_CLIPCHILDREN>> {
public:
    BEGIN_MSG_MAP(Host)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        ::SetTextColor(reinterpret_cast<HDC>(wParam), kBlue);
        // A stock brush, so nobody has to delete it. The control fills its background with it,
        // which gives the white the tests look for.
        return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    }
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        // The low word of wParam is the control's id and the high word the notification code. A
        // click on the link gives 10007 and BN_CLICKED, which is 0, so wParam is just 10007.
        m_commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return 0;
    }

    std::vector<Command> m_commands;
};

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_host.Create(NULL, RECT{0, 0, 300, 100}), nullptr);
        m_host.ShowWindow(SW_SHOWNOACTIVATE);
        // Plain glyph pixels, so that the text's colours can be counted exactly.
        m_font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                          L"MS UI Gothic");
    }
    void TearDown() override { m_host.DestroyWindow(); }

    void CreateLink(CHyperLink& link, DWORD dwStyle, LPCWSTR label, LPCWSTR target)
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(link.Create(m_host, RECT{0, 0, kWidth, kHeight}, NULL, WS_CHILD | WS_VISIBLE, 0, kLinkId), nullptr);
        link.SetHyperLinkExtendedStyle(dwStyle);
        link.SetHyperLink(target);
        link.SetLabel(label);
        link.m_clrLink = kLink;
        link.m_clrVisited = kVisited;
        link.SetFont(m_font);
    }

    // WM_PRINTCLIENT makes the control paint into the given DC, so the result does not depend on
    // what covers the window on screen.
    static void Picture(HWND hWnd, PixelCanvas& canvas)
    {
        ::SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    }
    // Sent and not posted: both messages are handled, and a resulting command is recorded in the
    // host, before this returns.
    static void Click(HWND hWnd, int x, int y)
    {
        ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    static int TextWidth(HFONT hFont, LPCWSTR text)
    {
        CClientDC dc(NULL);
        HFONT hOld = dc.SelectFont(hFont);
        SIZE size = {};
        dc.GetTextExtent(text, -1, &size);
        dc.SelectFont(hOld);
        return size.cx;
    }

    Host m_host;
    CFont m_font;
};

TEST_F(HyperLinkTest, CommandButtonClickGoesToTheParentAndTurnsTheLinkVisited)
{
    // The click must reach the parent whichever of these styles is combined with
    // HLINK_COMMANDBUTTON, even though a target is set as well.
    const DWORD styles[] = {HLINK_COMMANDBUTTON, HLINK_NOTUNDERLINED | HLINK_COMMANDBUTTON,
                            HLINK_UNDERLINEHOVER | HLINK_COMMANDBUTTON | HLINK_NOTOOLTIP};
    for (DWORD style : styles) {
        SCOPED_TRACE(style);
        CHyperLink link;
        CreateLink(link, style, L"詳細", L"https://example.invalid/details");

        // Filled with a colour that nothing here paints, so a white corner pixel proves that the
        // control painted its background itself.
        PixelCanvas before(kWidth, kHeight, RGB(1, 2, 3));
        Picture(link, before);
        EXPECT_GT(before.Count(kLink), 0);
        EXPECT_EQ(before.Count(kVisited), 0);
        EXPECT_EQ(before.At(kWidth - 1, kHeight - 1), kWhite) << "the parent's background";

        // Two characters of a 16 pixel font end far short of x = 198.
        Click(link, kWidth - 2, 2);  // beyond the text: not the link
        EXPECT_TRUE(m_host.m_commands.empty());
        Click(link, 2, 2);
        ASSERT_EQ(m_host.m_commands.size(), 1u);
        EXPECT_EQ(m_host.m_commands[0].id, kLinkId);
        EXPECT_EQ(m_host.m_commands[0].code, BN_CLICKED);
        EXPECT_EQ(m_host.m_commands[0].from, link.m_hWnd);
        EXPECT_TRUE(link.m_bVisited);

        ::SetFocus(m_host);  // no focus frame over the text
        PixelCanvas after(kWidth, kHeight, RGB(1, 2, 3));
        Picture(link, after);
        EXPECT_EQ(after.Count(kLink), 0);
        // Holds because the font is not antialiased: the same pixels are set in both pictures and
        // just their colour differs.
        EXPECT_EQ(after.Count(kVisited), before.Count(kLink)) << "the same text in the visited colour";

        // The keyboard clicks too.
        link.SendMessage(WM_CHAR, VK_SPACE);
        EXPECT_EQ(m_host.m_commands.size(), 2u);
        // The next style starts by expecting no commands.
        m_host.m_commands.clear();
        link.DestroyWindow();
    }
}

TEST_F(HyperLinkTest, OnlyTheTaggedPartIsTheLink)
{
    CHyperLink link;
    CreateLink(link, HLINK_USETAGSBOLD | HLINK_COMMANDBUTTON, L"規約<a>利用規約</a>です", NULL);
    PixelCanvas canvas(kWidth, kHeight, kWhite);
    Picture(link, canvas);
    EXPECT_GT(canvas.Count(kBlue), 0) << "the text around the link in the parent's colour";
    EXPECT_GT(canvas.Count(kLink), 0);

    // The plain font measures the text before the link. If that is 32 pixels wide, the clicks land
    // at x = 16, outside the link, and at x = 36, four pixels into it.
    const int left = TextWidth(m_font, L"規約");
    Click(link, left / 2, 4);
    EXPECT_TRUE(m_host.m_commands.empty()) << "the text before the link";
    Click(link, left + 4, 4);
    EXPECT_EQ(m_host.m_commands.size(), 1u);

    // The ideal size holds the bold link between the two plain parts.
    CFont bold;
    LOGFONTW lf = {};
    m_font.GetLogFont(&lf);
    // Just the weight changes, to match the bold font that HLINK_USETAGSBOLD gives the tagged
    // part.
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
    SIZE size = {};
    ASSERT_TRUE(link.GetIdealSize(size));
    EXPECT_EQ(size.cx, left + TextWidth(bold, L"利用規約") + TextWidth(m_font, L"です"));
}

// The text and rectangle of the link's tool, or an empty text when it has none.
struct Tool {
    std::wstring text;
    RECT rect;
};
Tool ToolOf(CHyperLink& link)
{
    Tool tool = {L"", {}};
    if (!link.m_tip.IsWindow() || link.m_tip.GetToolCount() != 1)
        return tool;
    wchar_t text[256] = L"";
    TOOLINFOW ti = {};
    // The V2 size leaves out the last member of the structure, so both older and newer common
    // controls accept it.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.lpszText = text;
    link.m_tip.SendMessage(TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti));
    // The enumeration fills in the tool's window and id, which TTM_GETTEXTW needs to find it. The
    // text pointer is set again because the enumeration writes to the same structure.
    ti.lpszText = text;
    link.m_tip.SendMessage(TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
    tool.text = text;
    tool.rect = ti.rect;
    return tool;
}

TEST_F(HyperLinkTest, TooltipShowsItsTextOrTheTargetOverTheLink)
{
    CHyperLink link;
    CreateLink(link, HLINK_UNDERLINED, L"ページ", L"https://example.invalid/page");
    ASSERT_TRUE(link.m_tip.IsWindow());
    Tool tool = ToolOf(link);
    EXPECT_EQ(tool.text, L"https://example.invalid/page");
    SIZE size = {};
    link.GetIdealSize(size);
    EXPECT_EQ(tool.rect.left, 0);
    EXPECT_EQ(tool.rect.right, size.cx);

    link.SetToolTipText(L"ヒント");
    EXPECT_EQ(ToolOf(link).text, L"ヒント");

    // The second argument is the mask of bits to change, so the underline style stays. Turning the
    // tooltip off destroys its window at once.
    link.SetHyperLinkExtendedStyle(HLINK_NOTOOLTIP, HLINK_NOTOOLTIP);
    EXPECT_FALSE(link.m_tip.IsWindow());

    CHyperLink command;
    CreateLink(command, HLINK_COMMANDBUTTON, L"再試行", NULL);
    EXPECT_EQ(command.m_tip.GetToolCount(), 0) << "nothing to show";
}

TEST_F(HyperLinkTest, TakesOverAStaticWithItsCaption)
{
    HWND hStatic = ::CreateWindowExW(0, L"STATIC", L"ログイン", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, m_host,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLinkId)), NULL, NULL);
    ASSERT_NE(hStatic, nullptr);
    ::SendMessageW(hStatic, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), FALSE);
    CHyperLink link;
    // Set while the object has no window yet, so the styles are in place when SubclassWindow takes
    // the static over.
    link.SetHyperLinkExtendedStyle(HLINK_UNDERLINEHOVER | HLINK_COMMANDBUTTON | HLINK_NOTOOLTIP);
    ASSERT_TRUE(link.SubclassWindow(hStatic));
    ATL::CString label;
    link.GetLabel(label);
    EXPECT_EQ(label, L"ログイン");
    EXPECT_EQ(link.m_hFontNormal, static_cast<HFONT>(m_font)) << "the font it had";
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY) << "a static without it never sees the mouse";

    Click(link, 2, 2);
    // With SS_NOTIFY a static sends STN_CLICKED by itself, which is 0 like BN_CLICKED and could
    // not be told from the link's own command. A count of one shows that the static did not act on
    // the click.
    ASSERT_EQ(m_host.m_commands.size(), 1u) << "one command, not the static's click as well";
    EXPECT_EQ(m_host.m_commands[0].id, kLinkId);
}

} // namespace

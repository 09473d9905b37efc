// The window mix-ins: double-buffered painting, owner drawing through reflection, command states
// pushed to popup menus and child windows, and the theme that follows its window. Pixels are read
// from memory bitmaps, never from the screen.
#include "atltest.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atltheme.h>
#include <atluser.h>

#include <gtest/gtest.h>

#include <vector>

using namespace WTL;
using atltest::PixelCanvas;
using atltest::TopWindow;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
// Right and bottom are exclusive, so (19, 9) is the last pixel inside and x = 20 or y = 10 is
// already outside. The 30 x 20 canvases used below are larger than this on purpose: painting that
// spills over shows up on them.
const RECT kClient = {0, 0, 20, 10};

// The DCs that DoPaint was given: what kind, and the size of the bitmap drawn into.
struct PaintedDc {
    // Kept for comparing with the target's handle, not for drawing: the log outlives the DoPaint
    // call the DC was lent for.
    HDC hDC;
    DWORD type;
    SIZE bitmap;
};
struct PaintLog {
    // One entry for each DoPaint call, in order, so the number of entries is the number of paints.
    std::vector<PaintedDc> dcs;
    int calls() const { return static_cast<int>(dcs.size()); }
};

// Fills the client area red with a blue square at (2, 2)-(6, 6).
void PaintPicture(PaintLog& log, CDCHandle dc)
{
    // Zeroed first, so if no bitmap can be read the logged size is 0 x 0 and the size checks fail
    // instead of comparing garbage. The bitmap selected into a memory DC is its drawing surface,
    // which makes its size the size of the buffer.
    BITMAP bm = {};
    ::GetObjectW(::GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm);
    log.dcs.push_back({dc, ::GetObjectType(dc), {bm.bmWidth, bm.bmHeight}});
    dc.FillSolidRect(&kClient, kRed);
    // The arguments are x, y, width and height, so the square covers pixels 2 to 5 both ways. It
    // has to come after the red fill, which would otherwise cover it.
    dc.FillSolidRect(2, 2, 4, 4, kBlue);
}

// The mix-in has no window procedure of its own: painting messages reach it through the chained
// map, and it calls back DoPaint on the class named as its template argument.
class BufferedChild : public ATL::CWindowImpl<BufferedChild>, public CDoubleBufferImpl<BufferedChild> {
public:
    explicit BufferedChild(PaintLog& log) : m_log(log) {}
    BEGIN_MSG_MAP(BufferedChild)
        CHAIN_MSG_MAP(CDoubleBufferImpl<BufferedChild>)
    END_MSG_MAP()
    void DoPaint(CDCHandle dc) { PaintPicture(m_log, dc); }

private:
    // A reference, so the log has to outlive the window; CheckBufferedPainting declares the log
    // first for that reason.
    PaintLog& m_log;
};

// Declares no message map, since the base class is a complete window and brings its own; DoPaint
// is all it has to add.
class BufferedWindow : public CDoubleBufferWindowImpl<BufferedWindow> {
public:
    explicit BufferedWindow(PaintLog& log) : m_log(log) {}
    void DoPaint(CDCHandle dc) { PaintPicture(m_log, dc); }

private:
    PaintLog& m_log;
};

// Runs the same checks on either window class, which needs a constructor taking a PaintLog and a
// Create taking a parent and a rectangle. A failed ASSERT returns from this helper and not from
// the calling test, so the second class is still checked.
template <class TWindow>
void CheckBufferedPainting(const char* what)
{
    SCOPED_TRACE(what);
    TopWindow parent;
    PaintLog log;
    TWindow window(log);
    ASSERT_NE(window.Create(parent, kClient), nullptr);

    // The picture asked for with a DC: the whole client area, drawn off-screen, copied in one block.
    for (UINT message : {static_cast<UINT>(WM_PRINTCLIENT), static_cast<UINT>(WM_PAINT)}) {
        SCOPED_TRACE(message == WM_PAINT ? "WM_PAINT with a DC" : "WM_PRINTCLIENT");
        // A fresh canvas for each message, so pixels left by WM_PRINTCLIENT cannot make the
        // WM_PAINT round pass.
        PixelCanvas canvas(30, 20, kWhite);
        log.dcs.clear();
        // Both messages carry the target DC in wParam. For WM_PAINT this is a convention between
        // sender and window: a WM_PAINT from the system has no DC there.
        window.SendMessage(message, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
        // An ASSERT, because the lines below index dcs[0].
        ASSERT_EQ(log.calls(), 1);
        EXPECT_NE(log.dcs[0].hDC, canvas.Dc()) << "drawn straight onto the target";
        EXPECT_EQ(log.dcs[0].type, static_cast<DWORD>(OBJ_MEMDC));
        // The buffer has the 20 x 10 size of the client area and not the 30 x 20 of the canvas.
        EXPECT_EQ(log.dcs[0].bitmap.cx, 20);
        EXPECT_EQ(log.dcs[0].bitmap.cy, 10);
        EXPECT_EQ(canvas.At(0, 0), kRed);
        EXPECT_EQ(canvas.At(19, 9), kRed);
        EXPECT_EQ(canvas.At(3, 3), kBlue);
        EXPECT_EQ(canvas.At(20, 5), kWhite) << "outside the client area";
        EXPECT_EQ(canvas.At(5, 10), kWhite);
    }

    // Erasing leaves the background alone: the painting covers it.
    PixelCanvas canvas(30, 20, kWhite);
    // A nonzero answer tells the sender that the background needs no more erasing. The count of
    // 600 white pixels then shows that nothing was filled on the way, which would cause flicker
    // before the buffered copy.
    EXPECT_EQ(window.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc())), 1);
    EXPECT_EQ(canvas.Count(kWhite), 30 * 20);

    // A real WM_PAINT goes through the buffer too.
    log.dcs.clear();
    ::ShowWindow(parent, SW_SHOWNOACTIVATE);
    // UpdateWindow sends WM_PAINT directly to the window procedure when there is something to
    // update, so the log is filled when it returns and no message loop is needed. The parent has
    // to be shown first, because a window under a hidden parent gets no WM_PAINT.
    window.Invalidate(FALSE);
    window.UpdateWindow();
    ASSERT_EQ(log.calls(), 1);
    EXPECT_EQ(log.dcs[0].type, static_cast<DWORD>(OBJ_MEMDC));
}

TEST(DoubleBuffer, PaintsTheClientAreaThroughAMemoryBitmap)
{
    CheckBufferedPainting<BufferedChild>("mix-in on a window");
    CheckBufferedPainting<BufferedWindow>("double-buffered window");
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Owner drawing

struct DrawLog {
    int draws = 0;
    UINT ctlType = 0;
    HWND item = NULL;
};

// A button that draws itself from its reflected WM_DRAWITEM.
class SelfDrawnButton : public ATL::CWindowImpl<SelfDrawnButton, CButton>, public COwnerDraw<SelfDrawnButton> {
public:
    explicit SelfDrawnButton(DrawLog& log) : m_log(log) {}
    // Alternate map 1 of the mix-in takes messages in their reflected form; DrawingHost below
    // chains the default map, which takes them directly. Reflected messages that nobody handles go
    // on to default processing in their original form.
    BEGIN_MSG_MAP(SelfDrawnButton)
        CHAIN_MSG_MAP_ALT(COwnerDraw<SelfDrawnButton>, 1)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    void DrawItem(LPDRAWITEMSTRUCT pDis)
    {
        ++m_log.draws;
        m_log.ctlType = pDis->CtlType;
        m_log.item = pDis->hwndItem;
        CDCHandle(pDis->hDC).FillSolidRect(&pDis->rcItem, kBlue);
    }

private:
    DrawLog& m_log;
};

// Handles nothing itself: it sends a control's notifications back to that control, which is how
// WM_DRAWITEM, addressed to the parent, gets to SelfDrawnButton.
class ReflectingHost : public ATL::CWindowImpl<ReflectingHost, ATL::CWindow, ATL::CWinTraits<WS_POPUP>> {
public:
    BEGIN_MSG_MAP(ReflectingHost)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

// A parent that draws its children's items itself, with the default measuring.
class DrawingHost : public ATL::CWindowImpl<DrawingHost, ATL::CWindow, ATL::CWinTraits<WS_POPUP>>,
                    public COwnerDraw<DrawingHost> {
public:
    explicit DrawingHost(DrawLog& log) : m_log(log) {}
    BEGIN_MSG_MAP(DrawingHost)
        CHAIN_MSG_MAP(COwnerDraw<DrawingHost>)
    END_MSG_MAP()
    void DrawItem(LPDRAWITEMSTRUCT pDis)
    {
        // Records the request without painting, so a call leaves the canvas as it was.
        ++m_log.draws;
        m_log.item = pDis->hwndItem;
    }

private:
    DrawLog& m_log;
};

TEST(OwnerDraw, ReflectedAndDirectRequestsReachDrawItem)
{
    DrawLog buttonLog;
    ReflectingHost host;
    ASSERT_NE(host.Create(NULL, RECT{0, 0, 100, 50}), nullptr);
    SelfDrawnButton button(buttonLog);
    // Created without WS_VISIBLE, so the system asks for no drawing of its own and the count of 1
    // below comes from the message sent by hand. The 7 is the control id, repeated in the
    // DRAWITEMSTRUCT.
    ASSERT_NE(button.Create(host, RECT{0, 0, 30, 10}, L"", WS_CHILD | BS_OWNERDRAW, 0, 7), nullptr);

    PixelCanvas canvas(30, 10, kWhite);
    DRAWITEMSTRUCT dis = {ODT_BUTTON, 7, 0, ODA_DRAWENTIRE, 0, button, canvas.Dc(), {0, 0, 30, 10}, 0};
    // The id in wParam must not be 0, which marks a request from a menu. The host finds the
    // control to reflect to from hwndItem in the structure.
    EXPECT_EQ(host.SendMessage(WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(buttonLog.draws, 1);
    EXPECT_EQ(buttonLog.ctlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(buttonLog.item, button.m_hWnd);
    EXPECT_EQ(canvas.At(15, 5), kBlue);

    DrawLog hostLog;
    DrawingHost drawer(hostLog);
    ASSERT_NE(drawer.Create(NULL, RECT{0, 0, 100, 50}), nullptr);
    // The same structure again, now to a window that is not the button's parent: the direct path
    // takes the item from the structure and does not look for a child.
    EXPECT_EQ(drawer.SendMessage(WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(hostLog.draws, 1);
    EXPECT_EQ(hostLog.item, button.m_hWnd);

    // The height starts at 0, so the value found afterwards was written by the default measuring.
    // For a menu item that is the system's menu height.
    MEASUREITEMSTRUCT mis = {ODT_MENU, 0, 1, 0, 0, 0};
    drawer.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(::GetSystemMetrics(SM_CYMENU)));
    drawer.DestroyWindow();
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Command states

constexpr int kMenuCommand = 100;
constexpr int kOtherMenuCommand = 101;
constexpr int kChildCommand = 300;

class Commands : public ATL::CWindowImpl<Commands, ATL::CWindow, ATL::CWinTraits<WS_POPUP>>,
                 public CUpdateUI<Commands> {
public:
    // The flag decides when a recorded state is applied: UPDUI_MENUPOPUP elements when a popup
    // menu opens, UPDUI_CHILDWINDOW elements when UIUpdateChildWindows is called.
    BEGIN_UPDATE_UI_MAP(Commands)
        UPDATE_ELEMENT(kMenuCommand, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(kOtherMenuCommand, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(kChildCommand, UPDUI_CHILDWINDOW)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(Commands)
        CHAIN_MSG_MAP(CUpdateUI<Commands>)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    END_MSG_MAP()

    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The mix-in's map is chained ahead of this handler, so the count grows only if the mix-in
        // updates the menu and still leaves the message unhandled.
        ++m_menusSeen;
        return 0;
    }
    int m_menusSeen = 0;
};

// Reduces the state to the two bits under test. GetMenuState answers -1 for an id that is not in
// the menu, which reads here as grayed and checked, so a 0 also proves that the item exists.
UINT ItemState(HMENU menu, UINT id) { return ::GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED); }

TEST(UpdateUI, PopupMenuTakesEveryStateWhenItOpens)
{
    Commands window;
    ASSERT_NE(window.Create(NULL, RECT{0, 0, 50, 50}), nullptr);
    EXPECT_TRUE(window.UIEnable(kMenuCommand, FALSE));
    EXPECT_TRUE(window.UISetCheck(kMenuCommand, 1));
    EXPECT_FALSE(window.UIEnable(999, FALSE)) << "not in the map";
    EXPECT_EQ(window.UIGetState(kMenuCommand), static_cast<DWORD>(Commands::UPDUI_DISABLED | Commands::UPDUI_CHECKED));

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, kMenuCommand, L"一");
    // Starts grayed and checked, the opposite of its untouched state in the map, so it ends at 0
    // only if unchanged elements are pushed too.
    menu.AppendMenu(MF_STRING | MF_GRAYED | MF_CHECKED, kOtherMenuCommand, L"二");
    for (int opening = 0; opening < 2; ++opening) {  // every opening, not only after a change
        window.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(static_cast<HMENU>(menu)), 0);
        EXPECT_EQ(ItemState(menu, kMenuCommand), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
        EXPECT_EQ(ItemState(menu, kOtherMenuCommand), 0u) << "its state is enabled and unchecked";
        // Spoils the state behind the mix-in's back, so the second opening has something to put
        // right.
        menu.EnableMenuItem(kMenuCommand, MF_BYCOMMAND | MF_ENABLED);
    }
    EXPECT_EQ(window.m_menusSeen, 2) << "the window still sees the message";

    // Replaces the whole state at once: 0 clears both the disabled and the checked bit set above.
    window.UISetState(kMenuCommand, 0);
    window.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(static_cast<HMENU>(menu)), 0);
    EXPECT_EQ(ItemState(menu, kMenuCommand), 0u);
    window.DestroyWindow();
}

TEST(UpdateUI, ChildWindowsOfEveryContainerTakeTheChangedStates)
{
    Commands window;
    ASSERT_NE(window.Create(NULL, RECT{0, 0, 50, 50}), nullptr);
    TopWindow first, second;
    HWND buttons[2] = {};
    HWND containers[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // For a child window the menu argument is its id. Both buttons share one id in different
        // containers, so one UI element has to reach both. The check box style is needed because a
        // plain push button keeps no check state.
        buttons[i] = ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 20, 20, containers[i],
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildCommand)), NULL, NULL);
        ASSERT_NE(buttons[i], nullptr);
        EXPECT_TRUE(window.UIAddChildWindowContainer(containers[i]));
    }
    EXPECT_FALSE(window.UIAddChildWindowContainer(first)) << "already a container";

    window.UIEnable(kChildCommand, FALSE);
    window.UISetCheck(kChildCommand, true);
    EXPECT_TRUE(::IsWindowEnabled(buttons[0])) << "nothing moves before the update";
    EXPECT_TRUE(window.UIUpdateChildWindows());
    for (HWND button : buttons) {
        EXPECT_FALSE(::IsWindowEnabled(button));
        EXPECT_EQ(::SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);
    }

    // Taken states are not pushed again unless forced.
    ::EnableWindow(buttons[1], TRUE);
    // Button 1 was just enabled directly, which the recorded state knows nothing of. With no
    // change pending, the plain update leaves it enabled; the forced one below pushes the recorded
    // state and disables it again.
    window.UIUpdateChildWindows();
    EXPECT_TRUE(::IsWindowEnabled(buttons[1]));
    window.UIUpdateChildWindows(TRUE);
    EXPECT_FALSE(::IsWindowEnabled(buttons[1]));

    window.UIEnable(kChildCommand, TRUE);
    window.UISetCheck(kChildCommand, 0);
    window.UIUpdateChildWindows();
    for (HWND button : buttons) {
        EXPECT_TRUE(::IsWindowEnabled(button));
        EXPECT_EQ(::SendMessageW(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }
    window.DestroyWindow();
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Theme

class Themed : public ATL::CWindowImpl<Themed, ATL::CWindow, ATL::CWinTraits<WS_POPUP>>, public CThemeImpl<Themed> {
public:
    // Set before Create, so the class list is already there when the new window opens its theme.
    Themed() { SetThemeClassList(L"BUTTON"); }
    BEGIN_MSG_MAP(Themed)
        CHAIN_MSG_MAP(CThemeImpl<Themed>)
    END_MSG_MAP()
};

TEST(Theme, IsOpenExactlyWhileItsWindowLivesAndStylesAreOn)
{
    Themed window;
    ASSERT_NE(window.Create(NULL, RECT{0, 0, 50, 50}), nullptr);
    // Whether a visual style is active depends on the system: the window's theme follows it.
    HTHEME probe = ::OpenThemeData(window, L"BUTTON");
    // With visual styles off, OpenThemeData gives NULL and the window's theme has to be null as
    // well, so the test holds on either kind of system.
    const bool styled = probe != NULL;
    if (probe != NULL)
        ::CloseThemeData(probe);
    EXPECT_EQ(!window.IsThemeNull(), styled);
    // Makes the window drop its theme and open it again; the system setting has not changed, so
    // the outcome must be the same as before.
    window.SendMessage(WM_THEMECHANGED);
    EXPECT_EQ(!window.IsThemeNull(), styled);
    window.DestroyWindow();
    // Holds with styles on or off: a theme that was open has been closed along with the window.
    EXPECT_TRUE(window.IsThemeNull());
}

} // namespace

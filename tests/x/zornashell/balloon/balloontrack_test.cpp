// Placement at the tray icon: the geometry against taskbars on all four edges, and the icon's
// rectangle read from a real toolbar of the test process, reached through an injected taskbar.
#include "balloontest.h"

#include "balloon/balloontrack.h"

#include <commctrl.h>

namespace balloontest {
namespace {

// One placement case. bIcon fills both the icon and the taskbar flag of the layout, so a row has
// either both rectangles or neither; ptExpected is the window's top left corner.
struct GeometryRow {
    const char* szCase;
    RECT taskbar;
    BOOL bIcon;
    RECT icon;
    POINT ptFallback;
    POINT ptExpected;
};

// A 1024 x 768 screen, a 200 x 100 window.
const GeometryRow kGeometry[] = {
    {"bottom", {0, 728, 1024, 768}, TRUE, {900, 735, 916, 751}, {}, {808, 628}},
    {"bottom, icon at the right end", {0, 728, 1024, 768}, TRUE, {1000, 735, 1016, 751}, {}, {824, 628}},
    {"top", {0, 0, 1024, 40}, TRUE, {900, 5, 916, 21}, {}, {808, 40}},
    {"right", {964, 0, 1024, 768}, TRUE, {980, 300, 996, 316}, {}, {764, 258}},
    {"right, icon at the bottom", {964, 0, 1024, 768}, TRUE, {980, 750, 996, 766}, {}, {764, 668}},
    {"left", {0, 0, 60, 768}, TRUE, {20, 300, 36, 316}, {}, {60, 258}},
    {"fallback point", {}, FALSE, {}, {100, 120}, {100, 120}},
    {"fallback point near the corner", {}, FALSE, {}, {950, 700}, {750, 600}},
    {"nothing found", {}, FALSE, {}, {}, {824, 668}},
};

// The window is centred on the icon along the taskbar and touches the taskbar's inner edge. For
// "bottom", the icon's centre is x = 908, so left is 908 - 100 = 808 and top is 728 - 100 = 628.
// At the right end, 1008 - 100 = 908 would pass the screen's edge and is held at 1024 - 200 = 824.
// A fallback point is the top left corner if the window fits there; from (950, 700) it extends
// left and up instead, to (750, 600). With nothing to go by, it takes the bottom right corner.
TEST(BalloonTrackTest, PlacesAgainstTheTaskbarOnEachEdge)
{
    for (const GeometryRow& row : kGeometry) {
        CBalloonTrack::Layout layout = {};
        layout.screen = {1024, 768};
        layout.window = {0, 0, 200, 100};
        layout.bIconFound = row.bIcon;
        layout.icon = row.icon;
        layout.bTaskbarFound = row.bIcon;
        layout.taskbar = row.taskbar;
        layout.ptFallback = row.ptFallback;
        const POINT pt = CBalloonTrack::CalcPosition(layout);
        EXPECT_EQ(row.ptExpected.x, pt.x) << row.szCase;
        EXPECT_EQ(row.ptExpected.y, pt.y) << row.szCase;
    }
}

// Explorer's record of an icon, as the toolbar's button data points to it.
struct TrayData {
    HWND hWnd;
    UINT nId;
};

// FindTestTaskbar takes no arguments, so the fixture passes its window through this global.
HWND g_hTaskbar = nullptr;

HWND FindTestTaskbar()
{
    return g_hTaskbar;
}

// A taskbar of this process: "TrayNotifyWnd" > "SysPager" > a real toolbar whose buttons point to
// TrayData records.
class TrayTest : public BalloonTest {
protected:
    TrayTest()
    {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        // From the second test on, registration fails because the classes already exist in the
        // process; the result is ignored and the first registration serves.
        for (const wchar_t* szClass : {L"TrayNotifyWnd", L"SysPager"}) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = szClass;
            RegisterClassW(&wc);
        }
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        // The outer window stands for the taskbar, 40 pixels high along the bottom of the screen;
        // its child of the same class is the notification area. The toolbar starts at cx - 300 +
        // 50, which is x = 774 on a screen 1024 wide.
        m_hTaskbar = CreateWindowExW(WS_EX_TOOLWINDOW, L"TrayNotifyWnd", L"", WS_POPUP | WS_VISIBLE, 0, cy - 40, cx, 40,
                                     nullptr, nullptr, nullptr, nullptr);
        HWND hNotify = CreateWindowExW(0, L"TrayNotifyWnd", L"", WS_CHILD | WS_VISIBLE, cx - 300, 0, 300, 40,
                                       m_hTaskbar, nullptr, nullptr, nullptr);
        HWND hPager = CreateWindowExW(0, L"SysPager", L"", WS_CHILD | WS_VISIBLE, 50, 0, 250, 40, hNotify, nullptr,
                                      nullptr, nullptr);
        // CCS_NORESIZE keeps the toolbar at the size given here, on which the expected positions
        // depend.
        m_hToolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER,
                                     0, 0, 250, 40, hPager, nullptr, nullptr, nullptr);
        // The toolbar must know the size of TBBUTTON before any button is added.
        SendMessageW(m_hToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // Both records carry the same icon number and the other window's comes first, so a search
        // by number alone would stop at the wrong button.
        m_data[0] = {m_other.m_hWnd, CBalloonManager::kTrayIconId};
        m_data[1] = {m_owner.m_hWnd, CBalloonManager::kTrayIconId};
        TBBUTTON buttons[2] = {};
        for (int i = 0; i < 2; ++i) {
            buttons[i].iBitmap = I_IMAGENONE;
            buttons[i].idCommand = 100 + i;
            buttons[i].fsState = TBSTATE_ENABLED;
            buttons[i].fsStyle = BTNS_BUTTON;
            // The toolbar keeps only this pointer, so the records are members of the fixture and
            // outlive the toolbar, which the destructor's body destroys.
            buttons[i].dwData = reinterpret_cast<DWORD_PTR>(&m_data[i]);
        }
        SendMessageW(m_hToolbar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
        g_hTaskbar = m_hTaskbar;
        CBalloonTrack::SetTaskbarFinder(&FindTestTaskbar);
    }
    ~TrayTest() override
    {
        // The finder is reset before the windows go, so that later tests don't get a dead handle.
        // Destroying the taskbar takes its child windows with it.
        CBalloonTrack::SetTaskbarFinder(nullptr);
        g_hTaskbar = nullptr;
        DestroyWindow(m_hTaskbar);
    }

    CNotifyWindow m_owner;
    CNotifyWindow m_other;
    TrayData m_data[2] = {};
    HWND m_hTaskbar = nullptr;
    HWND m_hToolbar = nullptr;
};

TEST_F(TrayTest, TheIconIsTheButtonWhoseDataNamesTheOwner)
{
    RECT rcExpected = {};
    // Index 1 is the owner's button. The rectangle comes in the toolbar's client coordinates and
    // is mapped to the screen as two points, since GetTrayIconRect answers in screen coordinates.
    SendMessageW(m_hToolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rcExpected));
    MapWindowPoints(m_hToolbar, nullptr, reinterpret_cast<POINT*>(&rcExpected), 2);

    CBalloonTrack track;
    RECT rc = {};
    ASSERT_TRUE(track.GetTrayIconRect(m_owner.m_hWnd, CBalloonManager::kTrayIconId, &rc));
    EXPECT_TRUE(EqualRect(&rcExpected, &rc));
    // No record names this window, so the lookup must fail although the icon number matches.
    EXPECT_FALSE(track.GetTrayIconRect(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4321)),
                                       CBalloonManager::kTrayIconId, &rc));
}

TEST_F(TrayTest, AHiddenIconFallsBackToTheStripLeftOfTheNotificationArea)
{
    // TB_HIDEBUTTON takes a command number, not an index: 101 is the owner's button. Its record
    // stays in the toolbar, yet the icon must count as not found.
    SendMessageW(m_hToolbar, TB_HIDEBUTTON, 101, TRUE);
    CBalloonTrack track;
    RECT rc = {};
    EXPECT_FALSE(track.GetTrayIconRect(m_owner.m_hWnd, CBalloonManager::kTrayIconId, &rc));

    // Without a fallback point: 20 pixels left of the toolbar stand for the icon, above the
    // bottom taskbar.
    CNotifyWindow window;
    track.Init(m_owner.m_hWnd, CBalloonManager::kTrayIconId, 0, 0);
    track.Place(window.m_hWnd, 200, 100);
    RECT rcToolbar = {}, rcTaskbar = {}, rcWindow = {};
    GetWindowRect(m_hToolbar, &rcToolbar);
    GetWindowRect(m_hTaskbar, &rcTaskbar);
    GetWindowRect(window.m_hWnd, &rcWindow);
    EXPECT_EQ(rcTaskbar.top, rcWindow.bottom);
    // The strip's centre is 10 pixels left of the toolbar, and half the window's width of 200 lies
    // to the right of it. With the toolbar at x = 774, the right edge is 774 - 10 + 100 = 864.
    EXPECT_EQ(std::min<LONG>(rcToolbar.left - 10 + 100, GetSystemMetrics(SM_CXSCREEN)), rcWindow.right);
    EXPECT_EQ(200, rcWindow.right - rcWindow.left);

    // With a fallback point, the point; size 0 by 0 keeps the size.
    track.Init(m_owner.m_hWnd, CBalloonManager::kTrayIconId, 30, 40);
    track.Place(window.m_hWnd, 0, 0);
    GetWindowRect(window.m_hWnd, &rcWindow);
    EXPECT_EQ(30, rcWindow.left);
    EXPECT_EQ(40, rcWindow.top);
    // The height of 100 is left from the first Place call.
    EXPECT_EQ(100, rcWindow.bottom - rcWindow.top);
}

}  // namespace
}  // namespace balloontest

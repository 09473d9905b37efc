// The skinned dialog frame and the drop shadow on real windows: insets of the client area, hit
// codes, caption buttons driven by non-client messages, and the shadow window that follows its
// parent (its place, size, alpha and visibility).
#include "skingui/gdiplusstartup.h"
#include "skingui/wndshadow.h"
#include "skingui/zmdialogimpl.h"
#include "support/uitest.h"

#include <atlbase.h>
#include <atlwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kDialogWithMinimize = 100;
constexpr UINT kDialogWithoutMinimize = 101;
constexpr UINT kBannerId = 732;
// Has to match the width of the picture stored under kBannerId, because the banner test compares
// the left inset with it.
constexpr int kBannerWidth = 209;

// At namespace scope, so GDI+ is started before the first test runs and stays up until the process
// ends.
CGdiPlusStartup g_gdiplus;

class ShadowProcessEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(CWndShadow::Initialize(::GetModuleHandleW(nullptr))); }
};
// The test framework owns the environment and deletes it. The variable exists only so that the
// registration runs during static initialisation, before main.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ShadowProcessEnvironment);

// A framed dialog that records the system commands the frame posts instead of carrying them out.
class CFramedDlg : public CDialogImpl<CFramedDlg>, public CZMDialogImpl<CFramedDlg> {
public:
    explicit CFramedDlg(UINT nIdd, bool bBanner = false) : m_nIdd(nIdd), m_bBanner(bBanner) {}
    // The window goes while this class is still whole, so the messages sent during its destruction
    // still find the message map and its members.
    ~CFramedDlg() override
    {
        if (IsWindow())
            DestroyWindow();
    }

    // The template id is chosen per test: DoModal and Create read T::IDD, so it is a static
    // set before creation.
    static inline UINT IDD = kDialogWithMinimize;

    HWND CreateFramed()
    {
        // Set immediately before Create because all dialogs share this one static. Two dialogs
        // with different templates can then live side by side, as in the hit code test.
        IDD = m_nIdd;
        HWND hWnd = Create(nullptr);
        if (hWnd != nullptr)
            ::ShowWindow(hWnd, SW_SHOWNA);
        // Lets posted messages and pending paints run, so that a test starts with a settled
        // window.
        uitest::PumpMessages();
        return hWnd;
    }

    std::vector<WPARAM> m_vecSysCommands;

    // WM_SYSCOMMAND is taken here, ahead of the chained frame, and never reaches the default
    // handling. A test can thus press the close button without losing its dialog.
    BEGIN_MSG_MAP(CFramedDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        CHAIN_MSG_MAP(CZMDialogImpl<CFramedDlg>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // The banner is set before the frame's own handler sees WM_INITDIALOG. Leaving bHandled
        // FALSE is what passes the message on to that handler.
        if (m_bBanner) {
            SetFrameImage(kBannerId, RT_RCDATA);
            SetWindowPos(nullptr, 0, 0, kBannerWidth + 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // Windows uses the low four bits of the command internally, so they are masked off before
        // the comparison with SC_CLOSE and the like.
        m_vecSysCommands.push_back(wParam & 0xFFF0);
        return 0;
    }

    UINT m_nIdd;
    bool m_bBanner;
};

RECT WindowRect(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

// The client area's distance from each edge of the window.
RECT ClientInsets(HWND hWnd)
{
    // Both rectangles have to be in screen coordinates before they are subtracted, so the client
    // area is mapped from the window to the screen first.
    const RECT rcWindow = WindowRect(hWnd);
    RECT rcClient = {};
    ::GetClientRect(hWnd, &rcClient);
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<LPPOINT>(&rcClient), 2);
    return {rcClient.left - rcWindow.left, rcClient.top - rcWindow.top, rcWindow.right - rcClient.right,
            rcWindow.bottom - rcClient.bottom};
}

// The point counts from the window's top left corner, and -1 lies just outside. WM_NCHITTEST
// itself wants screen coordinates.
LRESULT HitAt(HWND hWnd, int x, int y)
{
    const RECT rc = WindowRect(hWnd);
    return ::SendMessageW(hWnd, WM_NCHITTEST, 0, uitest::PointParam(rc.left + x, rc.top + y));
}

TEST(ZMDialogFrame, ClientAreaIsTheWindowLessTheCaptionAndMargins)
{
    CFramedDlg dlg(kDialogWithMinimize);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    const RECT insets = ClientInsets(dlg);
    EXPECT_EQ(insets.left, 10);
    EXPECT_EQ(insets.top, 32);
    EXPECT_EQ(insets.right, 10);
    EXPECT_EQ(insets.bottom, 10);
    EXPECT_EQ(dlg.GetStyle() & WS_SYSMENU, 0u);
    // GetWindowRgn copies into a region that must already exist, and it answers ERROR when the
    // window has none set.
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(dlg, hRgn), ERROR);
    ::DeleteObject(hRgn);
}

TEST(ZMDialogFrame, BannerIsTheLeftInset)
{
    CFramedDlg dlg(kDialogWithMinimize, true);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    const RECT insets = ClientInsets(dlg);
    EXPECT_EQ(insets.left, kBannerWidth);
    EXPECT_EQ(insets.top, 32);
    EXPECT_EQ(insets.right, 10);
}

TEST(ZMDialogFrame, HitCodesAtPoints)
{
    CFramedDlg dlg(kDialogWithMinimize);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    CFramedDlg plain(kDialogWithoutMinimize);
    ASSERT_NE(plain.CreateFramed(), nullptr);
    const RECT rc = WindowRect(dlg);
    // The size of the first dialog also places the points for the plain one, so the two templates
    // must be equally wide.
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;

    // The points put the close button at 16 by 16 pixels, from w - 24 to w - 9 across and from 8
    // down. Its middle is w - 16, and that of the minimise button lies 20 pixels further left.
    struct Row {
        HWND hWnd;
        int x, y;
        LRESULT expected;
    } rows[] = {
        {dlg, w - 16, 16, HTCLOSE},          // middle of the close button
        {dlg, w - 24, 8, HTCLOSE},           // its top-left pixel
        {dlg, w - 8, 16, HTCAPTION},         // just right of it
        {dlg, w - 36, 16, HTMINBUTTON},      // middle of the minimise button
        {dlg, 5, 5, HTCAPTION},              // caption
        {dlg, w / 2, h / 2, HTCAPTION},      // client background drags too
        {dlg, -1, 5, HTERROR},               // outside the window
        {plain, w - 36, 16, HTCAPTION},      // no minimise box: caption
        {plain, w - 16, 16, HTCLOSE},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HitAt(row.hWnd, row.x, row.y), row.expected) << "at " << row.x << "," << row.y;

    // A child control answers for itself.
    const HWND hButton = dlg.GetDlgItem(1);
    RECT rcButton = WindowRect(hButton);
    EXPECT_EQ(::SendMessageW(hButton, WM_NCHITTEST, 0, uitest::PointParam(rcButton.left + 2, rcButton.top + 2)),
              HTCLIENT);
}

TEST(ZMDialogFrame, CaptionButtonsPostTheirCommandOnlyWhenReleasedWherePressed)
{
    // In the "moved off" row the release is on the button again and still sends nothing: leaving
    // it has already cancelled the press.
    struct Row {
        const char* name;
        WPARAM down;
        WPARAM move;  // 0: no move between press and release
        WPARAM up;
        std::vector<WPARAM> expected;
    } rows[] = {
        {"close", HTCLOSE, 0, HTCLOSE, {SC_CLOSE}},
        {"minimise", HTMINBUTTON, 0, HTMINBUTTON, {SC_MINIMIZE}},
        {"close, moved off", HTCLOSE, HTCAPTION, HTCLOSE, {}},
        {"close, released on minimise", HTCLOSE, 0, HTMINBUTTON, {}},
        {"close, moved within", HTCLOSE, HTCLOSE, HTCLOSE, {SC_CLOSE}},
    };
    for (const Row& row : rows) {
        // A new dialog for each row, so no pressed state or recorded command carries over.
        CFramedDlg dlg(kDialogWithMinimize);
        ASSERT_NE(dlg.CreateFramed(), nullptr);
        ::SendMessageW(dlg, WM_NCLBUTTONDOWN, row.down, 0);
        if (row.move != 0)
            ::SendMessageW(dlg, WM_NCMOUSEMOVE, row.move, 0);
        ::SendMessageW(dlg, WM_NCLBUTTONUP, row.up, 0);
        // The frame posts its command instead of sending it, so nothing is recorded until the
        // queue is emptied.
        uitest::PumpMessages();
        EXPECT_EQ(dlg.m_vecSysCommands, row.expected) << row.name;
    }
}

TEST(ZMDialogFrame, HotStateFollowsTheMouseAndLeavesWithIt)
{
    CFramedDlg dlg(kDialogWithMinimize);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    ::SendMessageW(dlg, WM_NCMOUSEMOVE, HTCLOSE, 0);
    EXPECT_TRUE(dlg.m_btnClose.IsHot());
    EXPECT_FALSE(dlg.m_btnMin.IsHot());
    EXPECT_TRUE(dlg.m_bTracking);
    EXPECT_FALSE(dlg.m_btnClose.IsDirty());  // drawn at once

    ::SendMessageW(dlg, WM_NCMOUSEMOVE, HTMINBUTTON, 0);
    EXPECT_FALSE(dlg.m_btnClose.IsHot());
    EXPECT_TRUE(dlg.m_btnMin.IsHot());

    ::SendMessageW(dlg, WM_NCMOUSELEAVE, 0, 0);
    EXPECT_FALSE(dlg.m_btnMin.IsHot());
    EXPECT_FALSE(dlg.m_bTracking);
}

TEST(ZMDialogFrame, MinimisedDialogKeepsTheSystemsCalculation)
{
    CFramedDlg dlg(kDialogWithMinimize);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    // Sets only the style bit and does not minimise the window, which is enough to put the frame's
    // calculation to the test.
    dlg.ModifyStyle(0, WS_MINIMIZE);
    RECT rc = {100, 100, 400, 300};
    const RECT rcBefore = rc;
    // On the way in, rgrc[0] is the proposed window rectangle, and on the way out it is the client
    // area. The skinned frame would turn (100, 100) into (110, 132).
    NCCALCSIZE_PARAMS params = {};
    params.rgrc[0] = rc;
    ::SendMessageW(dlg, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    EXPECT_FALSE(params.rgrc[0].left == rcBefore.left + 10 && params.rgrc[0].top == rcBefore.top + 32);
    dlg.ModifyStyle(WS_MINIMIZE, 0);
}

TEST(ZMDialogFrame, EveryFramedDialogHasAShadowOfSize8)
{
    CFramedDlg dlg(kDialogWithMinimize);
    ASSERT_NE(dlg.CreateFramed(), nullptr);
    const HWND hShadow = dlg.m_Shadow.GetShadowWindow();
    ASSERT_TRUE(::IsWindow(hShadow));
    const RECT rcDlg = WindowRect(dlg);
    const RECT rcShadow = WindowRect(hShadow);
    // The same 8 pixels on all four sides mean that the shadow is not shifted here, unlike a bare
    // CWndShadow, which starts with an offset of 5.
    EXPECT_EQ(rcShadow.left, rcDlg.left - 8);
    EXPECT_EQ(rcShadow.top, rcDlg.top - 8);
    EXPECT_EQ(rcShadow.right, rcDlg.right + 8);
    EXPECT_EQ(rcShadow.bottom, rcDlg.bottom + 8);
    dlg.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hShadow));
}

// ---- The shadow on a plain popup ----

class ShadowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 80, 400, 300, nullptr, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(m_hParent, nullptr);
    }
    // The parent goes first and m_shadow after it, when the fixture is destroyed. The check is for
    // tests that have already destroyed the parent themselves.
    void TearDown() override
    {
        if (::IsWindow(m_hParent))
            ::DestroyWindow(m_hParent);
    }
    HWND Shadow() const { return m_shadow.GetShadowWindow(); }

    HWND m_hParent = nullptr;
    CWndShadow m_shadow;
};

TEST_F(ShadowTest, SecondInitializeChangesNothing)
{
    EXPECT_FALSE(CWndShadow::Initialize(::GetModuleHandleW(nullptr)));
}

TEST_F(ShadowTest, SettingsOutsideTheRangeAreRefused)
{
    EXPECT_FALSE(m_shadow.SetSize(21));
    EXPECT_EQ(m_shadow.GetSize(), 0);
    // The two offsets are refused together: 0 would be allowed, but x still keeps its 5 because y
    // is out of range.
    EXPECT_FALSE(m_shadow.SetPosition(0, -21));
    EXPECT_EQ(m_shadow.GetXOffset(), 5);
    EXPECT_EQ(m_shadow.GetYOffset(), 5);
    // The limit itself is accepted, so the range runs from -20 to 20 inclusive.
    EXPECT_TRUE(m_shadow.SetSize(-20));
    EXPECT_EQ(m_shadow.GetSize(), -20);
    EXPECT_TRUE(m_shadow.SetPosition(20, -20));
}

TEST_F(ShadowTest, RingAroundTheParentIsShadedAndItsOwnAreaIsClear)
{
    ::ShowWindow(m_hParent, SW_SHOWNA);
    m_shadow.Create(m_hParent);
    ASSERT_TRUE(m_shadow.SetPosition(0, 0));
    ASSERT_TRUE(m_shadow.SetSize(8));
    const RECT rc = WindowRect(Shadow());
    EXPECT_EQ(rc.left, 100 - 8);
    EXPECT_EQ(rc.top, 80 - 8);
    // 400 plus 8 on both sides is 416, and 300 plus 16 is 316; the buffer below is made to this
    // size.
    EXPECT_EQ(rc.right - rc.left, 416);
    EXPECT_EQ(rc.bottom - rc.top, 316);
    EXPECT_TRUE(::IsWindowVisible(Shadow()));
    EXPECT_TRUE(::GetWindowLongW(Shadow(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);  // clicks pass through
    EXPECT_EQ(::GetWindow(Shadow(), GW_OWNER), m_hParent);

    // One DWORD per pixel, with the alpha in the top byte.
    std::vector<DWORD> bits(416 * 316, 0);
    m_shadow.MakeShadow(bits.data(), m_hParent, WindowRect(m_hParent));
    // Bottom-up rows: row r of the buffer is y = 315 - r.
    auto alphaAt = [&](int x, int y) { return bits[(315 - y) * 416 + x] >> 24; };
    int nInsideOpaque = 0;
    // In shadow coordinates the parent covers x from 8 to 407 and y from 8 to 307. Every seventh
    // pixel is sampled each way.
    for (int y = 8; y < 308; y += 7)
        for (int x = 8; x < 408; x += 7)
            nInsideOpaque += alphaAt(x, y) != 0 ? 1 : 0;
    EXPECT_EQ(nInsideOpaque, 0);
    EXPECT_GT(alphaAt(4, 158), 0u);    // left ring
    EXPECT_GT(alphaAt(208, 312), 0u);  // bottom ring
    EXPECT_GT(alphaAt(412, 100), 0u);  // right ring
    EXPECT_EQ(alphaAt(0, 0), 0u);                 // outer corner
}

TEST_F(ShadowTest, HiddenWhileTheParentIsMaximisedOrHidden)
{
    ::ShowWindow(m_hParent, SW_SHOWNA);
    m_shadow.Create(m_hParent);
    ASSERT_TRUE(::IsWindowVisible(Shadow()));

    ::ShowWindow(m_hParent, SW_MAXIMIZE);
    EXPECT_FALSE(::IsWindowVisible(Shadow()));
    ::ShowWindow(m_hParent, SW_RESTORE);
    EXPECT_TRUE(::IsWindowVisible(Shadow()));
    EXPECT_TRUE(m_shadow.GetStatus() & CWndShadow::SS_VISIBLE);

    ::ShowWindow(m_hParent, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(Shadow()));
    ::ShowWindow(m_hParent, SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(Shadow()));
}

TEST_F(ShadowTest, FollowsTheParentsMoveAndShrink)
{
    ::ShowWindow(m_hParent, SW_SHOWNA);
    m_shadow.Create(m_hParent);
    m_shadow.SetPosition(2, 3);
    m_shadow.SetSize(4);
    ::SetWindowPos(m_hParent, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc = WindowRect(Shadow());
    // Parent position plus offset minus size: 150 + 2 - 4 is 148 across, and 120 + 3 - 4 is 119
    // down.
    EXPECT_EQ(rc.left, 150 + 2 - 4);
    EXPECT_EQ(rc.top, 120 + 3 - 4);
    // Growing is redrawn at the next paint, shrinking at once.
    ::SetWindowPos(m_hParent, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Delivers the paint message that the larger shadow waits for. After the shrinking below there
    // is no such call, so the new size must already be in place.
    uitest::PumpMessages();
    rc = WindowRect(Shadow());
    EXPECT_EQ(rc.right - rc.left, 508);
    EXPECT_EQ(rc.bottom - rc.top, 408);
    ::SetWindowPos(m_hParent, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = WindowRect(Shadow());
    EXPECT_EQ(rc.right - rc.left, 208);
    EXPECT_EQ(rc.bottom - rc.top, 108);
}

TEST_F(ShadowTest, CompositionStateDecidesVisibility)
{
    typedef HRESULT(WINAPI * PFN)(BOOL*);
    const HMODULE hDwm = ::LoadLibraryW(L"dwmapi.dll");
    const auto pfn = hDwm != nullptr ? reinterpret_cast<PFN>(reinterpret_cast<void*>(::GetProcAddress(hDwm, "DwmIsCompositionEnabled"))) : nullptr;
    // Stays FALSE when the library or the function cannot be found, which the test then treats as
    // composition being off.
    BOOL bComposition = FALSE;
    if (pfn != nullptr)
        pfn(&bComposition);

    ::ShowWindow(m_hParent, SW_SHOWNA);
    m_shadow.Create(m_hParent);
    ::SendMessageW(m_hParent, 0x031E /* WM_DWMCOMPOSITIONCHANGED */, 0, 0);
    // The result depends on the machine the test runs on: the shadow is shown without composition,
    // and with it is hidden and marked as disabled.
    EXPECT_EQ(::IsWindowVisible(Shadow()) != FALSE, !bComposition);
    EXPECT_EQ((m_shadow.GetStatus() & CWndShadow::SS_DISABLEDBYAERO) != 0, bComposition != FALSE);
}

TEST_F(ShadowTest, ObjectGoneFirstGivesTheParentItsProcedureBack)
{
    // Remembered before the shadow attaches, because the shadow replaces the parent's window
    // procedure for as long as it lives.
    const auto pfnBefore = ::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC);
    HWND hShadow = nullptr;
    {
        CWndShadow shadow;
        shadow.Create(m_hParent);
        hShadow = shadow.GetShadowWindow();
        EXPECT_NE(::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC), pfnBefore);
    }
    EXPECT_FALSE(::IsWindow(hShadow));
    // The parent outlives the shadow object here, so a procedure left behind would work on an
    // object that is gone.
    EXPECT_EQ(::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC), pfnBefore);
    ::SetWindowPos(m_hParent, nullptr, 10, 10, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);  // still works
}

TEST_F(ShadowTest, DestroyedWithTheParent)
{
    // The parent is never shown in this test, but the shadow window exists from Create on.
    m_shadow.Create(m_hParent);
    const HWND hShadow = Shadow();
    ASSERT_TRUE(::IsWindow(hShadow));
    ::DestroyWindow(m_hParent);
    EXPECT_FALSE(::IsWindow(hShadow));
}

}  // namespace

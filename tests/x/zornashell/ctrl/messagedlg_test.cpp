// The message dialog and its rounded push button on real windows: results of every button mode,
// the window size against its formula with text measured here in the theme's font, detail lines,
// text offsets, the painted bands; the button's click rule and looks, read back as pixels.
#include "ctrl/messagedlg.h"

#include "controlstest.h"
#include "logtestsupport.h"
#include "skingui/gdiplusbitmap.h"
#include "support/uitest.h"
#include "uitheme/uitheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// ---- Running the modal dialog ----

// Called once from a timer inside the dialog's modal loop, when the dialog exists.
std::function<void(HWND)> g_drive;
// The dialog that the timer callback drives. RunDialog sets it around DoModal and clears it
// afterwards, so a tick outside that span does nothing.
CMessageDlg* g_pDlg = nullptr;

// The modal loop dispatches this timer procedure. Ticks that come before the dialog has its window
// return early and leave the timer running, so the next one tries again. The timer is killed
// before the drive function runs, because that function may itself handle messages and must not be
// entered a second time.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    if (g_pDlg == nullptr || !::IsWindow(g_pDlg->m_hWnd))
        return;
    ::KillTimer(nullptr, idTimer);
    const HWND hDlg = g_pDlg->m_hWnd;
    g_drive(hDlg);
}

// Shows the dialog and blocks until it ends, while DriveDialog calls drive from inside the modal
// loop. The blocking is what lets callers capture their locals by reference and read them after
// the return. The drive function has to make the dialog end, usually by posting a click or
// WM_CLOSE, or DoModal does not return.
INT_PTR RunDialog(CMessageDlg& dlg, std::function<void(HWND)> drive)
{
    g_pDlg = &dlg;
    g_drive = std::move(drive);
    // With no window given, SetTimer ignores the id passed in and returns a new one, so the
    // returned id is the one to kill.
    const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 30, DriveDialog);
    const INT_PTR nResult = dlg.DoModal(nullptr);
    ::KillTimer(nullptr, idTimer);
    g_pDlg = nullptr;
    return nResult;
}

// The press and release are posted, not sent, so the drive function returns first and the modal
// loop then handles them in this order. The point (5, 5) is in the button's own client
// coordinates.
void ClickButton(HWND hDlg, int nId)
{
    const HWND hButton = ::GetDlgItem(hDlg, nId);
    ::PostMessageW(hButton, WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(5, 5));
    ::PostMessageW(hButton, WM_LBUTTONUP, 0, uitest::PointParam(5, 5));
}

SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Runs one dialog per row and compares what DoModal returns. Escape and closing give IDCANCEL in
// every mode listed with them, even in the yes/no mode, where the second button gives IDNO.
TEST(MessageDlg, ResultsOfEveryModeAndWayOut)
{
    enum Action { kFirst, kSecond, kEscape, kClose };
    struct Row {
        int nMode;
        Action action;
        INT_PTR expected;
    } rows[] = {
        {CMessageDlg::kOk, kFirst, IDOK},        {CMessageDlg::kOk, kEscape, IDCANCEL},
        {CMessageDlg::kOk, kClose, IDCANCEL},    {CMessageDlg::kOkCancel, kFirst, IDOK},
        {CMessageDlg::kOkCancel, kSecond, IDCANCEL}, {CMessageDlg::kYesNo, kFirst, IDYES},
        {CMessageDlg::kYesNo, kSecond, IDNO},    {CMessageDlg::kYesNo, kEscape, IDCANCEL},
        {CMessageDlg::kYesNo, kClose, IDCANCEL},
    };
    CMessageDlg dlg;  // one object reused, as the main window does
    for (const Row& row : rows) {
        dlg.SetMessage(L"続けますか？", L"Tessaly", CMessageDlg::kQuestion, row.nMode);
        bool bSecondVisible = false;
        const INT_PTR nResult = RunDialog(dlg, [&](HWND hDlg) {
            uitest::ClientPicture painted(hDlg, RGB(1, 2, 3), WM_PAINT);  // the layout is made by painting
            // The style bit tells about the button alone, whereas IsWindowVisible would also
            // depend on the dialog being visible.
            bSecondVisible =
                (::GetWindowLongW(::GetDlgItem(hDlg, CMessageDlg::kSecondButtonId), GWL_STYLE) & WS_VISIBLE) != 0;
            switch (row.action) {
            case kFirst: ClickButton(hDlg, CMessageDlg::kFirstButtonId); break;
            case kSecond: ClickButton(hDlg, CMessageDlg::kSecondButtonId); break;
            // IDCANCEL as a command is what the dialog manager makes of the Escape key, so posting
            // it stands for the key press.
            case kEscape: ::PostMessageW(hDlg, WM_COMMAND, IDCANCEL, 0); break;
            case kClose: ::PostMessageW(hDlg, WM_CLOSE, 0, 0); break;
            }
        });
        EXPECT_EQ(nResult, row.expected) << "mode " << row.nMode << " action " << row.action;
        EXPECT_EQ(bSecondVisible, row.nMode != CMessageDlg::kOk) << "mode " << row.nMode;
        EXPECT_FALSE(dlg.m_btnFirst.IsWindow());  // let go before the end
    }
}

// The formula, with the message measured here in theme font 0.
SIZE ExpectedSize(const CString& strMessage, int nLines, int nIconLeft = 60, int nIconTop = 30)
{
    HDC hDC = ::GetDC(nullptr);
    const HGDIOBJ hOld = ::SelectObject(hDC, static_cast<HFONT>(CUITheme::Instance().GetFont(0)));
    SIZE one = {};
    ::GetTextExtentPoint32W(hDC, strMessage, strMessage.GetLength(), &one);
    // Centres the first text line on the 32 pixel high picture: with a line height of 16 and a top
    // offset of 30, the text starts at (32 - 16) / 2 + 30 = 38.
    const int nTop = (32 - one.cy) / 2 + nIconTop;
    // The third value is a right edge, not a width: with a left offset of 60 the text runs from 60
    // to 250 and wraps at 190 pixels, with 45 it runs to 265 and wraps at 220. DT_CALCRECT draws
    // nothing and replaces the bottom, 999, with the real one.
    RECT rc = {nIconLeft, nTop, 340 - nIconLeft - 30, 999};
    ::DrawTextW(hDC, strMessage, strMessage.GetLength(), &rc, DT_CALCRECT | DT_WORDBREAK);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    const int nText = rc.bottom - rc.top;
    SIZE size = {340 + 2 * ::GetSystemMetrics(SM_CXEDGE),
                 ::GetSystemMetrics(SM_CYCAPTION) + 138 + 2 * ::GetSystemMetrics(SM_CYEDGE)};
    if (nLines > 0) {
        size.cx += 40;
        size.cy += nLines * (one.cy + 1) + (nText - one.cy);
    } else if (nText > one.cy) {
        // Only the height beyond the first line counts, less the room still free beside the
        // picture. For three lines of 16 at offset 30, 32 is added; the first line ends at 38 + 16
        // = 54, above the picture's end at 62, so 54 - 62 = -8 is added too, and the window grows
        // by 24.
        size.cy += nText - one.cy;
        if (nTop + one.cy < 32 + nIconTop)
            size.cy += nTop + one.cy - 32 - nIconTop;
    }
    return size;
}

// The size is read inside the modal loop, since the window no longer exists once DoModal has
// returned.
SIZE SizeOfOpenDialog(CMessageDlg& dlg)
{
    SIZE size = {};
    RunDialog(dlg, [&](HWND hDlg) {
        size = WindowSize(hDlg);
        ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    });
    return size;
}

// The one-line message gives the base size, and the detail line cases are checked as differences
// from it. The same dialog object is used throughout, so what one step sets can carry over to the
// next.
TEST(MessageDlg, WindowSizeFollowsTheMeasuredText)
{
    const CString strShort = L"保存しました。";
    const CString strLong = L"この操作を続けると、同期フォルダーの中のファイルがすべてサーバーの内容に置き換えられます。"
                            L"よろしいですか？置き換えられたファイルは元に戻せません。";
    const std::vector<CString> vecThree = {L"一行目", L"二行目", L"三行目"};
    CMessageDlg dlg;

    dlg.SetMessage(strShort, L"t", CMessageDlg::kSuccess, CMessageDlg::kOk);
    const SIZE plain = SizeOfOpenDialog(dlg);
    const SIZE expectedPlain = ExpectedSize(strShort, 0);
    EXPECT_EQ(plain.cx, expectedPlain.cx);
    EXPECT_EQ(plain.cy, expectedPlain.cy);

    dlg.SetMessageWithLines(strShort, L"t", vecThree, CMessageDlg::kSuccess, CMessageDlg::kOk);
    const SIZE withLines = SizeOfOpenDialog(dlg);
    HDC hDC = ::GetDC(nullptr);
    const HGDIOBJ hOld = ::SelectObject(hDC, static_cast<HFONT>(CUITheme::Instance().GetFont(0)));
    SIZE one = {};
    ::GetTextExtentPoint32W(hDC, strShort, strShort.GetLength(), &one);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    EXPECT_EQ(withLines.cx, plain.cx + 40);
    // Each detail line takes the text height plus one pixel: at a height of 16, three lines add 3
    // * 17 = 51, which is 3 * 16 + 3.
    EXPECT_EQ(withLines.cy, plain.cy + 3 * one.cy + 3);

    dlg.SetMessage(strLong, L"t", CMessageDlg::kError, CMessageDlg::kOkCancel);
    const SIZE wrapped = SizeOfOpenDialog(dlg);
    EXPECT_EQ(wrapped.cy, ExpectedSize(strLong, 0).cy);
    EXPECT_GT(wrapped.cy, plain.cy);

    // A third text counts as one more line; the text offsets stay set for later uses.
    dlg.SetMessageWithLines(strShort, L"t", vecThree, CMessageDlg::kSuccess, CMessageDlg::kOk);
    dlg.SetExtraText(L"三つ目の文");
    EXPECT_EQ(SizeOfOpenDialog(dlg).cy, withLines.cy + one.cy + 1);
    // Emptied again because the next expected size is worked out with no extra lines.
    dlg.SetExtraText(L"");
    dlg.SetTextLeft(45);
    dlg.SetTextTop(35);
    dlg.SetMessage(strLong, L"t", CMessageDlg::kError, CMessageDlg::kOk);
    EXPECT_EQ(SizeOfOpenDialog(dlg).cy, ExpectedSize(strLong, 0, 45, 35).cy);
    // No dialog is run after this call; the two members are read directly to show that a new
    // message leaves the offsets alone.
    dlg.SetMessage(strShort, L"t", CMessageDlg::kError, CMessageDlg::kOk);
    EXPECT_EQ(dlg.m_nIconLeft, 45);
    EXPECT_EQ(dlg.m_nIconTop, 35);
}

TEST(MessageDlg, DetailTextIsSplitAtLineFeeds)
{
    // An empty line between two line feeds is kept, but a line feed at the very end does not add
    // an empty last line.
    struct Row {
        const wchar_t* detail;
        std::vector<std::wstring> lines;
    } rows[] = {
        {L"a\nb", {L"a", L"b"}},
        {L"a\n\nb\n", {L"a", L"", L"b"}},
        {L"one", {L"one"}},
        {L"", {L"kept"}},  // an empty detail leaves the lines as they were
    };
    for (const Row& row : rows) {
        CMessageDlg dlg;
        // The line put in beforehand makes the two outcomes distinguishable: a detail with text
        // must replace it, an empty one must leave it.
        dlg.m_vecLines = {L"kept"};
        dlg.SetMessageWithDetail(L"m", L"t", row.detail, CMessageDlg::kInformation, CMessageDlg::kYesNo);
        std::vector<std::wstring> lines;
        for (const CString& str : dlg.m_vecLines)
            lines.push_back(static_cast<LPCWSTR>(str));
        EXPECT_EQ(lines, row.lines) << logtest::Utf8(row.detail);
        EXPECT_EQ(dlg.m_nButtonMode, CMessageDlg::kYesNo);
        EXPECT_EQ(dlg.m_nIconKind, CMessageDlg::kInformation);
    }
}

TEST(MessageDlg, PaintsBandsPictureAndButtons)
{
    CMessageDlg dlg;
    dlg.SetButtonTexts(L"保留", L"とても長いボタンの名前を持つ選択肢");
    dlg.SetMessageWithLines(L"ファイルを保留しますか？", L"保留", {L"一", L"二"}, CMessageDlg::kQuestion,
                            CMessageDlg::kOkCancel);
    dlg.SetTextLeft(45);
    dlg.SetTextTop(35);
    RunDialog(dlg, [&](HWND hDlg) {
        wchar_t szTitle[32] = {};
        // This paint has to come before the button rectangles are read further down, because it is
        // what puts the buttons in place.
        uitest::ClientPicture picture(hDlg, RGB(1, 2, 3), WM_PAINT);
        ::GetWindowTextW(hDlg, szTitle, 32);
        EXPECT_STREQ(szTitle, L"保留");
        const int W = picture.Width();
        const int H = picture.Height();
        // The sample points avoid the buttons, which take up H - 30 to H - 8 and end 8 pixels
        // before the right edge: H - 40 is above them, H - 3 below them and W - 2 to their right.
        EXPECT_EQ(picture.At(W / 2, 0), RGB(205, 230, 246));
        EXPECT_EQ(picture.At(W - 2, 95), RGB(255, 255, 255));
        EXPECT_EQ(picture.At(2, H - 40), RGB(214, 223, 228));
        EXPECT_EQ(picture.At(2, H - 3), RGB(239, 244, 250));
        // The question badge sits at the offsets: an opaque pixel of its left side, (4, 16) of the
        // picture, lands at (45 + 4, 35 + 16), and that colour is nowhere left of the badge.
        CGdiPlusBitmapResource badge;
        ASSERT_TRUE(badge.Load(545, RT_RCDATA));
        Gdiplus::Color pixel;
        badge.GetBitmap()->GetPixel(4, 16, &pixel);
        // Only a fully opaque pixel reaches the window unblended, so that its colour can be
        // compared exactly.
        ASSERT_EQ(255, pixel.GetA());
        const COLORREF edge = RGB(pixel.GetR(), pixel.GetG(), pixel.GetB());
        EXPECT_EQ(picture.At(45 + 4, 35 + 16), edge);
        EXPECT_EQ(picture.Count(edge, RECT{0, 0, 44, H}), 0);

        // Buttons: the short caption keeps 75, the long one is its caption plus 8, right to left.
        RECT rc1 = {}, rc3 = {};
        ::GetWindowRect(::GetDlgItem(hDlg, 1), &rc1);
        ::GetWindowRect(::GetDlgItem(hDlg, 3), &rc3);
        ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc1), 2);
        ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc3), 2);
        const SIZE caption3 = dlg.m_btnSecond.GetTextExtent();
        EXPECT_EQ(rc1.right - rc1.left, 75);
        EXPECT_EQ(rc1.right, W - 8);
        EXPECT_EQ(rc1.top, H - 30);
        EXPECT_EQ(rc1.bottom - rc1.top, 22);
        // Makes sure the caption really exceeds the minimum width; otherwise the next check would
        // not exercise the growing button. In a client area 380 wide, the first button spans 297
        // to 372 and the second ends at 289; a caption of 200 would make it 208 wide, starting at
        // 81.
        EXPECT_GT(caption3.cx, 75);
        EXPECT_EQ(rc3.right - rc3.left, caption3.cx + 8);
        EXPECT_EQ(rc3.right, rc1.left - 8);
        ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    });
}

// The log capture is set up before the dialog, so it covers both SetMessage and the run. The
// dialog must still open and close normally after the assertion is logged.
TEST(MessageDlg, IconKindOutOfRangeIsLoggedAndShowsNoPicture)
{
    logtest::CapturedLog log;
    CMessageDlg dlg;
    dlg.SetMessage(L"x", L"t", 7, CMessageDlg::kOk);
    bool bEmpty = false;
    RunDialog(dlg, [&](HWND hDlg) {
        bEmpty = dlg.m_Icon.GetBitmap() == nullptr;
        ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(bEmpty);
    EXPECT_TRUE(log.Contains("*ASSERT*: 0"));
}

// ---- The button alone ----

class ButtonTest : public ::testing::Test {
protected:
    // The parent's window procedure is replaced before the button exists, so it sees the button's
    // commands from the start. The button begins as an ordinary push button with id 42 and is then
    // taken over by the class under test.
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200, nullptr, nullptr,
                                      nullptr, nullptr);
        s_pfnOld = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(m_hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc)));
        // The list is static and outlives each test's fixture, so commands left from an earlier
        // test have to be dropped.
        s_vecCommands.clear();
        const HWND hButton = ::CreateWindowExW(0, L"BUTTON", L"&Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10,
                                               100, 30, m_hParent, reinterpret_cast<HMENU>(42), nullptr, nullptr);
        ASSERT_TRUE(m_button.SubclassWindow(hButton));
    }
    void TearDown() override
    {
        ::DestroyWindow(m_hParent);
        // Cleared only after the window is destroyed, because ParentProc still forwards messages
        // through it during the destruction. The child button goes with its parent.
        s_pfnOld = nullptr;
    }
    // A window procedure gets no object pointer, which is why the recorded commands and the
    // previous procedure are static. Commands are noted and then passed on like every other
    // message.
    static LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == WM_COMMAND)
            s_vecCommands.push_back(wParam);
        return ::CallWindowProcW(s_pfnOld, hWnd, uMsg, wParam, lParam);
    }
    // Sends the message synchronously, so the button's state can be checked on the very next line.
    // Coordinates are relative to the button, which is 100 by 30.
    void Send(UINT uMsg, int x, int y)
    {
        m_button.SendMessage(uMsg, uMsg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, uitest::PointParam(x, y));
    }
    // Takes a new picture on each call, so the count reflects the button's present state.
    int Count(COLORREF cr) { return uitest::ClientPicture(m_button).Count(cr); }

    static inline std::vector<WPARAM> s_vecCommands;
    static inline WNDPROC s_pfnOld = nullptr;
    HWND m_hParent = nullptr;
    CNormalBtn m_button;
};

TEST_F(ButtonTest, OneClickPerPressAndReleaseInsideNoneOnADragOut)
{
    EXPECT_TRUE(m_button.GetStyle() & BS_OWNERDRAW);
    EXPECT_EQ(logtest::Utf8(m_button.m_strCaption), "&Save");
    Send(WM_LBUTTONDOWN, 5, 5);
    Send(WM_LBUTTONUP, 6, 6);
    ASSERT_EQ(s_vecCommands.size(), 1u);
    EXPECT_EQ(s_vecCommands[0], MAKEWPARAM(42, BN_CLICKED));

    Send(WM_LBUTTONDOWN, 5, 5);
    Send(WM_LBUTTONUP, 150, 5);  // released outside
    EXPECT_EQ(s_vecCommands.size(), 1u);
    // A release outside also ends the pressed look, and does not leave the button hot.
    EXPECT_EQ(m_button.m_nPaintState, CNormalBtn::kNormal);

    Send(WM_LBUTTONUP, 5, 5);  // no press before it
    EXPECT_EQ(s_vecCommands.size(), 1u);
}

TEST_F(ButtonTest, LooksOfItsStates)
{
    constexpr COLORREF kHotBorder = RGB(140, 216, 105);
    constexpr COLORREF kFace = RGB(209, 237, 253);
    m_button.SetTransparent(FALSE);
    ::SetFocus(m_hParent);
    EXPECT_EQ(Count(kHotBorder), 0);

    Send(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(m_button.m_nPaintState, CNormalBtn::kHot);
    // The outline of a 100 by 30 button is about 250 pixels long, so the limit of 50 shows that a
    // border is there without fixing its exact shape.
    EXPECT_GT(Count(kHotBorder), 50);

    Send(WM_LBUTTONDOWN, 20, 20);
    EXPECT_EQ(m_button.m_nPaintState, CNormalBtn::kPressed);
    EXPECT_EQ(uitest::ClientPicture(m_button).At(10, 15), kFace);  // flat pressed face, left of the caption
    // The release at x 200 is outside the button and ends the press without a click, so the look
    // checked next is not the pressed one.
    Send(WM_LBUTTONUP, 200, 20);

    m_button.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(Count(kHotBorder), 0);
    EXPECT_NE(uitest::ClientPicture(m_button).At(50, 5), kFace);  // gradient: white at the top

    // The colour is passed as a GDI+ ARGB value, not a COLORREF. The corner pixel lies outside the
    // rounded outline and so shows this background.
    m_button.SetBkColor(Gdiplus::Color(255, 255, 255, 255).GetValue());
    EXPECT_EQ(uitest::ClientPicture(m_button).At(0, 0), RGB(255, 255, 255));

    m_button.EnableWindow(FALSE);
    EXPECT_EQ(uitest::ClientPicture(m_button).At(10, 15), ::GetSysColor(COLOR_BTNFACE));
}

// Covers the other way to get a button: Create makes the window itself, where the fixture takes
// over an existing one. The owner-draw style must result either way.
TEST_F(ButtonTest, CreatedButtonAndTextExtent)
{
    CNormalBtn created;
    ASSERT_NE(created.Create(m_hParent, RECT{10, 50, 110, 72}, 43), nullptr);
    EXPECT_EQ(created.GetDlgCtrlID(), 43);
    EXPECT_TRUE(created.GetStyle() & BS_OWNERDRAW);
    created.SetText(L"新規");
    created.SetFont(CUITheme::Instance().GetFont(0));
    const SIZE size = created.GetTextExtent();
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);

    // The capture starts after the calls on the created button, so the message found comes from
    // the button that has no window.
    logtest::CapturedLog log;
    CNormalBtn windowless;
    windowless.GetTextExtent();
    EXPECT_TRUE(log.Contains("*ASSERT*: IsWindow()"));
}

}  // namespace

// The layered balloon window and the common balloon: the fade by timer ticks, the frame's pixels,
// the links' answers and places, and the height that follows the text.
#include "balloontest.h"

#include "balloon/balloonadaptor.h"
#include "uitheme/uitheme.h"

#include <memory>

namespace balloontest {
namespace {

// Ticks are sent to the window by hand under this id, so each message moves the fade by one step
// and no test waits for a real timer.
constexpr int kFadeTimer = 1;

// Contexts that record their answers; they stay here, not with the balloons (the manager's part).
struct Answers {
    // Kept in the order of the callbacks and compared as a whole, so a missing or a doubled answer
    // fails the test.
    std::vector<int> results;
    // Held by pointer: the balloons keep raw pointers to these contexts, which must stay put when
    // the vector grows.
    std::vector<std::unique_ptr<CBalloonContext>> contexts;
    // A static function has no object of its own; the way back is the user data that NewContext
    // sets to this, so an Answers must not move while a context may still answer.
    static int Callback(CBalloonContext* pContext, int nResult, WPARAM, LPARAM)
    {
        static_cast<Answers*>(pContext->GetUserData())->results.push_back(nResult);
        return 0;
    }
    // The returned pointer stays owned here and is good until this Answers is destroyed.
    CBalloonContext* NewContext()
    {
        contexts.emplace_back(new CBalloonContext(&Answers::Callback, this));
        return contexts.back().get();
    }
};

// If the call fails, as on a destroyed window, the alpha stays 0, which none of the tests expects,
// so a failure can't pass for an opaque window.
BYTE Alpha(HWND hWnd)
{
    BYTE byAlpha = 0;
    COLORREF clrKey = 0;
    DWORD dwFlags = 0;
    GetLayeredWindowAttributes(hWnd, &clrKey, &byAlpha, &dwFlags);
    return byAlpha;
}

// The balloons are locals of the tests, so the owner window and the contexts, being members of the
// fixture, outlive them.
class BalloonWindowTest : public BalloonTest {
protected:
    // Shown without a tray icon to go by: placed at the screen's corner.
    void Show(CCommonBalloon& balloon, int nShowingTime, LPCWSTR szSecond = nullptr, LPCWSTR szFirst = nullptr,
              LPCWSTR szMessage = L"message")
    {
        balloon.SetTrayAnchor(m_owner.m_hWnd, CBalloonManager::kTrayIconId, nullptr);
        // The second link's text goes before the first's. Both are plain strings, so a swap would
        // compile and only show up in the results. Each call makes a fresh context.
        balloon.Show(m_owner.m_hWnd, BST_COMMON1, L"title", szMessage, szSecond, szFirst, nShowingTime,
                     m_answers.NewContext());
    }

    CNotifyWindow m_owner;
    Answers m_answers;
};

// A showing time of 300 takes up three ticks at full opacity. Then each tick takes 25 off the
// alpha: 255 - 25 = 230, down to 255 - 250 = 5. One more step would go below zero, and there the
// balloon closes instead.
TEST_F(BalloonWindowTest, FadesInTenStepsAfterTheShowingTimeAndClosesOnTheEleventh)
{
    CCommonBalloon balloon;
    Show(balloon, 300);
    ASSERT_TRUE(balloon.IsVisible());
    EXPECT_EQ(255, Alpha(balloon.m_hWnd));
    for (int i = 0; i < 3; ++i) {
        balloon.SendMessage(WM_TIMER, kFadeTimer);
        EXPECT_EQ(255, Alpha(balloon.m_hWnd));
    }
    std::vector<int> alphas;
    for (int i = 0; i < 10; ++i) {
        balloon.SendMessage(WM_TIMER, kFadeTimer);
        alphas.push_back(Alpha(balloon.m_hWnd));
    }
    EXPECT_EQ((std::vector<int>{230, 205, 180, 155, 130, 105, 80, 55, 30, 5}), alphas);

    // The mouse over it: opaque at once; away again: the fade starts over from full opacity.
    balloon.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    EXPECT_EQ(255, Alpha(balloon.m_hWnd));
    // Stands for the mouse leaving. The very next tick gives 230, so the showing time isn't waited
    // out a second time.
    balloon.SetMouseOut(true);
    balloon.SendMessage(WM_TIMER, kFadeTimer);
    EXPECT_EQ(230, Alpha(balloon.m_hWnd));
    // Nine more ticks make ten steps in all, down to alpha 5: still a window, and nothing answered
    // yet.
    for (int i = 0; i < 9; ++i)
        balloon.SendMessage(WM_TIMER, kFadeTimer);
    EXPECT_TRUE(m_answers.results.empty());
    // The eleventh tick destroys the window and gives the one answer.
    balloon.SendMessage(WM_TIMER, kFadeTimer);
    EXPECT_FALSE(balloon.IsWindow());
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), m_answers.results);
}

TEST_F(BalloonWindowTest, ANegativeShowingTimeNeverFadesNorTracksTheMouse)
{
    CCommonBalloon balloon;
    Show(balloon, -1);
    EXPECT_EQ(0u, balloon.m_nFadeTimer);
    // Far more ticks than the 14 that close a balloon with a showing time of 300. They are sent
    // although no timer runs, so the handler itself has to leave the alpha alone.
    for (int i = 0; i < 30; ++i)
        balloon.SendMessage(WM_TIMER, kFadeTimer);
    balloon.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    EXPECT_FALSE(balloon.m_bTracking);
    EXPECT_TRUE(balloon.IsVisible());
    EXPECT_EQ(255, Alpha(balloon.m_hWnd));
}

TEST_F(BalloonWindowTest, CornersAreTheColourKeyAroundAWhiteBody)
{
    CCommonBalloon balloon;
    Show(balloon, -1);
    RECT rc = {};
    balloon.GetClientRect(&rc);
    const int w = rc.right;
    const int h = rc.bottom;
    // The points below need a body under the caption: with h at least caption + 11, the row h - 3
    // is at least 8 rows below the caption's height.
    ASSERT_GT(h, kBalloonCaptionHeight + 10);
    const std::unique_ptr<atltest::PixelCanvas> picture = PrintClient(balloon.m_hWnd);
    // The client rectangle starts at 0 and its right and bottom are exclusive, so the last pixels
    // are at w - 1 and h - 1.
    for (POINT pt : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
        EXPECT_EQ(kBalloonColorKey, picture->At(pt.x, pt.y)) << pt.x << "," << pt.y;
    EXPECT_EQ(RGB(255, 255, 255), picture->At(w / 2, h - 3));
    EXPECT_EQ(RGB(255, 255, 255), picture->At(3, h / 2 + 10));
    // The caption's gradient starts blue at the top.
    const COLORREF clrTop = picture->At(w / 2, 2);
    // White would give 255 for red and blue alike; a low red with a higher blue shows that the
    // gradient was painted.
    EXPECT_LT(GetRValue(clrTop), 200);
    EXPECT_GT(GetBValue(clrTop), GetRValue(clrTop));
}

struct LinkRow {
    const char* szCase;
    const wchar_t* szSecond;
    const wchar_t* szFirst;
    int nClick;  // the link clicked; 0: the close button; -1: WM_CLOSE
    int nResult;
};

// Each way of closing must give exactly one answer and destroy the window, so every row needs a
// new balloon and an emptied list of answers.
TEST_F(BalloonWindowTest, LinksAndTheCloseButtonAnswerTheirResults)
{
    const LinkRow rows[] = {
        {"first link", L"second", L"first", 1, kBalloonFirstLink},
        {"second link", L"second", L"first", 2, kBalloonSecondLink},
        {"close button", nullptr, L"first", 0, kBalloonClosed},
        {"WM_CLOSE", nullptr, nullptr, -1, kBalloonClosed},
    };
    for (const LinkRow& row : rows) {
        m_answers.results.clear();
        CCommonBalloon balloon;
        Show(balloon, 3000, row.szSecond, row.szFirst);
        if (row.nClick > 0) {
            (row.nClick == 1 ? balloon.m_link1 : balloon.m_link2).Navigate();
        } else if (row.nClick == 0) {
            // The click lands two pixels inside the button's own rectangle, taken after Show has
            // laid it out, so the test doesn't depend on where the button stands.
            const RECT& rc = balloon.m_btnClose.m_rcButton;
            const LPARAM lParam = MAKELPARAM(rc.left + 2, rc.top + 2);
            balloon.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lParam);
            balloon.SendMessage(WM_LBUTTONUP, 0, lParam);
            // Only the button's path runs the message queue before the checks; a link and WM_CLOSE
            // must have answered by the time their calls return.
            Pump();
        } else {
            balloon.SendMessage(WM_CLOSE);
        }
        EXPECT_EQ((std::vector<int>{row.nResult}), m_answers.results) << row.szCase;
        EXPECT_FALSE(balloon.IsWindow()) << row.szCase;
    }
}

TEST_F(BalloonWindowTest, WithoutAContextALinkJustCloses)
{
    CCommonBalloon balloon;
    // Called directly because the fixture's Show always supplies a context. With none there is
    // nobody to answer, and the link must still close the window.
    balloon.Show(m_owner.m_hWnd, BST_COMMON1, L"title", L"message", nullptr, L"first", 3000, nullptr);
    balloon.m_link1.Navigate();
    EXPECT_FALSE(balloon.IsWindow());
}

// A text's width in the balloons' body font.
LONG TextWidth(HWND hWnd, const wchar_t* szText)
{
    SIZE size = {};
    HDC hDC = GetDC(hWnd);
    // Measured in the same font as the links; with another one selected the expected positions
    // would be off.
    HGDIOBJ hOld = SelectObject(hDC, CUITheme::Instance().GetFont(0));
    GetTextExtentPoint32W(hDC, szText, static_cast<int>(wcslen(szText)), &size);
    // The old font goes back before the DC is released, so the theme's font isn't left selected in
    // it.
    SelectObject(hDC, hOld);
    ReleaseDC(hWnd, hDC);
    return size.cx;
}

// The right edge of a child window in its parent's client coordinates.
LONG RightInParent(HWND hChild)
{
    RECT rc = {};
    GetWindowRect(hChild, &rc);
    // The null source stands for screen coordinates, and the count 2 converts the RECT as its two
    // corner points.
    MapWindowPoints(nullptr, GetParent(hChild), reinterpret_cast<POINT*>(&rc), 2);
    return rc.right;
}

// The margin at the right is 8 and the gap between the links 16. In a client area 300 wide with a
// second link of 40, the second ends at 292 and the first at 292 - 40 - 16 = 236.
TEST_F(BalloonWindowTest, TheSecondLinkStandsAtTheRightAndTheFirstLeftOfIt)
{
    CCommonBalloon balloon;
    Show(balloon, -1, L"second", L"first");
    RECT rcClient = {};
    balloon.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right - 8, RightInParent(balloon.m_link2.m_hWnd));
    EXPECT_EQ(rcClient.right - 8 - TextWidth(balloon.m_hWnd, L"second") - 16, RightInParent(balloon.m_link1.m_hWnd));

    // A first link alone stands at the right; the second is hidden.
    CCommonBalloon single;
    Show(single, -1, nullptr, L"first");
    single.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right - 8, RightInParent(single.m_link1.m_hWnd));
    EXPECT_FALSE(single.m_link2.IsWindowVisible());

    // The next request's link of another width, the window's size unchanged: laid out anew.
    single.SetContext(nullptr);
    Show(single, -1, nullptr, L"a much longer first link");
    RECT rcLink = {};
    single.m_link1.GetWindowRect(&rcLink);
    EXPECT_EQ(rcClient.right - 8, RightInParent(single.m_link1.m_hWnd));
    // The right edge alone could match with the old width kept, so the width is compared with the
    // new text as well.
    EXPECT_EQ(TextWidth(single.m_hWnd, L"a much longer first link"), rcLink.right - rcLink.left);
}

struct HeightRow {
    const char* szCase;
    const wchar_t* szMessage;
    const wchar_t* szFirst;
};

// The expected height is measured here with GDI, apart from the balloon's own layout. A text 12
// high gives caption + border + 28, and a link 12 high adds another 12 + 16 = 28.
TEST_F(BalloonWindowTest, TheHeightFollowsTheMessageAndTheLinks)
{
    const HeightRow rows[] = {
        {"one line, no link", L"短い", nullptr},
        {"one line, a link", L"短い", L"リンク"},
        {"wrapped", L"長いメッセージが折り返されて何行にもなることを確かめるための文章です。もう一行。", L"OK"},
    };
    for (const HeightRow& row : rows) {
        CCommonBalloon balloon;
        Show(balloon, -1, nullptr, row.szFirst, row.szMessage);
        HDC hDC = GetDC(balloon.m_hWnd);
        HGDIOBJ hOld = SelectObject(hDC, CUITheme::Instance().GetFont(0));
        RECT rcText = {0, 0, CBalloon::kDefaultWidth - 2 * kBalloonBorder - 16, 0};
        // DT_CALCRECT draws nothing: it wraps the text at the given width and sets the bottom. As
        // the top is 0, the bottom is the text's height.
        DrawTextW(hDC, row.szMessage, -1, &rcText, DT_CALCRECT | DT_WORDBREAK);
        SIZE sizeLink = {};
        if (row.szFirst)
            GetTextExtentPoint32W(hDC, row.szFirst, static_cast<int>(wcslen(row.szFirst)), &sizeLink);
        SelectObject(hDC, hOld);
        ReleaseDC(balloon.m_hWnd, hDC);
        // Without a link the whole strip goes, its 16 of spacing included.
        const int nLinkArea = row.szFirst ? sizeLink.cy + 16 : 0;
        RECT rcWindow = {};
        balloon.GetWindowRect(&rcWindow);
        EXPECT_EQ(CBalloon::kDefaultWidth, rcWindow.right - rcWindow.left) << row.szCase;
        EXPECT_EQ(kBalloonCaptionHeight + kBalloonBorder + rcText.bottom + 16 + nLinkArea,
                  rcWindow.bottom - rcWindow.top)
            << row.szCase;
    }
}

TEST_F(BalloonWindowTest, ASecondShowReplacesTheContextAndSaysSo)
{
    CCommonBalloon balloon;
    Show(balloon, -1);
    CBalloonContext* pFirst = balloon.GetContext();
    Show(balloon, -1);
    // Answers keeps both contexts alive, so the second can't have been given the first one's
    // address.
    EXPECT_NE(pFirst, balloon.GetContext());
    EXPECT_TRUE(m_log.Contains("*ASSERT*: m_pContext == 0"));
}

// The caption button decodes a picture only when it draws it (the main window holds balloons from
// the start), and then draws the one its hit code, state and last LoadImages name.
TEST_F(BalloonTest, TheCaptionButtonDecodesOnlyThePictureItDraws)
{
    struct Row {
        const char* szCase;
        int nHitCode;
        DWORD dwState;
        bool bReplaced;  // LoadImages(789, 790, 791) before painting
        UINT nExpected;
    } const rows[] = {
        {"close", HTCLOSE, 0, false, 782},
        {"close pressed", HTCLOSE, CImageCaptionButton::kPressed | CImageCaptionButton::kHot, false, 783},
        {"minimise hot", HTMINBUTTON, CImageCaptionButton::kHot, false, 787},
        {"replaced close hot", HTCLOSE, CImageCaptionButton::kHot, true, 791},
        {"replaced, minimise", HTMINBUTTON, 0, true, 785},
    };
    // Counts the bitmaps that exist among the six, each comparison adding 0 or 1.
    auto decoded = [](const CImageCaptionButton& button) {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            n += (button.m_imgClose[i].GetBitmap() != nullptr) + (button.m_imgMinimize[i].GetBitmap() != nullptr);
        return n;
    };
    const RECT rcButton = {3, 4, 23, 24};
    for (const Row& row : rows) {
        // A new button for each row, since pictures decoded for an earlier row would spoil the
        // count.
        CImageCaptionButton button;
        if (row.bReplaced)
            button.LoadImages(789, 790, 791);
        // Also holds after LoadImages, which must note the ids without decoding them.
        EXPECT_EQ(0, decoded(button)) << row.szCase;
        button.m_nHitCode = row.nHitCode;
        button.ModifyState(0, row.dwState);
        button.m_rcButton = rcButton;
        // Both canvases start with the same green, so transparent or blended parts of the picture
        // come out alike.
        atltest::PixelCanvas painted(30, 30, RGB(0, 128, 0));
        button.DoPaint(painted.Dc());
        EXPECT_EQ(1, decoded(button)) << row.szCase;

        CGdiPlusBitmapResource expected(row.nExpected, RT_RCDATA);
        ASSERT_NE(nullptr, expected.GetBitmap()) << row.szCase;
        atltest::PixelCanvas drawn(30, 30, RGB(0, 128, 0));
        const INT nSide = static_cast<INT>(expected.GetBitmap()->GetWidth());
        // Drawn at the picture's own size, not stretched to the button's 20 x 20; the width serves
        // for both sides, so the pictures must be square. The temporary Graphics is gone at the
        // end of the statement, before the pixels are read.
        Gdiplus::Graphics(drawn.Dc()).DrawImage(expected.GetBitmap(), Gdiplus::Rect(rcButton.left, rcButton.top, nSide, nSide));
        int nDiffering = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                nDiffering += painted.At(x, y) != drawn.At(x, y);
        EXPECT_EQ(0, nDiffering) << row.szCase;
        // Two empty canvases would also differ in no pixel, so at least one of the 900 must have
        // lost the background colour.
        EXPECT_NE(30 * 30, painted.Count(RGB(0, 128, 0))) << row.szCase;
    }
}

}  // namespace
}  // namespace balloontest

// The validating edit: validators and the e-mail tests as tables, validation through a real edit
// (the balloon request is recorded on its way to the edit), the centred client area and the cue text.
#include "ctrl/validateedit.h"

#include "logtestsupport.h"
#include "support/uitest.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using logtest::Utf8;

// These are string table ids. The tests load the expected texts through them, so the wording can
// change without touching the tests.
constexpr UINT kRequiredMessage = 328;
constexpr UINT kLengthMessage = 330;
constexpr UINT kAccountMessage = 329;

CString Text(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

TEST(Validators, TableOfTextsAndResults)
{
    // The validator is shared, so one object serves several rows and must carry nothing over from
    // one call to the next.
    struct Row {
        std::shared_ptr<CValidator> validator;
        const wchar_t* text;
        bool passes;
        UINT message;  // expected error text when it fails
    };
    auto required = std::make_shared<CRequiredValidator>(kRequiredMessage);
    // Both limits are inclusive: 6 and 32 characters pass, 5 and 33 fail.
    auto length = std::make_shared<CLengthValidator>(6, 32, kLengthMessage);
    auto account = std::make_shared<CAccountValidator>(kAccountMessage);
    auto account2 = std::make_shared<CAccountValidator2>(kAccountMessage);
    // A single space satisfies the required validator, so the text is not trimmed. The length and
    // account validators refuse an empty text by themselves, without a required validator beside
    // them.
    const Row rows[] = {
        {required, L"", false, kRequiredMessage},
        {required, L" ", true, 0},
        {length, L"", false, kLengthMessage},
        {length, L"12345", false, kLengthMessage},
        {length, L"123456", true, 0},
        {length, L"12345678901234567890123456789012", true, 0},
        {length, L"123456789012345678901234567890123", false, kLengthMessage},
        {account, L"", false, kAccountMessage},
        {account, L"a@b.c", true, 0},
        {account, L"a@b", false, kAccountMessage},
        {account2, L"", false, kAccountMessage},
        {account2, L"a@b.c", true, 0},
        {account2, L".@abc", true, 0},    // order is not tested
        {account2, L"ab@c.", true, 0},
        {account2, L"@b.c", false, kAccountMessage},  // 4 characters
        {account2, L"abcde", false, kAccountMessage},
        {account2, L"ab.cde", false, kAccountMessage},  // no at sign
    };
    for (const Row& row : rows) {
        // The marker text shows that a passing validator leaves the caller's string alone, while a
        // failing one replaces it.
        CString strError = L"untouched";
        const BOOL bPass = row.validator->Validate(row.text, strError);
        EXPECT_EQ(bPass != FALSE, row.passes) << Utf8(row.text);
        const CString strExpected = row.passes ? CString(L"untouched") : Text(row.message);
        EXPECT_EQ(Utf8(strError), Utf8(strExpected)) << Utf8(row.text);
    }
    // A missing string resource would load as an empty text on both sides of the comparison above
    // and go unnoticed; this makes sure that the length message exists.
    EXPECT_FALSE(Text(kLengthMessage).IsEmpty());
}

TEST(Validators, ReadyMessageAndBaseThatPasses)
{
    // A validator takes either a string id or, as here, the finished message.
    CRequiredValidator ready(L"共有したい相手");
    CString strError;
    EXPECT_FALSE(ready.Validate(L"", strError));
    EXPECT_EQ(Utf8(strError), Utf8(L"共有したい相手"));

    logtest::CapturedLog log;
    CValidatorBase base(L"never");
    // The base's own Validate logs an assertion but still passes, so a derived class that does not
    // override it would let an empty text through.
    EXPECT_TRUE(base.Validate(L"", strError));
    EXPECT_TRUE(log.Contains("*ASSERT*: 0"));
}

TEST(Validators, EmailPattern)
{
    // The pattern has to match the whole text, so a space at either end fails. Dots may only
    // separate non-empty parts, and the domain needs at least one.
    struct Row {
        const wchar_t* text;
        bool matches;
    } rows[] = {
        {L"a@b.c", true},
        {L"first.last@mail.example.co.jp", true},
        {L"-a_b@_x-y.-z", true},   // hyphens and underscores anywhere in a label
        {L"a@bc", false},          // no dot in the domain
        {L"a..b@c.d", false},
        {L"a@b..c", false},
        {L".a@b.c", false},
        {L"a.@b.c", false},
        {L" a@b.c", false},
        {L"a@b.c ", false},
        {L"a@b@c.d", false},
        {L"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MatchEmailPattern(row.text) != FALSE, row.matches) << Utf8(row.text);
}

TEST(Validators, PlausibleEmailLengthLimits)
{
    EXPECT_TRUE(IsValidEmail(L"a@b.c"));
    EXPECT_FALSE(IsValidEmail(L"a@.c"));
    // The limit is on the whole address, not on the part before the at sign: 60 letters plus the 4
    // characters of "@b.c" make 64.
    EXPECT_TRUE(IsValidEmail((std::wstring(60, L'a') + L"@b.c").c_str()));   // 64
    EXPECT_FALSE(IsValidEmail((std::wstring(61, L'a') + L"@b.c").c_str()));  // 65
    // A null pointer is refused like any invalid address.
    EXPECT_FALSE(IsValidEmail(nullptr));
}

// ---- On a real edit ----

// A validating edit that records the balloon requests on their way to the edit.
class CRecordingEdit : public ATL::CWindowImpl<CRecordingEdit, WTL::CEditT<ATL::CWindow>>,
                       public CValidateImpl<CRecordingEdit> {
public:
    using CValidateImpl<CRecordingEdit>::ShowBalloonTip;
    // The strings are copies, because the structure sent with the message and its texts belong to
    // the sender.
    struct Balloon {
        std::wstring title, text;
        bool focused;
    };
    std::vector<Balloon> m_vecBalloons;

    BEGIN_MSG_MAP(CRecordingEdit)
        MESSAGE_HANDLER(EM_SHOWBALLOONTIP, OnShowBalloon)
    END_MSG_MAP()

private:
    // Returning TRUE ends the message here, so the real edit never opens a balloon, and the sender
    // is told that it was shown.
    LRESULT OnShowBalloon(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const auto* pTip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
        EXPECT_EQ(pTip->cbStruct, sizeof(EDITBALLOONTIP));
        EXPECT_EQ(pTip->ttiIcon, TTI_ERROR);
        // Focus is read while the request is handled, which proves that it was moved to the edit
        // before the balloon was asked for.
        m_vecBalloons.push_back({pTip->pszTitle, pTip->pszText, ::GetFocus() == m_hWnd});
        return TRUE;
    }
};

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(m_hParent, nullptr);
        // The negative height asks for a character height of 12 pixels rather than a cell height.
        // Naming a font keeps the line height independent of the system's default.
        m_hFont = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS UI Gothic");
    }
    // The parent goes first and takes its child edits with it, so no window still uses the font
    // when it is deleted.
    void TearDown() override
    {
        ::DestroyWindow(m_hParent);
        ::DeleteObject(m_hFont);
    }
    // An edit as a dialog template's EDITTEXT becomes: its border is the sunken client edge.
    HWND MakeEdit(int nHeight, DWORD dwExStyle = WS_EX_CLIENTEDGE, DWORD dwStyle = 0)
    {
        // For a child window the menu argument holds the control id.
        return ::CreateWindowExW(dwExStyle, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | dwStyle, 10, 10,
                                 200, nHeight, m_hParent, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    }

    HWND m_hParent = nullptr;
    HFONT m_hFont = nullptr;
};

TEST_F(EditTest, FirstFailingValidatorIsShownAndTheRestNotRun)
{
    CRecordingEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(MakeEdit(24)));
    EXPECT_TRUE(edit.IsValid());  // no validators
    EXPECT_TRUE(edit.m_vecBalloons.empty());

    edit.m_strBalloonTitle = L"タイトル";
    edit.AddValidator(new CRequiredValidator(kRequiredMessage));
    // The result is the zero-based position of the added validator, so the second one gives 1.
    EXPECT_EQ(edit.AddValidator(new CAccountValidator2(kAccountMessage)), 1);
    // The empty text would fail both validators, yet one balloon is recorded: checking stops at
    // the first failure, so the order of adding decides which message the user sees.
    EXPECT_FALSE(edit.IsValid());
    ASSERT_EQ(edit.m_vecBalloons.size(), 1u);
    EXPECT_EQ(Utf8(edit.m_vecBalloons[0].text.c_str()), Utf8(Text(kRequiredMessage)));
    EXPECT_EQ(Utf8(edit.m_vecBalloons[0].title.c_str()), Utf8(L"タイトル"));
    EXPECT_TRUE(edit.m_vecBalloons[0].focused);

    // This text passes the required validator and fails the account one for want of an at sign, so
    // the second validator's message is now expected.
    edit.SetWindowText(L"nobody");
    EXPECT_FALSE(edit.Validate());
    ASSERT_EQ(edit.m_vecBalloons.size(), 2u);
    EXPECT_EQ(Utf8(edit.m_vecBalloons[1].text.c_str()), Utf8(Text(kAccountMessage)));

    edit.SetWindowText(L"some@body.jp");
    EXPECT_TRUE(edit.IsValid());
    EXPECT_EQ(edit.m_vecBalloons.size(), 2u);

    edit.RemoveAllValidators();
    edit.SetWindowText(L"");
    // The same empty text failed above; with no validators left it passes.
    EXPECT_TRUE(edit.IsValid());

    edit.ShowBalloonTip(L"t", L"x");
    // ShowErrorTip takes only the text and uses the edit's m_strBalloonTitle as title, whereas
    // ShowBalloonTip is given both.
    edit.ShowErrorTip(L"only text");
    ASSERT_EQ(edit.m_vecBalloons.size(), 4u);
    EXPECT_EQ(Utf8(edit.m_vecBalloons[3].title.c_str()), Utf8(L"タイトル"));
}

// The client area is one text line centred vertically, and lies inside the edit's border on the
// left and right (at least one pixel in): the text band never paints over the border.
TEST_F(EditTest, ClientAreaIsOneLineCentredInsideTheBorder)
{
    struct Row {
        int nHeight;
        bool centred;
        DWORD dwExStyle;
        DWORD dwStyle;
        // In the last row the edit has no border at all, and the client area must still start one
        // pixel in.
        int nSide;  // the border's width left and right, or the least inset
    } rows[] = {
        {30, true, WS_EX_CLIENTEDGE, 0, ::GetSystemMetrics(SM_CXEDGE)},
        {31, true, WS_EX_CLIENTEDGE, 0, ::GetSystemMetrics(SM_CXEDGE)},
        {8, false, WS_EX_CLIENTEDGE, 0, ::GetSystemMetrics(SM_CXEDGE)},
        {30, true, 0, WS_BORDER, ::GetSystemMetrics(SM_CXBORDER)},
        {30, true, 0, 0, 1},
    };
    for (const Row& row : rows) {
        CEditEx edit;
        ASSERT_TRUE(edit.SubclassWindow(MakeEdit(row.nHeight, row.dwExStyle, row.dwStyle)));
        // The expected margins are measured with this font, so the edit must have it before
        // UpdateFrame works out the client area.
        edit.SetFont(m_hFont);
        edit.UpdateFrame();

        SIZE size = {};
        HDC hDC = ::GetDC(edit);
        // A DC from GetDC starts with the system font, so the edit's font has to be selected for
        // the measurement to match.
        const HGDIOBJ hOld = ::SelectObject(hDC, m_hFont);
        ::GetTextExtentPoint32W(hDC, L"ABC", 3, &size);
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(edit, hDC);

        RECT rcWindow = {};
        RECT rcClient = {};
        edit.GetWindowRect(&rcWindow);
        edit.GetClientRect(&rcClient);
        // Both rectangles have to be in screen coordinates before they are subtracted.
        edit.ClientToScreen(&rcClient);
        EXPECT_EQ(rcClient.left - rcWindow.left, row.nSide) << row.nHeight << " " << row.dwExStyle;
        EXPECT_EQ(rcWindow.right - rcClient.right, row.nSide) << row.nHeight << " " << row.dwExStyle;
        if (row.centred) {
            // The division rounds down and the same margin is expected above and below, so an odd
            // remainder goes to the client area. With a line of 12, a height of 30 gives margins
            // of 9 and a client height of 12, and 31 gives 9 and 13.
            const int m = (row.nHeight - size.cy) / 2;
            EXPECT_EQ(rcClient.top - rcWindow.top, m) << row.nHeight;
            EXPECT_EQ(rcWindow.bottom - rcClient.bottom, m) << row.nHeight;
        } else {
            // An edit of 8 pixels is lower than a text line, so nothing is cut off and the client
            // area keeps the full height.
            EXPECT_EQ(rcClient.bottom - rcClient.top, row.nHeight) << row.nHeight;
        }
        // The C++ object ends with this pass of the loop, so its window is destroyed first.
        edit.DestroyWindow();
    }
}

TEST_F(EditTest, CueShowsOnlyWhileEmptyEnabledAndUnfocused)
{
    constexpr COLORREF kCue = RGB(255, 0, 0);
    CEditEx edit;
    ASSERT_TRUE(edit.SubclassWindow(MakeEdit(30)));
    edit.SetFont(m_hFont);
    edit.UpdateFrame();
    edit.SetCueText(L"メールアドレス");
    edit.m_crCue = kCue;
    ::SetFocus(m_hParent);

    // Each call takes a new picture of the edit and counts the pixels in exactly the cue colour,
    // which differs from the canvas colour (1, 2, 3).
    auto cuePixels = [&] { return uitest::ClientPicture(edit, RGB(1, 2, 3), WM_PAINT).Count(kCue); };
    EXPECT_GT(cuePixels(), 10);

    edit.SetFocus();
    EXPECT_EQ(cuePixels(), 0);
    ::SetFocus(m_hParent);
    EXPECT_GT(cuePixels(), 10);

    // The edit is still empty and unfocused, so only its disabled state can hide the cue. It is
    // enabled again before the next step for the same reason: one condition is tested at a time.
    edit.EnableWindow(FALSE);
    EXPECT_EQ(cuePixels(), 0);
    edit.EnableWindow(TRUE);

    edit.SetWindowText(L"x");
    EXPECT_EQ(cuePixels(), 0);
    edit.SetWindowText(L"");
    // Everything that lets a cue show holds again here, but there is no text to draw.
    edit.SetCueText(L"");
    EXPECT_EQ(cuePixels(), 0);
}

// A cue painted by the final class instead of the mix-in.
class COwnCueEdit : public ATL::CWindowImpl<COwnCueEdit, WTL::CEditT<ATL::CWindow>>, public CEditExImpl<COwnCueEdit> {
public:
    int m_nPaints = 0;
    // The mix-in receives the final class as its template argument and can reach this method
    // through it.
    void DoPaint(HDC) { ++m_nPaints; }
    BEGIN_MSG_MAP(COwnCueEdit)
        CHAIN_MSG_MAP(CEditExImpl<COwnCueEdit>)
    END_MSG_MAP()
};

TEST_F(EditTest, FinalClassCanPaintTheCue)
{
    COwnCueEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(MakeEdit(30)));
    edit.SetCueText(L"filter");
    ::SetFocus(m_hParent);
    // Building the picture sends the paint, and the cue must be painted exactly once for it.
    uitest::ClientPicture picture(edit, RGB(1, 2, 3), WM_PAINT);
    EXPECT_EQ(edit.m_nPaints, 1);
}

// The plain validating edit: the edit commands act on a subclassed edit; an edit only named by
// assignment keeps its own window procedure, also after the object is gone.
TEST_F(EditTest, PlainEditAnswersEditCommandsOnlyWhenSubclassed)
{
    CValidateEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(MakeEdit(24)));
    edit.SetWindowText(L"パスワード");
    // A high word and lParam of 0 make the command look like one from a menu.
    auto command = [&](WORD wId) { edit.SendMessage(WM_COMMAND, MAKEWPARAM(wId, 0), 0); };
    command(ID_EDIT_SELECT_ALL);
    // Starting at -1 shows that GetSel really writes both values.
    int nStart = -1, nEnd = -1;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    EXPECT_EQ(5, nEnd);
    edit.SetSel(0, 2);
    // Only the first two of the five characters are selected, so three remain. The undo below
    // brings the two back, so the deletion has to be one that the edit can undo.
    command(ID_EDIT_CLEAR);
    CString strText;
    edit.GetWindowText(strText);
    EXPECT_EQ(Utf8(L"ワード"), Utf8(strText));
    command(ID_EDIT_UNDO);
    edit.GetWindowText(strText);
    EXPECT_EQ(Utf8(L"パスワード"), Utf8(strText));
    command(ID_EDIT_CLEAR_ALL);
    EXPECT_EQ(0, edit.GetWindowTextLength());
    edit.AddValidator(new CRequiredValidator(kRequiredMessage));
    EXPECT_FALSE(edit.IsValid());

    HWND hNamed = MakeEdit(24);
    // Subclassing would replace this procedure, so comparing it later shows whether the object has
    // hooked the window.
    const LONG_PTR pfnOwn = ::GetWindowLongPtrW(hNamed, GWLP_WNDPROC);
    {
        // The inner block ends the object's life before the last two checks, which show that its
        // destructor neither destroys the window nor changes its procedure.
        CValidateEdit named;
        named = hNamed;
        EXPECT_EQ(hNamed, named.m_hWnd);
        EXPECT_EQ(pfnOwn, ::GetWindowLongPtrW(hNamed, GWLP_WNDPROC));
        ::SetWindowTextW(hNamed, L"abc");
        named.SendMessage(WM_COMMAND, MAKEWPARAM(ID_EDIT_CLEAR_ALL, 0), 0);
        EXPECT_EQ(3, ::GetWindowTextLengthW(hNamed)) << "the system edit ignores the command";
    }
    EXPECT_TRUE(::IsWindow(hNamed));
    EXPECT_EQ(pfnOwn, ::GetWindowLongPtrW(hNamed, GWLP_WNDPROC));
}

}  // namespace

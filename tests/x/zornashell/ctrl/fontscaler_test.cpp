// The dialog font scaler on dialogs made from the test program's own templates: fonts by
// GetObject, control rectangles from base units measured with the same font.
#include "ctrl/dlgfontscaler.h"

#include "skingui/skinctrlx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK InertProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class Dialog {
public:
    explicit Dialog(UINT id, HWND hParent = nullptr)
        : m_hWnd(::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), hParent, InertProc, 0))
    {
    }
    ~Dialog() { ::DestroyWindow(m_hWnd); }
    operator HWND() const { return m_hWnd; }
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

    // Every control squeezed into the corner and the dialog shrunk: what the scaler lays out
    // shows.
    void Scramble() const
    {
        for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
            ::MoveWindow(h, 0, 0, 1, 1, FALSE);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    HWND m_hWnd;
};

HFONT FontOf(HWND hWnd) { return reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0)); }

LOGFONTW LogFontOf(HWND hWnd)
{
    LOGFONTW lf = {};
    ::GetObjectW(FontOf(hWnd), sizeof(lf), &lf);
    return lf;
}

// A dialog keeps the font it was made with as its WM_GETFONT answer (the dialog manager does not
// store WM_SETFONT); its controls do, so the scaler's font is read from them.

// Dialog units to pixels as the Part defines them, with base units measured from the font.
struct Units {
    int baseX, baseY;
    explicit Units(HFONT font)
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52, &size);
        TEXTMETRICW tm = {};
        ::GetTextMetricsW(dc, &tm);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        baseX = (size.cx / 26 + 1) / 2;
        baseY = tm.tmHeight;
    }
    int X(int u) const { return static_cast<int>(u * baseX / 4.0 + 0.5); }
    int Y(int u) const { return static_cast<int>(u * baseY / 8.0 + 0.5); }
    RECT Rect(int x, int y, int cx, int cy) const { return {X(x), Y(y), X(x) + X(cx), Y(y) + Y(cy)}; }
};

RECT RectInParent(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::string Str(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

TEST(DlgFontScaler, TemplateFontsAtNinetySixDotsPerInch)
{
    const struct {
        UINT id;
        int item;
        LONG height;
        LONG weight;
        BYTE italic;
        const wchar_t* face;
    } cases[] = {
        {1001, 11, -12, 400, 0, L"MS UI Gothic"},  // 9 points
        {1002, 21, -11, 700, 1, L"MS UI Gothic"},  // 8 points: 10.67 rounded half up
        {1003, 31, -11, 400, 0, L"Tahoma"},        // no font in the template
        {1004, 41, -12, 0, 0, L"MS UI Gothic"},    // a classic template names no weight
    };
    for (const auto& c : cases) {
        Dialog dialog(c.id);
        ASSERT_NE(nullptr, static_cast<HWND>(dialog)) << c.id;
        CDlgFontScaler scaler;
        ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, c.id, 96.0));
        const LOGFONTW lf = LogFontOf(dialog.Item(c.item));
        EXPECT_EQ(c.height, lf.lfHeight) << c.id;
        EXPECT_EQ(c.weight, lf.lfWeight) << c.id;
        EXPECT_EQ(c.italic, lf.lfItalic) << c.id;
        EXPECT_STREQ(c.face, lf.lfFaceName) << c.id;
    }
}

TEST(DlgFontScaler, LaysOutTheDialogAndItsControlsInMeasuredDialogUnits)
{
    for (UINT id : {1001u, 1004u}) {
        Dialog dialog(id);
        dialog.Scramble();
        const int first = id == 1001 ? 11 : 41;
        const HFONT before = FontOf(dialog);
        CDlgFontScaler scaler;
        ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, id, 96.0));
        const HFONT font = FontOf(dialog.Item(first));
        ASSERT_NE(before, font);
        const Units units(font);

        RECT client = {};
        ::GetClientRect(dialog, &client);
        EXPECT_EQ(units.X(id == 1001 ? 200 : 120), client.right) << id;
        EXPECT_EQ(units.Y(id == 1001 ? 100 : 60), client.bottom) << id;
        struct ExpectedItem {
            int id;
            RECT rc;
        };
        const std::vector<ExpectedItem> items =
            id == 1001 ? std::vector<ExpectedItem>{{11, units.Rect(7, 7, 100, 10)},
                                                   {12, units.Rect(7, 30, 50, 14)},
                                                   {13, units.Rect(7, 50, 80, 12)}}
                       : std::vector<ExpectedItem>{{41, units.Rect(4, 6, 40, 8)}, {42, units.Rect(10, 20, 30, 8)}};
        for (const ExpectedItem& item : items) {
            EXPECT_EQ(Str(item.rc), Str(RectInParent(dialog.Item(item.id)))) << id << " item " << item.id;
            EXPECT_EQ(font, FontOf(dialog.Item(item.id))) << id << " item " << item.id;
        }

        // Detached: the old font everywhere, the new layout kept, the created font gone.
        const RECT laidOut = RectInParent(dialog.Item(first));
        scaler.Detach();
        EXPECT_EQ(before, FontOf(dialog));
        EXPECT_EQ(before, FontOf(dialog.Item(first)));
        EXPECT_EQ(Str(laidOut), Str(RectInParent(dialog.Item(first))));
        EXPECT_EQ(0u, ::GetObjectType(font));
        scaler.Detach();  // detached: nothing happens
    }
}

TEST(DlgFontScaler, APageStaysWhereItIsInItsParent)
{
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 80, 400, 300, nullptr, nullptr, nullptr, nullptr);
    {
        Dialog page(1005, parent);
        ASSERT_NE(nullptr, static_cast<HWND>(page));
        ::SetWindowPos(page, nullptr, 30, 20, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
        CDlgFontScaler scaler;
        ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), page, 1005, 96.0));
        const RECT rc = RectInParent(page);
        EXPECT_EQ(30, rc.left);
        EXPECT_EQ(20, rc.top);
        const Units units(FontOf(page.Item(51)));
        EXPECT_EQ(units.X(100), rc.right - rc.left);
        EXPECT_EQ(units.Y(50), rc.bottom - rc.top);
    }
    ::DestroyWindow(parent);
}

TEST(DlgFontScaler, AMissingControlEndsTheWalk)
{
    Dialog dialog(1001);
    dialog.Scramble();
    const HFONT before = FontOf(dialog);
    ::DestroyWindow(dialog.Item(12));
    CDlgFontScaler scaler;
    ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 1001, 96.0));
    EXPECT_NE(before, FontOf(dialog.Item(11)));
    EXPECT_NE("0,0,1,1", Str(RectInParent(dialog.Item(11))));
    EXPECT_EQ("0,0,1,1", Str(RectInParent(dialog.Item(13)))) << "the item after the missing one was moved";
    EXPECT_EQ(before, FontOf(dialog.Item(13)));
}

TEST(DlgFontScaler, AttachingAgainKeepsOneFontAndAMissingTemplateChangesNothing)
{
    Dialog dialog(1001);
    const HFONT original = FontOf(dialog.Item(11));
    CDlgFontScaler scaler;
    ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 1001, 96.0));
    const HFONT first = FontOf(dialog.Item(11));
    ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 1001, 96.0));
    EXPECT_EQ(0u, ::GetObjectType(first)) << "the first created font is still alive";
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), ::GetObjectType(FontOf(dialog.Item(11))));
    scaler.Detach();
    EXPECT_EQ(original, FontOf(dialog.Item(11))) << "the font before the first attach is back";

    EXPECT_FALSE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 9999, 96.0));
    EXPECT_EQ(original, FontOf(dialog.Item(11)));
}

// The columns from the left of the first to the right of the last that hold a dark pixel, in a
// picture of the window painted through WM_PRINTCLIENT on white, or of the text drawn alone.
int InkWidth(HWND hWnd, HFONT hTextFont, const wchar_t* szText)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (hTextFont == nullptr) {
        ::SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    } else {
        HGDIOBJ oldFont = ::SelectObject(dc, hTextFont);
        ::DrawTextW(dc, szText, -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
    }
    int left = rc.right, right = -1;
    for (int x = 0; x < rc.right; ++x) {
        for (int y = 0; y < rc.bottom; ++y) {
            const COLORREF cr = ::GetPixel(dc, x, y);
            if (GetRValue(cr) + GetGValue(cr) + GetBValue(cr) < 3 * 128) {
                left = std::min(left, x);
                right = x;
                break;
            }
        }
    }
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return right < left ? 0 : right - left + 1;
}

// A mark-up static draws in its parent's font: in a dialog the scaler laid out, the font of that
// layout, not the dialog manager's, which the dialog still answers WM_GETFONT with and which is
// larger on a screen of more dots per inch (here the system's 96 against a scaler's 72).
TEST(DlgFontScaler, AMarkupStaticDrawsInTheFontOfTheLayout)
{
    const wchar_t kText[] = L"一二三四五";
    Dialog dialog(1001);
    CDlgFontScaler scaler;
    ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 1001, 72.0));
    const HFONT layoutFont = FontOf(dialog.Item(11));
    ASSERT_NE(layoutFont, FontOf(dialog));
    SKINGUI::CSkinStatic text;
    ASSERT_TRUE(text.SubclassWindow(dialog.Item(11)));
    text.SetWindowText(kText);
    const int drawn = InkWidth(text, nullptr, kText);
    EXPECT_NEAR(InkWidth(text, layoutFont, kText), drawn, 1);
    EXPECT_GT(InkWidth(text, FontOf(dialog), kText), drawn + 5) << "the dialog manager's font";
    text.UnsubclassWindow();
}

// A dialog whose dialog-manager font is larger than the scaler's, as on a screen of 120 or 144 dots
// per inch, where the system makes the dialog with the template's font at its own resolution and
// the scaler lays it out at 96: here the system's 96 against a scaler's 72. The area is measured
// in the scaler's units, so a template that fits keeps every control where the scaler put it,
// and one that does not is brought in by what it lacks, not by the system's font.
TEST(FitControlsIntoArea, MeasuresTheTemplateInTheUnitsOfTheLayout)
{
    const struct {
        int percent;  // the area against the template in the scaler's units
    } cases[] = {{100}, {80}};
    for (const auto& c : cases) {
        Dialog dialog(1001);
        CDlgFontScaler scaler;
        ASSERT_TRUE(scaler.Attach(::GetModuleHandleW(nullptr), dialog, 1001, 72.0));
        const Units units(FontOf(dialog.Item(11)));
        const RECT before = RectInParent(dialog.Item(13));
        const SIZE area = {units.X(200) * c.percent / 100, units.Y(100) * c.percent / 100};
        FitControlsIntoArea(dialog, {200, 100}, area);
        const RECT after = RectInParent(dialog.Item(13));
        EXPECT_NEAR(before.right * c.percent / 100, after.right, 1) << c.percent;
        EXPECT_NEAR(before.bottom * c.percent / 100, after.bottom, 1) << c.percent;
        EXPECT_LE(after.right, area.cx) << c.percent;
    }
}

}  // namespace

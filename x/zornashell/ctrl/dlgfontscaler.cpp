/*
 * Parses a dialog template from the module's resources, converts its dialog units to pixels with a
 * font created for it, and applies both to the live window. Attach loads the template, sets the
 * font, measures it on the dialog and then walks the child windows alongside the template items;
 * Detach loads the template again to repeat that walk with the earlier font. Two window properties
 * carry the unit size from Attach to FitControlsIntoArea, which updates them after shrinking the
 * layout. For a scaled dialog, Attach must therefore run before the fitting.
 */
#include "ctrl/dlgfontscaler.h"

#include "skingui/layoutdpi.h"

#include <atlgdi.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the scaler reads of a dialog template (classic DLGTEMPLATE or extended DLGTEMPLATEEX).
struct TemplateItem {
    DWORD id;
    short x, y, cx, cy;
};

// The defaults serve a template without DS_SETFONT, which holds no font description: Attach then
// creates 8-point Tahoma of normal weight.
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    bool hasMenu = false;
    WORD pointSize = 8;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    std::wstring face = L"Tahoma";
    std::vector<TemplateItem> items;
};

// Reads a template from its bytes, never past their end.
class TemplateReader {
public:
    TemplateReader(const BYTE* pData, DWORD cbData) : m_p(pData), m_cb(cbData) {}

    // Goes front to back, because the strings have no fixed length and each offset depends on what
    // came before. On false, out may be partly filled and must not be used.
    bool Read(DialogTemplate& out)
    {
        WORD version = 0, signature = 0;
        if (!Peek(0, version) || !Peek(2, signature))
            return false;
        // A classic template has its style in these four bytes. Peek leaves m_pos at 0, so the
        // classic branch can still take them as the style.
        const bool extended = version == 1 && signature == 0xFFFF;
        WORD count = 0;
        if (extended) {
            m_pos = 8;  // version, signature, help id
            if (!Take(out.exStyle) || !Take(out.style) || !Take(count))
                return false;
        } else if (!Take(out.style) || !Take(out.exStyle) || !Take(count)) {
            return false;
        }
        short x = 0, y = 0;
        if (!Take(x) || !Take(y) || !Take(out.cx) || !Take(out.cy))
            return false;
        bool isNone = false;
        if (!SkipNameOrOrdinal(&isNone))  // menu
            return false;
        out.hasMenu = !isNone;
        if (!SkipNameOrOrdinal() || !SkipNameOrOrdinal())  // window class, title
            return false;
        // The font fields exist only with this style bit; taking them without it would shift the
        // reading of the items.
        if (out.style & DS_SETFONT) {
            // A classic template stores no weight, and 0 makes CreateFontW choose its default one.
            out.weight = 0;
            if (!Take(out.pointSize))
                return false;
            if (extended) {
                BYTE charset = 0;
                if (!Take(out.weight) || !Take(out.italic) || !Take(charset))
                    return false;
            }
            if (!TakeString(out.face))
                return false;
        }
        // A negative 16-bit point size counts by its magnitude.
        if (out.pointSize > 0x7FFF)
            out.pointSize = static_cast<WORD>(-static_cast<short>(out.pointSize));

        for (WORD i = 0; i < count; ++i) {
            TemplateItem item = {};
            // Items start on a four-byte boundary from the template's start: position 46 moves to
            // 48, while 48 stays. This may step past the end, which the next Take detects.
            m_pos = (m_pos + 3) & ~static_cast<size_t>(3);
            DWORD style = 0, exStyle = 0, helpId = 0;
            if (extended) {
                if (!Take(helpId) || !Take(exStyle) || !Take(style) || !Take(item.x) || !Take(item.y) ||
                    !Take(item.cx) || !Take(item.cy) || !Take(item.id))
                    return false;
            } else {
                WORD id = 0;
                if (!Take(style) || !Take(exStyle) || !Take(item.x) || !Take(item.y) || !Take(item.cx) ||
                    !Take(item.cy) || !Take(id))
                    return false;
                item.id = id;
            }
            // Class, title and creation data are not kept, but must be stepped over to find the
            // next item.
            WORD extra = 0;
            if (!SkipNameOrOrdinal() || !SkipNameOrOrdinal() || !Take(extra) || !Skip(extra))
                return false;
            out.items.push_back(item);
        }
        return true;
    }

private:
    template <class V>
    bool Peek(size_t pos, V& value) const
    {
        // The first test keeps the unsigned subtraction from wrapping when pos already lies past
        // the end.
        if (pos > m_cb || m_cb - pos < sizeof(V))
            return false;
        std::memcpy(&value, m_p + pos, sizeof(V));
        return true;
    }
    template <class V>
    bool Take(V& value)
    {
        if (!Peek(m_pos, value))
            return false;
        m_pos += sizeof(V);
        return true;
    }
    bool Skip(size_t cb)
    {
        if (m_pos > m_cb || m_cb - m_pos < cb)
            return false;
        m_pos += cb;
        return true;
    }
    bool TakeString(std::wstring& text)
    {
        text.clear();
        for (WCHAR ch = 0; Take(ch);) {
            if (ch == 0)
                return true;
            text += ch;
        }
        return false;
    }
    // 0 (none), 0xFFFF and an ordinal, or a zero-terminated string.
    bool SkipNameOrOrdinal(bool* pIsNone = nullptr)
    {
        WORD first = 0;
        if (!Peek(m_pos, first))
            return false;
        if (pIsNone != nullptr)
            *pIsNone = first == 0;
        // The marker and its ordinal take two bytes each. A leading 0 needs no case of its own:
        // TakeString consumes it as an empty string.
        if (first == 0xFFFF)
            return Skip(4);
        std::wstring ignored;
        return TakeString(ignored);
    }

    const BYTE* m_p;
    size_t m_cb;
    size_t m_pos = 0;
};

bool LoadTemplate(HINSTANCE hInstance, UINT nTemplateId, DialogTemplate& out)
{
    HRSRC hResource = ::FindResourceW(hInstance, MAKEINTRESOURCEW(nTemplateId), RT_DIALOG);
    if (hResource == nullptr)
        return false;
    const DWORD cb = ::SizeofResource(hInstance, hResource);
    HGLOBAL hLoaded = ::LoadResource(hInstance, hResource);
    // Resource memory belongs to the module, so nothing is freed here; the reader copies out what
    // it keeps.
    const void* pData = hLoaded != nullptr ? ::LockResource(hLoaded) : nullptr;
    return pData != nullptr && TemplateReader(static_cast<const BYTE*>(pData), cb).Read(out);
}

// Dialog units to pixels with the base units measured from the font.
struct DialogUnits {
    int baseWidth = 0;
    int baseHeight = 0;
    // Rounds to the nearest pixel: with a base width of 6, 7 units are 10.5 pixels and become 11.
    int X(int units) const { return static_cast<int>(units * baseWidth / 4.0 + 0.5); }
    int Y(int units) const { return static_cast<int>(units * baseHeight / 8.0 + 0.5); }
};

DialogUnits MeasureUnits(HWND hDlg, HFONT hFont)
{
    static const wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    DialogUnits units;
    WTL::CClientDC dc(hDlg);
    HFONT hOld = dc.SelectFont(hFont);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc, &tm);
    dc.SelectFont(hOld);
    // The average letter width, rounded to the nearest pixel: 52 letters spanning 338 pixels give
    // 338 / 26 = 13, then (13 + 1) / 2 = 7.
    units.baseWidth = (extent.cx / 26 + 1) / 2;
    units.baseHeight = tm.tmHeight;
    return units;
}

// Calls visit(window, item) for the template's items in order, each matched with the first
// following sibling (from the dialog's first child for the first item) that has the item's id;
// the walk ends at the first item without such a window.
template <class Visit>
void WalkItems(HWND hDlg, const DialogTemplate& dlg, Visit visit)
{
    HWND hStart = ::GetWindow(hDlg, GW_CHILD);
    for (const TemplateItem& item : dlg.items) {
        HWND hFound = hStart;
        while (hFound != nullptr && static_cast<DWORD>(::GetDlgCtrlID(hFound)) != item.id)
            hFound = ::GetWindow(hFound, GW_HWNDNEXT);
        if (hFound == nullptr)
            return;
        visit(hFound, item);
        // Continuing behind the window just visited lets several items share one id, as static
        // texts often do, and still get a window each.
        hStart = ::GetWindow(hFound, GW_HWNDNEXT);
    }
}

// The numbers are stored in the handle values themselves, so there is nothing to free. A missing
// property reads back as 0, which TemplateInPixels takes as no scaler layout.
void SetLayoutUnit(HWND hDlg, int nX1000, int nY1000)
{
    ::SetPropW(hDlg, kLayoutUnitXProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(nX1000)));
    ::SetPropW(hDlg, kLayoutUnitYProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(nY1000)));
}

// The template's size in pixels as the dialog's controls were laid out: in the scaler's units when
// it laid them out, otherwise in the dialog manager's.
bool TemplateInPixels(HWND hDlg, SIZE templateUnits, SIZE& out, int& nX1000, int& nY1000)
{
    nX1000 = static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(hDlg, kLayoutUnitXProp)));
    nY1000 = static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(hDlg, kLayoutUnitYProp)));
    if (nX1000 > 0 && nY1000 > 0) {
        // Rounded, with 64-bit products against overflow: 201 units at 1625 thousandths are
        // 326.625 pixels and become 327.
        out = {static_cast<LONG>((static_cast<LONGLONG>(templateUnits.cx) * nX1000 + 500) / 1000),
               static_cast<LONG>((static_cast<LONGLONG>(templateUnits.cy) * nY1000 + 500) / 1000)};
        return true;
    }
    RECT rc = {0, 0, templateUnits.cx, templateUnits.cy};
    if (!::MapDialogRect(hDlg, &rc))
        return false;
    out = {rc.right, rc.bottom};
    return true;
}

}  // namespace

CDlgFontScaler::~CDlgFontScaler() { Detach(); }

BOOL CDlgFontScaler::Attach(HINSTANCE hInstance, HWND hDlg, UINT nTemplateId, double dDpi)
{
    // Comes first because the members hold one attachment; overwriting them would leak the old
    // font and lose the font to restore.
    Detach();
    DialogTemplate dlg;
    if (!::IsWindow(hDlg) || !LoadTemplate(hInstance, nTemplateId, dlg))
        return FALSE;

    // Points to pixels at 72 points per inch: 8 points at 96 dots per inch are 10.67, so 11. The
    // minus sign asks for character height without internal leading.
    const int nHeight = -static_cast<int>(dlg.pointSize * dDpi / 72 + 0.5);
    m_hFont = ::CreateFontW(nHeight, 0, 0, 0, dlg.weight, dlg.italic, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, dlg.face.c_str());
    if (m_hFont == nullptr)
        return FALSE;
    m_hInstance = hInstance;
    m_hWnd = hDlg;
    m_nTemplateId = nTemplateId;
    // Must be asked before WM_SETFONT replaces the answer. NULL means the system font and is
    // equally valid to send back in Detach.
    m_hOldFont = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
    ::SendMessageW(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    ::SetPropW(hDlg, SKINGUI::kLayoutFontProp, m_hFont);

    const DialogUnits units = MeasureUnits(hDlg, m_hFont);

    // The dialog: the template's client size where its client area is now.
    RECT rc = {};
    ::GetClientRect(hDlg, &rc);
    rc.right = rc.left + units.X(dlg.cx);
    rc.bottom = rc.top + units.Y(dlg.cy);
    ::MapWindowPoints(hDlg, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    ::AdjustWindowRectEx(&rc, dlg.style, dlg.hasMenu, dlg.exStyle);
    // A child dialog (a page) moves in its parent's client coordinates.
    const HWND hParent = (::GetWindowLongW(hDlg, GWL_STYLE) & WS_CHILD) ? ::GetParent(hDlg) : nullptr;
    // GetParent returns the owner for a window that is not a child, hence the style test above;
    // without a parent the rectangle stays in screen coordinates.
    if (hParent != nullptr)
        ::MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
    ::MoveWindow(hDlg, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);

    WalkItems(hDlg, dlg, [&](HWND hItem, const TemplateItem& item) {
        ::MoveWindow(hItem, units.X(item.x), units.Y(item.y), units.X(item.cx), units.Y(item.cy), TRUE);
        ::SendMessageW(hItem, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    });
    // Base units of 6 by 13 pixels are stored as 1500 and 1625, the size of one dialog unit in
    // thousandths of a pixel.
    SetLayoutUnit(hDlg, units.baseWidth * 1000 / 4, units.baseHeight * 1000 / 8);
    return TRUE;
}

void CDlgFontScaler::Detach()
{
    // The font handle doubles as the attached flag, so a second Detach, or the destructor after an
    // explicit one, does nothing.
    if (m_hFont == nullptr)
        return;
    // The windows must let go of the font, and the property naming it must go, before
    // DeleteObject. If the dialog is already destroyed, only the font is left to release.
    if (::IsWindow(m_hWnd)) {
        ::RemovePropW(m_hWnd, kLayoutUnitXProp);
        ::RemovePropW(m_hWnd, kLayoutUnitYProp);
        ::RemovePropW(m_hWnd, SKINGUI::kLayoutFontProp);
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hOldFont), TRUE);
        DialogTemplate dlg;
        if (LoadTemplate(m_hInstance, m_nTemplateId, dlg)) {
            WalkItems(m_hWnd, dlg, [&](HWND hItem, const TemplateItem&) {
                ::SendMessageW(hItem, WM_SETFONT, reinterpret_cast<WPARAM>(m_hOldFont), TRUE);
            });
        }
    }
    ::DeleteObject(m_hFont);
    m_hFont = nullptr;
    m_hOldFont = nullptr;
    m_hWnd = nullptr;
    m_hInstance = nullptr;
    m_nTemplateId = 0;
}

void FitControlsIntoArea(HWND hDlg, SIZE templateUnits, SIZE area)
{
    SIZE design = {};
    int nX1000 = 0, nY1000 = 0;
    if (!::IsWindow(hDlg) || !TemplateInPixels(hDlg, templateUnits, design, nX1000, nY1000) ||
        (design.cx <= area.cx && design.cy <= area.cy))
        return;
    // Each axis shrinks on its own and is never enlarged; one that fits keeps the factor 1.
    const double dx = design.cx > area.cx ? static_cast<double>(area.cx) / design.cx : 1.0;
    const double dy = design.cy > area.cy ? static_cast<double>(area.cy) / design.cy : 1.0;
    auto scale = [](LONG v, double d) { return static_cast<int>(v * d + 0.5); };
    for (HWND hCtrl = ::GetWindow(hDlg, GW_CHILD); hCtrl; hCtrl = ::GetWindow(hCtrl, GW_HWNDNEXT)) {
        RECT rc = {};
        ::GetWindowRect(hCtrl, &rc);
        ::MapWindowPoints(NULL, hDlg, reinterpret_cast<POINT*>(&rc), 2);
        // Scaling the edges instead of the size keeps neighbours touching: at 0.8, edges 12 and 23
        // become 10 and 18, and a control starting at 23 also starts at 18.
        int cy = scale(rc.bottom, dy) - scale(rc.top, dy);
        WCHAR szClass[16] = {};
        ::GetClassNameW(hCtrl, szClass, _countof(szClass));
        // The window rectangle of a drop-down combo box covers its closed field only, while the
        // height passed to SetWindowPos includes the list. Using the closed height would leave the
        // list no room.
        RECT rcDropped = {};
        if (lstrcmpiW(szClass, WC_COMBOBOXW) == 0 &&
            ::SendMessageW(hCtrl, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rcDropped)) &&
            rcDropped.bottom > rcDropped.top)
            cy = rcDropped.bottom - rcDropped.top;
        ::SetWindowPos(hCtrl, NULL, scale(rc.left, dx), scale(rc.top, dy), scale(rc.right, dx) - scale(rc.left, dx),
                       cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Records the shrunken units so that a repeated call measures the new layout: 200 units at
    // 1625 are 325 pixels; fitted into 300, the unit becomes 1500 and the template fits. Without
    // the properties nothing is recorded, and a repeated call would shrink again.
    if (nX1000 > 0 && nY1000 > 0)
        SetLayoutUnit(hDlg, scale(nX1000, dx), scale(nY1000, dy));
}

void FitControlsIntoUsersArea(HWND hDlg, HWND hArea)
{
    RECT rc = {};
    if (!::GetClientRect(hArea, &rc))
        return;
    const SIZE area = {rc.right, rc.bottom};
    // A 300-pixel width counts as 200 units. If the dialog was laid out at 1500 per unit it fits
    // and nothing moves; at 1625 it needs 325 pixels and is shrunk.
    FitControlsIntoArea(hDlg, {area.cx * 1000 / kUsersDialogUnit1000, area.cy * 1000 / kUsersDialogUnit1000}, area);
}

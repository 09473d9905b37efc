// tourprobe.dll: the hook the tour puts on a window's thread (tourprobe.h).
#include "tourprobe.h"

#include "tourexplorer.h"

#include "ctrl/dlgfontscaler.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCheckBoxGap = 4;      // between a check box's square and its text
constexpr int kGroupBoxIndent = 10;  // the group box's line before and after its title
constexpr int kLineShown = 4;        // a line counts as shown when all but a quarter of it is
// A dialog unit on a user's machine, in thousandths of a pixel, across: the templates' font has
// base units of 6 by 12 pixels at 96 dots per inch, a unit of 1.5 pixels each way.
constexpr int kUsersUnit = 1500;

std::wstring ClassOf(HWND hWnd)
{
    wchar_t szClass[64] = {};
    GetClassNameW(hWnd, szClass, _countof(szClass));
    return szClass;
}

std::wstring TextOf(HWND hWnd)
{
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(hWnd)) + 1);
    GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size()));
    std::wstring str(text.data());
    // The link labels mark their links with <a>...</a>, which they do not show.
    for (const wchar_t* szTag : {L"<a>", L"</a>"}) {
        for (size_t n; (n = str.find(szTag)) != std::wstring::npos;)
            str.erase(n, wcslen(szTag));
    }
    return str;
}

SIZE Measure(HDC hdc, const std::wstring& strText, UINT uFormat, int nWidth)
{
    RECT rc = {0, 0, nWidth, 0};
    DrawTextW(hdc, strText.c_str(), static_cast<int>(strText.size()), &rc, uFormat | DT_CALCRECT);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// The dialog whose template laid the control out, and how much wider the control is in this
// prefix than on a user's machine, in thousandths. A control of a dialog template is as wide as
// its dialog units, and this prefix's substitutes for the templates' fonts have wider Latin
// letters, so a unit is wider here than on a user's machine while a Japanese character is as
// wide: its text is judged in the room a user's machine gives it. A layout the dialog font scaler
// made is in 96-dot units (its dialog carries their size). A dialog the system lays out alone
// (a property sheet's frame) is judged as it shows here. No dialog and 1000 for a window not laid
// out by the scaler.
struct Layout {
    HWND hDlg = nullptr;
    int nWider = 1000;
};

Layout LayoutOf(HWND hCtrl)
{
    for (HWND hParent = GetParent(hCtrl); hParent; hParent = GetParent(hParent)) {
        const int nX1000 = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(hParent, kLayoutUnitXProp)));
        if (nX1000 > 0)
            return {hParent, std::max(nX1000 * 1000 / kUsersUnit, 1)};
        if (!(GetWindowLongW(hParent, GWL_STYLE) & WS_CHILD))
            break;
    }
    return Layout();
}

// The width of the control's client area and how much of it its parents leave visible, in a
// user's pixels across: the control stands where a user's machine puts it in its dialog (its
// place and size in the dialog's units), and the dialog and the windows around it keep their
// pixel sizes (a picture's). A control that reaches past the edge of a parent's client area is cut
// there.
struct Room {
    LONG nOwn;  // the client area's width
    SIZE has;   // what shows of it
};

Room RoomOf(HWND hCtrl, const Layout& layout)
{
    RECT rcWhole = {}, rcClient = {};
    GetWindowRect(hCtrl, &rcWhole);
    GetClientRect(hCtrl, &rcClient);
    const LONG nFrameX = (rcWhole.right - rcWhole.left) - rcClient.right;
    const LONG nFrameY = (rcWhole.bottom - rcWhole.top) - rcClient.bottom;
    // Inside the dialog every window stands in its units (a panel the program moved its controls
    // into is a control of the template too).
    bool bInDialog = layout.hDlg != nullptr;
    POINT origin = {0, 0};
    if (bInDialog)
        ClientToScreen(layout.hDlg, &origin);
    auto asUsers = [&](RECT rc) {
        if (bInDialog && layout.nWider != 1000) {
            rc.left = origin.x + MulDiv(rc.left - origin.x, 1000, layout.nWider);
            rc.right = origin.x + MulDiv(rc.right - origin.x, 1000, layout.nWider);
        }
        return rc;
    };
    RECT rc = asUsers(rcWhole);
    const LONG nWhole = rc.right - rc.left;
    for (HWND hParent = GetParent(hCtrl); hParent; hParent = GetParent(hParent)) {
        RECT rcParent = {};
        GetClientRect(hParent, &rcParent);
        MapWindowPoints(hParent, nullptr, reinterpret_cast<POINT*>(&rcParent), 2);
        if (hParent == layout.hDlg)
            bInDialog = false;  // the dialog and what holds it keep their pixel sizes
        rcParent = asUsers(rcParent);
        IntersectRect(&rc, &rc, &rcParent);
        if (!(GetWindowLongW(hParent, GWL_STYLE) & WS_CHILD))
            break;
    }
    Room room;
    room.nOwn = nWhole - nFrameX;
    room.has = {(rc.right - rc.left) - nFrameX, (rc.bottom - rc.top) - nFrameY};
    return room;
}

// Why the text of a standard button or static control does not fit what its parents leave
// visible of it; empty when it fits or is no such control. A single line is measured by its
// width (its height is the font's cell, not the text); wrapped text also by its lines.
std::wstring Misfit(HWND hCtrl, HDC hdc)
{
    const std::wstring strClass = ClassOf(hCtrl);
    const std::wstring strText = TextOf(hCtrl);
    if (strText.empty())
        return std::wstring();
    const LONG lStyle = GetWindowLongW(hCtrl, GWL_STYLE);
    int nExtra = 0;
    UINT uFormat = DT_SINGLELINE;
    enum { kLeft, kCenter, kRight } align = kLeft;
    if (_wcsicmp(strClass.c_str(), L"Button") == 0) {
        const LONG lType = lStyle & BS_TYPEMASK;
        if (lType == BS_OWNERDRAW || (lStyle & (BS_BITMAP | BS_ICON)))
            return std::wstring();
        const bool bBox = !(lStyle & BS_PUSHLIKE) &&
                          (lType == BS_CHECKBOX || lType == BS_AUTOCHECKBOX || lType == BS_RADIOBUTTON ||
                           lType == BS_3STATE || lType == BS_AUTO3STATE || lType == BS_AUTORADIOBUTTON);
        nExtra = bBox ? GetSystemMetrics(SM_CXMENUCHECK) + kCheckBoxGap
                      : (lType == BS_GROUPBOX ? 2 * kGroupBoxIndent : 2 * GetSystemMetrics(SM_CXEDGE) + 2);
        if (lStyle & BS_MULTILINE)
            uFormat = DT_WORDBREAK;
        const LONG lAlign = lStyle & BS_CENTER;
        if (lAlign == BS_CENTER || (lAlign == 0 && !bBox && lType != BS_GROUPBOX))
            align = kCenter;
        else if (lAlign == BS_RIGHT)
            align = kRight;
    } else if (_wcsicmp(strClass.c_str(), L"Static") == 0) {
        const LONG lType = lStyle & SS_TYPEMASK;
        if (lStyle & SS_ELLIPSISMASK)
            return std::wstring();  // cut on purpose, with an ellipsis
        if (lType == SS_LEFT || lType == SS_CENTER || lType == SS_RIGHT)
            uFormat = DT_WORDBREAK;
        else if (lType != SS_SIMPLE && lType != SS_LEFTNOWORDWRAP)
            return std::wstring();
        uFormat |= DT_EXPANDTABS | ((lStyle & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        align = lType == SS_CENTER ? kCenter : (lType == SS_RIGHT ? kRight : kLeft);
    } else {
        return std::wstring();
    }
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hCtrl, WM_GETFONT, 0, 0));
    HGDIOBJ hOld = SelectObject(hdc, hFont ? hFont : GetStockObject(SYSTEM_FONT));
    const int nLine = Measure(hdc, L"A", DT_SINGLELINE, 0).cy;
    // A control the program sized to its text (a link label at its ideal size) is as wide as its
    // text in any font, not as its dialog units.
    Layout layout = LayoutOf(hCtrl);
    RECT rcHere = {};
    GetClientRect(hCtrl, &rcHere);
    if (std::abs(Measure(hdc, strText, (uFormat & ~DT_WORDBREAK) | DT_SINGLELINE, 0).cx + nExtra - rcHere.right) <= 1)
        layout = Layout();
    const Room room = RoomOf(hCtrl, layout);
    const SIZE has = room.has;
    const RECT rcOwn = {0, 0, room.nOwn, 0};  // the control wraps at its own width, whatever shows of it
    const SIZE need = Measure(hdc, strText, uFormat, rcOwn.right - nExtra);
    SelectObject(hdc, hOld);
    // Where the text ends in the control: what the parents cut off on the right must lie beyond.
    const int nEnd = align == kLeft ? need.cx + nExtra
                                    : (align == kCenter ? (rcOwn.right + need.cx + nExtra) / 2 : rcOwn.right);
    bool bFits = need.cx + nExtra <= rcOwn.right && nEnd <= has.cx;
    if ((uFormat & DT_WORDBREAK) && nLine > 0) {
        const int nLinesNeeded = (need.cy + nLine / 2) / nLine;
        const int nLinesShown = (has.cy + nLine / kLineShown) / nLine;
        bFits = bFits && nLinesNeeded <= nLinesShown;
    }
    if (bFits)
        return std::wstring();
    wchar_t szLine[160];
    swprintf(szLine, _countof(szLine), L"%ls %d: needs %ldx%ld, shows %ldx%ld: \"", strClass.c_str(),
             GetDlgCtrlID(hCtrl), need.cx + nExtra, need.cy, has.cx, has.cy);
    return szLine + strText + L"\"";
}

// Why a cell of a report list view (a system list control) does not show its whole text, for
// the rows in sight; empty when every one does. The list cuts a text at its column's width with
// an ellipsis; a column's width is in pixels, its text in the list's font.
constexpr int kCellPadding = 12;  // the list's margins on both sides of a cell's text
constexpr int kRowsJudged = 20;

std::wstring CellMisfit(HWND hList, HDC hdc)
{
    if (_wcsicmp(ClassOf(hList).c_str(), WC_LISTVIEWW) != 0 ||
        (GetWindowLongW(hList, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT)
        return std::wstring();
    const HWND hHeader = ListView_GetHeader(hList);
    const int nColumns = hHeader ? Header_GetItemCount(hHeader) : 0;
    const int nFirst = ListView_GetTopIndex(hList);
    const int nRows = std::min(ListView_GetItemCount(hList) - nFirst, kRowsJudged);
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hList, WM_GETFONT, 0, 0));
    HGDIOBJ hOld = SelectObject(hdc, hFont ? hFont : GetStockObject(DEFAULT_GUI_FONT));
    std::wstring strLines;
    for (int nRow = nFirst; nRow < nFirst + nRows; ++nRow) {
        for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
            wchar_t szText[260] = {};
            ListView_GetItemText(hList, nRow, nColumn, szText, _countof(szText));
            const int nWidth = ListView_GetColumnWidth(hList, nColumn);
            if (szText[0] == 0 || nWidth <= 0)
                continue;
            const SIZE need = Measure(hdc, szText, DT_SINGLELINE | DT_NOPREFIX, 0);
            if (need.cx + kCellPadding <= nWidth)
                continue;
            wchar_t szLine[160];
            swprintf(szLine, _countof(szLine), L"SysListView32 %d: row %d column %d needs %ld, shows %d: \"",
                     GetDlgCtrlID(hList), nRow, nColumn, need.cx + kCellPadding, nWidth);
            strLines += szLine + std::wstring(szText) + L"\"\n";
        }
    }
    SelectObject(hdc, hOld);
    return strLines;
}

// ---- Texts a window draws itself ----
//
// A window that draws its own texts (a heading, a mark-up text, a page) has no control whose text
// and font the probe could read. While the probe has the window repaint, the calls that draw text
// in the program's own modules (those in the program's folder) come through here: each text is
// measured there and then, in the font and on the surface it is drawn with, against the box it is
// drawn into and the part of the surface that shows.

constexpr UINT kCutOnPurpose = DT_CALCRECT | DT_NOCLIP | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;

using DrawTextFn = int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT);
using DrawStringFn = Gdiplus::GpStatus(WINGDIPAPI*)(Gdiplus::GpGraphics*, const WCHAR*, INT, const Gdiplus::GpFont*,
                                                     const Gdiplus::RectF*, const Gdiplus::GpStringFormat*,
                                                     const Gdiplus::GpBrush*);
DrawTextFn g_pfnDrawText = nullptr;
DrawStringFn g_pfnDrawString = nullptr;
std::vector<std::wstring>* g_pDrawn = nullptr;  // while the probe repaints: one line a text cut
// While the probe repaints: the characters (but blanks) each window drew itself on its own device
// context.
std::map<HWND, size_t>* g_pDrawnChars = nullptr;

size_t NonBlank(const std::wstring& str)
{
    return static_cast<size_t>(std::count_if(str.begin(), str.end(), [](wchar_t ch) { return !iswspace(ch); }));
}

std::wstring TextOfCall(LPCWSTR psz, int nCount)
{
    return std::wstring(psz, nCount < 0 ? wcslen(psz) : static_cast<size_t>(nCount));
}

// Notes the text when it does not fit what shows of its box: it must be as wide, and show every
// line but for a quarter of one.
void NoteIfCut(const std::wstring& strText, double fNeedX, double fNeedY, double fHasX, double fHasY, double fLine)
{
    if (fNeedX <= fHasX + 1 && fNeedY <= fHasY + fLine / kLineShown)
        return;
    wchar_t szLine[96];
    swprintf(szLine, _countof(szLine), L"drawn text: needs %dx%d, shows %dx%d: \"", static_cast<int>(fNeedX + 0.5),
             static_cast<int>(fNeedY + 0.5), static_cast<int>(fHasX + 0.5), static_cast<int>(fHasY + 0.5));
    const std::wstring str = szLine + strText + L"\"";
    if (std::find(g_pDrawn->begin(), g_pDrawn->end(), str) == g_pDrawn->end())
        g_pDrawn->push_back(str);
}

// Whether the device context paints an edit control, whose line scrolls and is cut at its edge
// by nature (as a cue text in it is).
bool PaintsEdit(HDC hdc)
{
    HWND hWnd = WindowFromDC(hdc);
    wchar_t szClass[16] = {};
    return hWnd && GetClassNameW(hWnd, szClass, _countof(szClass)) && _wcsicmp(szClass, L"Edit") == 0;
}

int WINAPI DrawTextSeen(HDC hdc, LPCWSTR psz, int nCount, LPRECT prc, UINT uFormat)
{
    // With DT_TABSTOP the second byte is the tab stops' width, not flags: measured with the
    // default tab stops.
    const UINT uFlags = (uFormat & DT_TABSTOP) ? (uFormat & ~(0xFF00u | DT_TABSTOP)) | DT_EXPANDTABS : uFormat;
    HWND hWnd = g_pDrawnChars && psz && !(uFlags & DT_CALCRECT) ? WindowFromDC(hdc) : nullptr;
    if (hWnd)
        (*g_pDrawnChars)[hWnd] += NonBlank(TextOfCall(psz, nCount));
    RECT rcClip = {};
    if (g_pDrawn && prc && psz && !(uFlags & kCutOnPurpose) && GetClipBox(hdc, &rcClip) != ERROR && !PaintsEdit(hdc)) {
        const std::wstring strText = TextOfCall(psz, nCount);
        RECT rcNeed = {prc->left, prc->top, prc->right, prc->top};
        g_pfnDrawText(hdc, psz, nCount, &rcNeed, uFlags | DT_CALCRECT);
        // A text drawn wholly outside the surface (the piece of a parent's picture behind one of
        // its controls) is not what shows: the parent's own painting shows it.
        RECT rcShown = {};
        IntersectRect(&rcShown, prc, &rcClip);
        TEXTMETRICW tm = {};
        GetTextMetricsW(hdc, &tm);
        if (NonBlank(strText) > 0 && !IsRectEmpty(&rcShown))
            NoteIfCut(strText, rcNeed.right - rcNeed.left, rcNeed.bottom - rcNeed.top, rcShown.right - rcShown.left,
                      rcShown.bottom - rcShown.top, tm.tmHeight);
    }
    return g_pfnDrawText(hdc, psz, nCount, prc, uFormat);
}

Gdiplus::GpStatus WINGDIPAPI DrawStringSeen(Gdiplus::GpGraphics* pGraphics, const WCHAR* psz, INT nCount,
                                            const Gdiplus::GpFont* pFont, const Gdiplus::RectF* pBox,
                                            const Gdiplus::GpStringFormat* pFormat, const Gdiplus::GpBrush* pBrush)
{
    using namespace Gdiplus::DllExports;
    Gdiplus::StringTrimming trimming = Gdiplus::StringTrimmingNone;
    if (pFormat)
        GdipGetStringFormatTrimming(const_cast<Gdiplus::GpStringFormat*>(pFormat), &trimming);
    const bool bOnPurpose = trimming == Gdiplus::StringTrimmingEllipsisCharacter ||
                            trimming == Gdiplus::StringTrimmingEllipsisWord ||
                            trimming == Gdiplus::StringTrimmingEllipsisPath;
    if (g_pDrawn && psz && pFont && pBox && pBox->Width > 0 && pBox->Height > 0 && !bOnPurpose) {
        // Laid out in the box's width with room below for every line.
        const Gdiplus::RectF rcRoom(pBox->X, pBox->Y, pBox->Width, 1e6f);
        Gdiplus::RectF rcNeed, rcClip, rcShown;
        GdipMeasureString(pGraphics, psz, nCount, pFont, &rcRoom, pFormat, &rcNeed, nullptr, nullptr);
        GdipGetVisibleClipBounds(pGraphics, &rcClip);
        Gdiplus::REAL fLine = 0;
        GdipGetFontHeight(pFont, pGraphics, &fLine);
        if (Gdiplus::RectF::Intersect(rcShown, *pBox, rcClip))
            NoteIfCut(TextOfCall(psz, nCount), rcNeed.Width, rcNeed.Height, rcShown.Width, rcShown.Height, fLine);
    }
    return g_pfnDrawString(pGraphics, psz, nCount, pFont, pBox, pFormat, pBrush);
}

// Points the module's imports of pfnOld at pfnNew.
void RedirectImports(HMODULE hModule, void* pfnOld, void* pfnNew)
{
    auto* pBase = reinterpret_cast<BYTE*>(hModule);
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        pBase + reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress || !pfnOld)
        return;
    for (auto* pImport = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + dir.VirtualAddress);
         pImport->Name; ++pImport) {
        for (auto* pThunk = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->FirstThunk); pThunk->u1.Function;
             ++pThunk) {
            if (pThunk->u1.Function != reinterpret_cast<ULONG_PTR>(pfnOld))
                continue;
            DWORD dwOld = 0;
            if (VirtualProtect(&pThunk->u1.Function, sizeof(pThunk->u1.Function), PAGE_READWRITE, &dwOld)) {
                pThunk->u1.Function = reinterpret_cast<ULONG_PTR>(pfnNew);
                VirtualProtect(&pThunk->u1.Function, sizeof(pThunk->u1.Function), dwOld, &dwOld);
            }
        }
    }
}

std::wstring FolderOf(HMODULE hModule)
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(hModule, szPath, MAX_PATH);
    std::wstring str(szPath);
    return str.substr(0, str.find_last_of(L'\\') + 1);
}

// The program's modules (those loaded so far: a module a window loads, such as the browser
// control, is taken on at the next probe) draw their texts through the functions above. This
// module stays loaded from then on, since their imports lead here.
void SeeDrawnTexts()
{
    HMODULE hSelf = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&SeeDrawnTexts), &hSelf);
    if (!g_pfnDrawText)
        g_pfnDrawText = reinterpret_cast<DrawTextFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "DrawTextW")));
    HMODULE hGdiplus = GetModuleHandleW(L"gdiplus.dll");
    if (!g_pfnDrawString && hGdiplus)
        g_pfnDrawString =
            reinterpret_cast<DrawStringFn>(reinterpret_cast<void*>(GetProcAddress(hGdiplus, "GdipDrawString")));
    const std::wstring strFolder = FolderOf(nullptr);
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return;
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Module32FirstW(hSnapshot, &entry); bMore; bMore = Module32NextW(hSnapshot, &entry)) {
        if (entry.hModule == hSelf || _wcsicmp(FolderOf(entry.hModule).c_str(), strFolder.c_str()) != 0)
            continue;
        RedirectImports(entry.hModule, reinterpret_cast<void*>(g_pfnDrawText), reinterpret_cast<void*>(&DrawTextSeen));
        RedirectImports(entry.hModule, reinterpret_cast<void*>(g_pfnDrawString),
                        reinterpret_cast<void*>(&DrawStringSeen));
    }
    CloseHandle(hSnapshot);
}

// The texts the window and its children draw themselves that are cut, as they repaint now, and
// how many characters each window drew.
std::wstring DrawnTextsCut(HWND hWnd, std::map<HWND, size_t>& chars)
{
    SeeDrawnTexts();
    std::vector<std::wstring> drawn;
    g_pDrawn = &drawn;
    g_pDrawnChars = &chars;
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    g_pDrawn = nullptr;
    g_pDrawnChars = nullptr;
    std::wstring strLines;
    for (const std::wstring& str : drawn)
        strLines += str + L"\n";
    return strLines;
}

// ---- The probe ----

struct Probe {
    HDC hdc;
    std::wstring strLines;
    std::map<HWND, size_t> drawnChars;
};

// A static the program draws itself (a mark-up text) leaves out the lines that do not fit its
// height: what it drew falls short of its text (tags left out).
std::wstring DrawnInPart(HWND hCtrl, const Probe& probe)
{
    const auto it = probe.drawnChars.find(hCtrl);
    if (it == probe.drawnChars.end() || _wcsicmp(ClassOf(hCtrl).c_str(), L"Static") != 0)
        return std::wstring();
    std::wstring strText = TextOf(hCtrl);
    for (size_t nOpen; (nOpen = strText.find(L'<')) != std::wstring::npos;) {
        const size_t nClose = strText.find(L'>', nOpen);
        if (nClose == std::wstring::npos)
            break;
        strText.erase(nOpen, nClose - nOpen + 1);
    }
    if (it->second >= NonBlank(strText))
        return std::wstring();
    wchar_t szLine[96];
    swprintf(szLine, _countof(szLine), L"Static %d: draws %zu of %zu characters: \"", GetDlgCtrlID(hCtrl), it->second,
             NonBlank(strText));
    return szLine + strText + L"\"";
}

BOOL CALLBACK ProbeChild(HWND hCtrl, LPARAM lParam)
{
    auto* pProbe = reinterpret_cast<Probe*>(lParam);
    if (IsWindowVisible(hCtrl)) {
        std::wstring str = Misfit(hCtrl, pProbe->hdc);
        if (str.empty())
            str = DrawnInPart(hCtrl, *pProbe);
        if (!str.empty())
            pProbe->strLines += str + L"\n";
        pProbe->strLines += CellMisfit(hCtrl, pProbe->hdc);
    }
    return TRUE;
}

void ProbeWindow(HWND hWnd)
{
    wchar_t szFile[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(tour::kProbeFileVariable, szFile, MAX_PATH))
        return;
    Probe probe = {GetDC(nullptr), std::wstring(), {}};
    const std::wstring strDrawn = DrawnTextsCut(hWnd, probe.drawnChars);
    EnumChildWindows(hWnd, &ProbeChild, reinterpret_cast<LPARAM>(&probe));
    ReleaseDC(nullptr, probe.hdc);
    probe.strLines += strDrawn;
    HANDLE hFile = CreateFileW(szFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD dwWritten = 0;
    WriteFile(hFile, probe.strLines.data(), static_cast<DWORD>(probe.strLines.size() * sizeof(wchar_t)), &dwWritten,
              nullptr);
    CloseHandle(hFile);
}

void RunExplorerCommand(WPARAM eCommand, ATOM atom)
{
    static tour::ExplorerWindow& explorer = *new tour::ExplorerWindow;  // never torn down at exit
    wchar_t szText[256] = {};
    if (atom)
        GlobalGetAtomNameW(atom, szText, _countof(szText));
    switch (eCommand) {
    case tour::kExplorerOpen: {
        // The window's procedures are this module's: it stays loaded when the hook goes.
        HMODULE hSelf = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&RunExplorerCommand), &hSelf);
        explorer.Open(szText);
        break;
    }
    case tour::kExplorerSelect: explorer.Select(szText); break;
    case tour::kExplorerClose: explorer.Close(); break;
    }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK TourProbeHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    static const UINT uProbe = RegisterWindowMessageW(tour::kProbeMessageName);
    static const UINT uExplorer = RegisterWindowMessageW(tour::kExplorerMessageName);
    const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg && pMsg->message == uProbe)
        ProbeWindow(pMsg->hwnd);
    if (nCode == HC_ACTION && pMsg && pMsg->message == uExplorer)
        RunExplorerCommand(pMsg->wParam, static_cast<ATOM>(pMsg->lParam));
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

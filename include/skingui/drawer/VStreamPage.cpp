/*
 * Turns a list of styled spans into positioned pieces and paints them. AddText and AddImage append
 * to m_FormatStream and clear m_bLayout; the next Layout rebuilds m_lines from the spans, and
 * Align then shifts the finished rectangles. Draw runs Layout first, while HitTest only reads the
 * lines left by the last one. Items refer to their span by index, so m_lines has a meaning only
 * together with the m_FormatStream it was built from. Fonts are made for each measurement and each
 * drawn text item through CSpanFont, which puts the old font and colour back.
 */
#include "skingui/drawer/VStreamPage.h"

#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"

#include <atlctrls.h>

#include <algorithm>
#include <cwchar>

namespace SKINGUI {

namespace {

// The font of a text span: the DC's current font changed by the span's attributes; sets the DC's
// text colour when the span has one. The caller selects it, then restores and deletes it. A size
// in points is made at the layout's resolution, as the control's place in its dialog is.
HFONT CreateSpanFont(HDC hDC, const VSpan& span)
{
    LOGFONTW lf = {};
    ::GetObjectW(::GetCurrentObject(hDC, OBJ_FONT), sizeof(lf), &lf);
    if (span.nMask & SPAN_COLOR)
        ::SetTextColor(hDC, span.crColor);
    if (span.nMask & SPAN_SIZE) {
        // Width 0 lets GDI choose the width that suits the new height; the old width would stretch
        // or squeeze the characters.
        lf.lfWidth = 0;
        lf.lfHeight = LayoutPixelsFromPoints(span.nSize);
    }
    // The mask says whether the span decides at all, the style bit what it decides: a set mask
    // with a clear style bit removes an inherited bold, a clear mask keeps it.
    if (span.nMask & SPAN_BOLD)
        lf.lfWeight = (span.nStyle & STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
    if (span.nMask & SPAN_ITALIC)
        lf.lfItalic = (span.nStyle & STYLE_ITALIC) ? TRUE : FALSE;
    if (span.nMask & SPAN_UNDERLINE)
        lf.lfUnderline = (span.nStyle & STYLE_UNDERLINE) ? TRUE : FALSE;
    return ::CreateFontIndirectW(&lf);
}

// A text span's font selected into the DC for the object's life; font and text colour are
// restored and the font deleted afterwards.
class CSpanFont {
public:
    CSpanFont(HDC hDC, const VSpan& span)
        : m_hDC(hDC), m_crOld(::GetTextColor(hDC)), m_hFont(CreateSpanFont(hDC, span)),
          m_hOld(static_cast<HFONT>(::SelectObject(hDC, m_hFont)))
    {
    }
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    ~CSpanFont()
    {
        ::SelectObject(m_hDC, m_hOld);
        ::SetTextColor(m_hDC, m_crOld);
        ::DeleteObject(m_hFont);
    }
    CSpanFont(const CSpanFont&) = delete;
    CSpanFont& operator=(const CSpanFont&) = delete;

private:
    // The order of these members matters, as they are initialised in it: m_crOld has to be read
    // before CreateSpanFont changes the text colour, and m_hFont has to exist before it is
    // selected.
    HDC m_hDC;
    COLORREF m_crOld;
    HFONT m_hFont;
    HFONT m_hOld;
};

SIZE MeasureText(HDC hDC, const VSpan& span)
{
    CSpanFont font(hDC, span);
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, span.strText.GetString(), span.strText.GetLength(), &size);
    return size;
}

// How many characters from nFirst fit into nAvailable pixels, each measured alone: one fits while
// the width left after it stays at least 1. A surrogate pair counts as one character.
struct Fit {
    int nCount = 0;
    int nWidth = 0;
    int nHeight = 0;  // of the last character measured
};

// With characters 6 pixels wide, 20 available pixels take three (14, 8, 2 left), but 18 take only
// two, since the third would leave 0. nHeight is set before the test, so the caller learns the
// line height even when nothing fits.
Fit FitText(HDC hDC, const VSpan& span, int nFirst, int nAvailable)
{
    CSpanFont font(hDC, span);
    Fit fit;
    const LPCWSTR psz = span.strText.GetString();
    const int nLength = span.strText.GetLength();
    for (int i = nFirst; i < nLength;) {
        // Units are UTF-16 code units, so nCount can be added to nFirst directly and a cut never
        // falls between the halves of a pair.
        const int nUnits = (IS_HIGH_SURROGATE(psz[i]) && i + 1 < nLength && IS_LOW_SURROGATE(psz[i + 1])) ? 2 : 1;
        SIZE size = {};
        ::GetTextExtentPoint32W(hDC, psz + i, nUnits, &size);
        fit.nHeight = size.cy;
        if (nAvailable - size.cx < 1)
            break;
        nAvailable -= size.cx;
        fit.nWidth += size.cx;
        fit.nCount += nUnits;
        i += nUnits;
    }
    return fit;
}

// Bit 0 of a bold/italic/underline value as the style bit.
void SetStyle(VSpan& span, int nValue, int nMaskBit, int nStyleBit)
{
    if (nValue == VSP_NOTSET)
        return;
    span.nMask |= nMaskBit;
    // Only bit 0 counts: 1 and -1 switch the style on, 0 and 2 switch it off. The mask bit is set
    // either way, so "off" also overrides the inherited font.
    span.nStyle = (nValue & 1) ? (span.nStyle | nStyleBit) : (span.nStyle & ~nStyleBit);
}

void SetAttributes(VSpan& span, COLORREF crColor, int nSize, int bBold, int bItalic, int bUnderline)
{
    // VSP_NOTSET is larger than 0x00FFFFFF, so no plain RGB colour can be mistaken for it.
    if (crColor != static_cast<COLORREF>(VSP_NOTSET)) {
        span.nMask |= SPAN_COLOR;
        span.crColor = crColor;
    }
    if (nSize != VSP_NOTSET) {
        span.nMask |= SPAN_SIZE;
        span.nSize = nSize;
    }
    SetStyle(span, bBold, SPAN_BOLD, STYLE_BOLD);
    SetStyle(span, bItalic, SPAN_ITALIC, STYLE_ITALIC);
    SetStyle(span, bUnderline, SPAN_UNDERLINE, STYLE_UNDERLINE);
}

}  // namespace

VImageListContainer& VImageListContainer::Instance()
{
    // Built at the first call. Each page stores its address in the constructor and looks image
    // lists up through it.
    static VImageListContainer container;
    return container;
}

HIMAGELIST VImageListContainer::GetImageList(LPCWSTR szName) const
{
    auto it = m_Container.find(szName != nullptr ? szName : L"");
    ASSERT(it != m_Container.end());
    return it != m_Container.end() ? it->second : nullptr;
}

void VImageListContainer::GetBitmap(LPCWSTR szSourceId, std::wstring& strName, int& nIndex) const
{
    nIndex = -1;
    auto it = m_mapBitmaps.find(szSourceId != nullptr ? szSourceId : L"");
    ASSERT(it != m_mapBitmaps.end());
    // For an unknown id strName keeps what the caller had in it; only nIndex tells of the failure.
    if (it == m_mapBitmaps.end())
        return;
    ASSERT(m_Container.find(it->second.strName) != m_Container.end());
    strName = it->second.strName;
    nIndex = it->second.nIndex;
}

template <int t_bSingleLine>
VStreamPage<t_bSingleLine>::VStreamPage() : m_pRegistry(&VImageListContainer::Instance())
{
}

template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::SetPageSize(int cx, int cy)
{
    m_sizePage.cx = cx;
    if (cy != VSP_PAGEUNSET)
        m_sizePage.cy = cy;
    m_bLayout = false;
}

template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::SetAlign(int nAlign)
{
    m_nAlign = nAlign;
    m_bLayout = false;
}

template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::SetLeftOffset(int x)
{
    m_nLeftOffset = x;
    m_bLayout = false;
}

// The returned index stays good until Clear, since spans are only ever appended and never removed
// singly.
template <int t_bSingleLine>
int VStreamPage<t_bSingleLine>::AddText(LPCWSTR szText, COLORREF crColor, int nSize, int bBold, int bItalic,
                                        int bUnderline)
{
    ASSERT(szText);
    if (szText == nullptr)
        return -1;
    VSpan span;
    span.eSpanType = ST_TEXT;
    span.strText = szText;
    SetAttributes(span, crColor, nSize, bBold, bItalic, bUnderline);
    m_FormatStream.push_back(span);
    m_bLayout = false;
    return static_cast<int>(m_FormatStream.size() - 1);
}

// The list is looked up before a span is made, so a failure leaves the page and its layout
// unchanged. At most 31 characters of the name are copied, which leaves the last element of the
// zero-filled szImageList as terminator.
template <int t_bSingleLine>
int VStreamPage<t_bSingleLine>::AddImage(LPCWSTR szImageList, int nIndex, int cx, int cy)
{
    ASSERT(szImageList);
    HIMAGELIST hImageList = m_pRegistry->GetImageList(szImageList);
    if (hImageList == nullptr) {
        ASSERT(!L"Must Set ImageList First");
        return -1;
    }
    VSpan span;
    span.eSpanType = ST_IMAGE;
    ::ImageList_GetIconSize(hImageList, &span.cx, &span.cy);
    if (cx != VSP_NOTSET)
        span.cx = cx;
    if (cy != VSP_NOTSET)
        span.cy = cy;
    ::wcsncpy(span.szImageList, szImageList, 31);
    span.nImage = nIndex;
    m_FormatStream.push_back(span);
    m_bLayout = false;
    return static_cast<int>(m_FormatStream.size() - 1);
}

template <int t_bSingleLine>
BOOL VStreamPage<t_bSingleLine>::ModifyTextSpan(int nSpan, LPCWSTR szText, COLORREF crColor, int nSize, int bBold,
                                                int bItalic, int bUnderline)
{
    const size_t nIndex = static_cast<size_t>(nSpan);  // a negative index lies past the end too
    ASSERT(nIndex < m_FormatStream.size());
    if (nIndex >= m_FormatStream.size())
        return FALSE;
    VSpan& span = m_FormatStream[nIndex];
    ASSERT(span.eSpanType == ST_TEXT);
    if (span.eSpanType != ST_TEXT)
        return FALSE;
    if (szText != nullptr)
        span.strText = szText;
    // This can set or change attributes but not take one back to "inherited": mask bits are added
    // and never cleared.
    SetAttributes(span, crColor, nSize, bBold, bItalic, bUnderline);
    return TRUE;
}

template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::Clear()
{
    // Spans and lines go together, because Draw and HitTest use an item's nSpan without a range
    // check. Page size, alignment and left offset stay.
    m_FormatStream.clear();
    m_lines.clear();
    m_bLayout = false;
}

template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::AddItem(VLine& line, int nSpan, int nFirst, int nCount, int left, int top,
                                         int right, int bottom)
{
    line.items.push_back({nSpan, nFirst, nCount, {left, top, right, bottom}});
    // The height follows from the items here, but the width is left to Layout, which adds to
    // nWidth itself.
    line.nHeight = std::max(line.nHeight, bottom - top);
}

// Places the spans one after another at x, y, the top left corner of the next free place. Text is
// tried whole first and cut into pieces only when it is too wide. Positions are in page
// coordinates, and Align moves them at the end.
template <int t_bSingleLine>
bool VStreamPage<t_bSingleLine>::Layout(HDC hDC)
{
    if (m_bLayout)
        return true;
    const int cxPage = m_sizePage.cx;
    const int cyPage = m_sizePage.cy;
    // The left offset applies to the first line only; later lines start at 0.
    int x = m_nLeftOffset;
    int y = 0;
    // There is one line from the start, so m_lines.back() is valid even for the first span.
    m_lines.assign(1, VLine());
    bool bStop = false;
    // Cleared only where wrapped text runs out of room; those pages keep their unshifted
    // positions. The other stops still align what was placed.
    bool bAlign = true;
    // Closes the current line and opens the next one below it.
    auto nextLine = [&] {
        // A line without items has height 0, so y stays where it is when nothing fitted beside the
        // left offset.
        y += m_lines.back().nHeight;
        m_lines.push_back(VLine());
        x = 0;
    };

    for (size_t i = 0; i < m_FormatStream.size() && !bStop; ++i) {
        const VSpan& span = m_FormatStream[i];
        const int nSpan = static_cast<int>(i);
        if (span.eSpanType == ST_TEXT) {
            const SIZE size = MeasureText(hDC, span);
            // An exact fit is accepted here: on a page 100 wide, a text of 60 at x = 40 stays
            // whole. FitText is stricter and wants a pixel left over.
            if (x + size.cx <= cxPage) {
                AddItem(m_lines.back(), nSpan, 0, -1, x, y, x + size.cx, y + size.cy);
                m_lines.back().nWidth += size.cx;
                x += size.cx;
            } else if (t_bSingleLine) {
                const int nRemain = cxPage - x;
                const Fit fit = FitText(hDC, span, 0, nRemain);
                // The item reaches to the page edge, not just to the last character: at x = 30 on
                // a page 100 wide it covers 30 to 100, and the line counts as filled.
                AddItem(m_lines.back(), nSpan, 0, fit.nCount, x, y, x + nRemain, y + fit.nHeight);
                m_lines.back().nWidth += nRemain;
                bStop = true;
            } else {
                int nFirst = 0;
                int nLeft = span.strText.GetLength();
                for (;;) {
                    const int nRemain = cxPage - x;
                    const Fit fit = FitText(hDC, span, nFirst, nRemain);
                    // Text may end exactly at the bottom: on a page 40 high, a line from 20 to 40
                    // is kept.
                    if (y + fit.nHeight > cyPage) {
                        // The line would cross the bottom: it goes, with what it held.
                        m_lines.pop_back();
                        bStop = true;
                        bAlign = false;
                        break;
                    }
                    // The test for x == 0 ends the loop. Further along a line, the same result
                    // just moves on to a new line, but a character wider than the page would open
                    // empty lines of height 0 forever.
                    if (fit.nCount == 0 && x == 0) {
                        // Not one character fits even at the start of a line.
                        bStop = true;
                        bAlign = false;
                        break;
                    }
                    if (fit.nCount > 0) {
                        AddItem(m_lines.back(), nSpan, nFirst, std::min(fit.nCount, nLeft), x, y, x + nRemain,
                                y + fit.nHeight);
                        m_lines.back().nWidth += nRemain;
                        nFirst += fit.nCount;
                        nLeft -= fit.nCount;
                        if (nLeft < 1) {
                            // x moves by the measured characters only, although the item's
                            // rectangle reaches the page edge, so that the next span follows
                            // directly after the text.
                            x += fit.nWidth;
                            break;
                        }
                    }
                    nextLine();
                }
            }
        } else if (span.eSpanType == ST_IMAGE) {
            // Stricter than for text: an image of height 40 at y = 0 does not go onto a page 40
            // high. The test uses the current line's y, before any wrap.
            if (y + span.cy >= cyPage) {
                bStop = true;
            } else if (t_bSingleLine) {
                if (x + span.cx > cxPage) {
                    // The rectangle is cut at the page edge for HitTest; Draw uses only its left
                    // and top and paints the image at its own size.
                    AddItem(m_lines.back(), nSpan, 0, -1, x, y, cxPage, y + span.cy);
                    bStop = true;
                } else {
                    AddItem(m_lines.back(), nSpan, 0, -1, x, y, x + span.cx, y + span.cy);
                    m_lines.back().nWidth += span.cx;
                    x += span.cx;
                }
            } else {
                if (x + span.cx > cxPage) {
                    // An image wider than the page would not fit on a new line either. The
                    // continue leads to the loop's condition, which sees bStop and ends it.
                    if (span.cx > cxPage) {
                        bStop = true;
                        continue;
                    }
                    // The steps of nextLine, but with a check between them, so that no empty line
                    // is left behind when the page is full.
                    y += m_lines.back().nHeight;
                    if (y > cyPage) {
                        bStop = true;
                        continue;
                    }
                    m_lines.push_back(VLine());
                    x = 0;
                }
                AddItem(m_lines.back(), nSpan, 0, -1, x, y, x + span.cx, y + span.cy);
                m_lines.back().nWidth += span.cx;
                x += span.cx;
            }
        } else {
            ASSERT(0);
        }
    }
    if (bAlign)
        Align();
    // Set after an early stop too: a page that ran out of room is not laid out again until a
    // setter, an added span or Clear resets the flag.
    m_bLayout = true;
    return true;
}

// Moves the rectangles in place, so it may run only once on freshly built lines; a second run
// would shift them again.
template <int t_bSingleLine>
void VStreamPage<t_bSingleLine>::Align()
{
    const int nHorizontal = m_nAlign & 0xFF;
    const int nVertical = m_nAlign & 0xFF00;
    for (VLine& line : m_lines) {
        for (VLineItem& item : line.items) {
            int dx = 0;
            switch (nHorizontal) {
            case VSP_ALIGN_LEFT:
                break;
            case VSP_ALIGN_RIGHT:
                ASSERT(m_sizePage.cx != 2147483647);
                // On a page 200 wide, a line of width 120 moves right by 80, or by 40 when
                // centred. This needs a real page width, hence the assertions against the unset
                // value.
                dx = m_sizePage.cx - line.nWidth;
                break;
            case VSP_ALIGN_CENTER:
                ASSERT(m_sizePage.cx != 2147483647);
                dx = (m_sizePage.cx - line.nWidth) / 2;
                break;
            default:
                ASSERT(0);
                break;
            }
            // A single line is placed within the page height, wrapped lines each within their own:
            // an item 16 high on a single-line page of 30 moves down 7 when centred, 14 at the
            // bottom.
            const int nHeight = t_bSingleLine ? m_sizePage.cy : line.nHeight;
            const int nItemHeight = item.rc.bottom - item.rc.top;
            int dy = 0;
            // Vertical centring has the value 0, so the default alignment word 0 means left and
            // vertically centred.
            switch (nVertical) {
            case VSP_ALIGN_VCENTER:
                if (t_bSingleLine)
                    ASSERT(m_sizePage.cy != 2147483647);
                dy = (nHeight - nItemHeight) / 2;
                break;
            case VSP_ALIGN_TOP:
                break;
            case VSP_ALIGN_BOTTOM:
                if (t_bSingleLine)
                    ASSERT(m_sizePage.cy != 2147483647);
                dy = nHeight - nItemHeight;
                break;
            default:
                ASSERT(0);
                break;
            }
            ::OffsetRect(&item.rc, dx, dy);
        }
    }
}

template <int t_bSingleLine>
bool VStreamPage<t_bSingleLine>::Draw(HDC hDC, const RECT& rcTarget)
{
    const int nSaved = ::SaveDC(hDC);
    // A layout already made is reused whatever font the device context now holds, so a change of
    // the control's font alone does not lead to a new one.
    Layout(hDC);
    for (const VLine& line : m_lines) {
        for (const VLineItem& item : line.items) {
            // A copy is offset, because the stored rectangle must stay in page coordinates for
            // HitTest and for the next Draw.
            RECT rc = item.rc;
            ::OffsetRect(&rc, rcTarget.left, rcTarget.top);
            const VSpan& span = m_FormatStream[static_cast<size_t>(item.nSpan)];
            if (span.eSpanType == ST_TEXT) {
                // Lives for this item only, so that the next span derives its font from the
                // control's font again and not from this one. DrawTextW clips the text to rc.
                CSpanFont font(hDC, span);
                ::DrawTextW(hDC, span.strText.GetString() + item.nFirst, item.nCount, &rc, DT_EXPANDTABS | DT_TABSTOP);
            } else if (span.eSpanType == ST_IMAGE) {
                // WTL's CImageList does not destroy the list when it goes out of scope, so the
                // registry's handle stays usable.
                WTL::CImageList ImageList(m_pRegistry->GetImageList(span.szImageList));
                ASSERT(!ImageList.IsNull());
                if (!ImageList.IsNull())
                    ImageList.Draw(hDC, span.nImage, rc.left, rc.top, ILD_TRANSPARENT);
            } else {
                ASSERT(0);
            }
        }
    }
    ::RestoreDC(hDC, nSaved);
    return true;
}

template <int t_bSingleLine>
int VStreamPage<t_bSingleLine>::HitTest(int x, int y, int* pnSpan, RECT* prcItem) const
{
    if (x > m_sizePage.cx || y > m_sizePage.cy)
        return 0;
    const POINT pt = {x, y};
    for (const VLine& line : m_lines) {
        for (const VLineItem& item : line.items) {
            // PtInRect leaves out the right and bottom edges: an item from 10 to 20 holds x = 19
            // but not 20, so neighbours do not both claim a shared edge. Where rectangles overlap,
            // the earlier item wins.
            if (!::PtInRect(&item.rc, pt))
                continue;
            if (pnSpan != nullptr)
                *pnSpan = item.nSpan;
            if (prcItem != nullptr)
                *prcItem = item.rc;
            // The span types start at 1, which keeps 0 free for "nothing hit".
            return m_FormatStream[static_cast<size_t>(item.nSpan)].eSpanType;
        }
    }
    return 0;
}

// The member functions are defined in this source file, so other files can link only against the
// instances made here; another parameter value would need its own line.
template class VStreamPage<0>;
template class VStreamPage<1>;

}  // namespace SKINGUI

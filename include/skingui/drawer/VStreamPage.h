// VStreamPage: the page behind the skin controls' mark-up texts. It holds a stream of styled spans
// (runs of text with optional font attributes, and images of named image lists), lays them out
// into lines inside its page size, draws them and tells which span lies under a point.
//
// Two instances: VStreamPage<1> (button captions) keeps one line: a text that does not fit is cut
// and layout stops; VStreamPage<0> (statics) wraps, character by character, onto further lines
// until the page height is reached. Layout is lazy: changing the size, the alignment, the left
// offset or the spans marks the page for a new layout at its next Layout or Draw; attribute
// changes through ModifyTextSpan keep the layout.
//
// Text spans are measured and drawn in a font derived from the one selected into the device
// context (the control's), changed by the span's own attributes. User-interface thread only.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

namespace SKINGUI {

enum eSpanType { ST_TEXT = 1, ST_IMAGE = 2 };

// An attribute of a span that is not set (a new span leaves it out, a change leaves it as it is).
const int VSP_NOTSET = 99999999;
// No colour: the statics draw no fill or no border.
const COLORREF VSP_NOCOLOR = 999998;
// A page size that is not set.
const int VSP_PAGEUNSET = 2147483647;

// The attribute mask of a text span, and its style bits.
enum { SPAN_SIZE = 0x01, SPAN_COLOR = 0x02, SPAN_BOLD = 0x04, SPAN_ITALIC = 0x08, SPAN_UNDERLINE = 0x10 };
enum { STYLE_BOLD = 0x1, STYLE_ITALIC = 0x2, STYLE_UNDERLINE = 0x4 };

// Page alignment word: low byte horizontal, bits 8-15 vertical.
enum {
    VSP_ALIGN_LEFT = 0, VSP_ALIGN_RIGHT = 1, VSP_ALIGN_CENTER = 2,
    VSP_ALIGN_VCENTER = 0x000, VSP_ALIGN_TOP = 0x100, VSP_ALIGN_BOTTOM = 0x200,
};

struct VSpan {
    eSpanType eSpanType = ST_TEXT;
    // A text span.
    int nMask = 0;        // SPAN_*: which attributes are set
    int nSize = 0;        // points
    COLORREF crColor = 0;
    int nStyle = 0;       // STYLE_*
    ATL::CStringW strText;
    // An image span.
    int cx = 0;
    int cy = 0;
    WCHAR szImageList[32] = {};
    int nImage = 0;
};

// One laid-out piece of a span: nCount characters from nFirst (-1: to the end of the text), in rc
// (page coordinates).
struct VLineItem {
    int nSpan;
    int nFirst;
    int nCount;
    RECT rc;
};

struct VLine {
    int nWidth = 0;   // the sum of its items' widths
    int nHeight = 0;  // its tallest item's height
    std::vector<VLineItem> items;
};

// The process's registry of image lists by name, and of source ids naming a list and an index.
// Nothing of the program registers any, so every lookup fails (and reports so).
class VImageListContainer {
public:
    struct BitmapEntry {
        std::wstring strName;
        int nIndex;
    };

    static VImageListContainer& Instance();

    // The list of that name, or NULL.
    HIMAGELIST GetImageList(LPCWSTR szName) const;
    // The list name and index of a source id; nIndex -1 when the id is unknown.
    void GetBitmap(LPCWSTR szSourceId, std::wstring& strName, int& nIndex) const;

    std::map<std::wstring, HIMAGELIST> m_Container;
    std::map<std::wstring, BitmapEntry> m_mapBitmaps;
};

template <int t_bSingleLine>
class VStreamPage {
public:
    VStreamPage();
    VStreamPage(const VStreamPage&) = delete;
    VStreamPage& operator=(const VStreamPage&) = delete;

    // cy stays as it is when given as VSP_PAGEUNSET.
    void SetPageSize(int cx, int cy = VSP_PAGEUNSET);
    SIZE GetPageSize() const { return m_sizePage; }
    void SetAlign(int nAlign);
    int GetAlign() const { return m_nAlign; }
    void SetLeftOffset(int x);

    // Appends a text span with the attributes that are not VSP_NOTSET (bold, italic and underline
    // from bit 0 of their value); its index, or -1 for a null text.
    int AddText(LPCWSTR szText, COLORREF crColor = VSP_NOTSET, int nSize = VSP_NOTSET, int bBold = VSP_NOTSET,
                int bItalic = VSP_NOTSET, int bUnderline = VSP_NOTSET);
    // Appends an image of the named list (its image size unless cx/cy are given); -1 when there is
    // no such list.
    int AddImage(LPCWSTR szImageList, int nIndex, int cx = VSP_NOTSET, int cy = VSP_NOTSET);
    // Replaces the text (when given) and the attributes that are not VSP_NOTSET of a text span;
    // keeps the layout. FALSE for an index past the end or a span that is no text.
    BOOL ModifyTextSpan(int nIndex, LPCWSTR szText, COLORREF crColor = VSP_NOTSET, int nSize = VSP_NOTSET,
                        int bBold = VSP_NOTSET, int bItalic = VSP_NOTSET, int bUnderline = VSP_NOTSET);
    void Clear();

    bool Layout(HDC hDC);
    // Lays out when needed and draws every item offset by the target's left and top.
    bool Draw(HDC hDC, const RECT& rcTarget);
    // The type of the span whose item holds the point (page coordinates), with its index and item
    // rectangle; 0 when none does.
    int HitTest(int x, int y, int* pnSpan, RECT* prcItem) const;

    size_t GetSpanCount() const { return m_FormatStream.size(); }
    const VSpan& GetSpan(size_t nIndex) const { return m_FormatStream[nIndex]; }
    const std::vector<VLine>& GetLines() const { return m_lines; }
    bool IsLaidOut() const { return m_bLayout; }

private:
    void AddItem(VLine& line, int nSpan, int nFirst, int nCount, int left, int top, int right, int bottom);
    void Align();

    bool m_bLayout = false;
    SIZE m_sizePage = {VSP_PAGEUNSET, VSP_PAGEUNSET};
    int m_nLeftOffset = 0;
    std::vector<VSpan> m_FormatStream;
    VImageListContainer* m_pRegistry;
    int m_nAlign = 0;
    std::vector<VLine> m_lines;
};

}  // namespace SKINGUI

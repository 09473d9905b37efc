// The list template's paint: a 10,000-row list scrolled to the bottom beside the system's list view
// in virtual mode with the same size, columns and texts, and one paint at the top beside one near
// the bottom (the cost should not grow with the rows above the view). Each paint goes through
// WM_PRINTCLIENT into one memory bitmap.
#include "ctrl/list/listimpl.h"

#include <benchmark/benchmark.h>

#include <commctrl.h>

#include <cwchar>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 3;
constexpr int kWidth = 400;
constexpr int kHeight = 300;
const int kColumnWidths[kColumns] = {180, 100, 120};

void RowText(int nItem, int nColumn, wchar_t* pszText, size_t cchText)
{
    std::swprintf(pszText, cchText, L"行 %d 列 %d", nItem, nColumn);
}

class CBenchList : public CListImpl<CBenchList> {
public:
    int GetItemCount() { return kRows; }
    CString GetItemText(int nItem, int nSubItem)
    {
        wchar_t szText[64];
        RowText(nItem, nSubItem, szText, 64);
        return szText;
    }
};

// The parent: answers the list view's requests for texts.
class CBenchParent : public ATL::CWindowImpl<CBenchParent, ATL::CWindow, ATL::CFrameWinTraits> {
public:
    DECLARE_WND_CLASS(L"ListBenchParent")

    BEGIN_MSG_MAP(CBenchParent)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        auto* pInfo = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        if (pInfo->hdr.code != LVN_GETDISPINFOW) {
            bHandled = FALSE;
            return 0;
        }
        if ((pInfo->item.mask & LVIF_TEXT) != 0 && pInfo->item.pszText != nullptr && pInfo->item.cchTextMax > 0)
            RowText(pInfo->item.iItem, pInfo->item.iSubItem, pInfo->item.pszText,
                    static_cast<size_t>(pInfo->item.cchTextMax));
        return 0;
    }
};

// A memory bitmap of the lists' client size to paint into.
class Canvas {
public:
    Canvas()
    {
        HDC hScreen = ::GetDC(NULL);
        m_hDC = ::CreateCompatibleDC(hScreen);
        m_hBitmap = ::CreateCompatibleBitmap(hScreen, kWidth, kHeight);
        ::ReleaseDC(NULL, hScreen);
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
    }
    ~Canvas()
    {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Paint(HWND hWnd) { ::SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_hDC), PRF_CLIENT); }

private:
    HDC m_hDC = NULL;
    HBITMAP m_hBitmap = NULL;
    HGDIOBJ m_hOld = NULL;
};

// Sizes the window so that its client area is kWidth x kHeight.
void SetClientSize(HWND hWnd)
{
    for (int i = 0; i < 3; ++i) {
        RECT rcWindow, rcClient;
        ::GetWindowRect(hWnd, &rcWindow);
        ::GetClientRect(hWnd, &rcClient);
        ::SetWindowPos(hWnd, NULL, 0, 0, kWidth + (rcWindow.right - rcWindow.left) - rcClient.right,
                       kHeight + (rcWindow.bottom - rcWindow.top) - rcClient.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

struct TemplateList {
    CBenchParent parent;
    CBenchList list;

    TemplateList()
    {
        parent.Create(NULL, CRect(0, 0, 600, 500), L"bench", WS_OVERLAPPEDWINDOW);
        list.Create(parent, CRect(0, 0, kWidth, kHeight), NULL, 0, 0, 1);
        for (int nColumn = 0; nColumn < kColumns; ++nColumn)
            list.AddColumn(L"列", kColumnWidths[nColumn], -1, FALSE, LISTFMT_NONE, 0);
        list.RefreshList();
        SetClientSize(list);
    }
    ~TemplateList() { parent.DestroyWindow(); }
    BOOL Ready() { return list.IsWindow(); }
};

// The argument: 1 with the header strip, 0 without (the list view's header is a child window of
// its own that its WM_PRINTCLIENT does not paint).
void BM_TemplateListPaintAtBottom(benchmark::State& state)
{
    TemplateList f;
    if (!f.Ready()) {
        state.SkipWithError("list not created");
        return;
    }
    f.list.ShowHeader(state.range(0) != 0);
    f.list.EnsureItemVisible(kRows - 1);
    Canvas canvas;
    for (auto _ : state)
        canvas.Paint(f.list);
}
BENCHMARK(BM_TemplateListPaintAtBottom)->Arg(1)->Arg(0);

void BM_StockListViewPaintAtBottom(benchmark::State& state)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    CBenchParent parent;
    parent.Create(NULL, CRect(0, 0, 600, 500), L"bench", WS_OVERLAPPEDWINDOW);
    HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                   kWidth, kHeight, parent, reinterpret_cast<HMENU>(1), NULL, NULL);
    if (hList == NULL) {
        parent.DestroyWindow();
        state.SkipWithError("list view not created");
        return;
    }
    ::SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // The same font as the template's rows: the text output is most of either paint.
    TemplateList fontSource;
    ::SendMessageW(hList, WM_SETFONT, reinterpret_cast<WPARAM>(fontSource.list.GetListFont()), FALSE);
    for (int nColumn = 0; nColumn < kColumns; ++nColumn) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = kColumnWidths[nColumn];
        column.pszText = const_cast<LPWSTR>(L"列");
        column.iSubItem = nColumn;
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, nColumn, reinterpret_cast<LPARAM>(&column));
    }
    ::SendMessageW(hList, LVM_SETITEMCOUNT, kRows, 0);
    SetClientSize(hList);
    ::SendMessageW(hList, LVM_ENSUREVISIBLE, kRows - 1, FALSE);
    Canvas canvas;
    for (auto _ : state)
        canvas.Paint(hList);
    parent.DestroyWindow();
}
BENCHMARK(BM_StockListViewPaintAtBottom);

// The argument is the row brought into view (0: the top).
void BM_TemplateListPaintAtRow(benchmark::State& state)
{
    TemplateList f;
    if (!f.Ready()) {
        state.SkipWithError("list not created");
        return;
    }
    f.list.SetScrollPos(SB_VERT, static_cast<int>(state.range(0)) * f.list.GetItemHeight(), FALSE);
    Canvas canvas;
    for (auto _ : state)
        canvas.Paint(f.list);
}
BENCHMARK(BM_TemplateListPaintAtRow)->Arg(0)->Arg(9900);

}  // namespace

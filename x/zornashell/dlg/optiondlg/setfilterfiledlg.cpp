/*
 * Edits a working copy of the engine's filter list and sends it back only when it differs from
 * what was read. OnInitDialog fills m_setFiltersAtLoad, the untouched reference, and copies it to
 * m_setFilters, which OnAdd and OnRemove change in step with the list box. The box shows just the
 * entries that begin with "*.", while the set holds them all, so OnWrite returns the hidden ones
 * too. m_bRead records whether the read succeeded and decides whether OnWrite may send anything.
 */
#include "dlg/optiondlg/setfilterfiledlg.h"

#include "ctrl/messagedlg.h"

#include "dlg/optiondlg/optiondlghlp.h"
#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"

#include <gdiplus.h>

namespace {

constexpr UINT IDS_DUPLICATE = 10125;
constexpr UINT IDS_NOT_SAVED = 10161;
constexpr int kBandHeight = 91;
constexpr int kFooterHeight = 40;
const wchar_t kPatternPrefix[] = L"*.";

Gdiplus::Color Rgb(BYTE r, BYTE g, BYTE b)
{
    return Gdiplus::Color(r, g, b);
}

}  // namespace

CSetFilterFileDlg::CSetFilterFileDlg() : CSetFilterFileDlg(CZornahelper::Instance()) {}

CSetFilterFileDlg::CSetFilterFileDlg(CZornahelper& gateway) : m_gateway(gateway)
{
    // The lambda reads m_hWnd when it is called, not here, where no window exists yet, so
    // ShowMessage gets the open dialog's handle.
    m_fnMessage = [this](LPCWSTR szText, int nIconKind) { ShowMessage(m_hWnd, szText, nIconKind); };
}

INT_PTR CSetFilterFileDlg::DoModal(HWND hParent)
{
    return CDialogImpl::DoModal(hParent);
}

// Walks the set with CompareNoCase rather than the set's own lookup, so the answer does not hang
// on how the set orders case: "*.jpg" finds a stored "*.JPG".
FilterSet::const_iterator CSetFilterFileDlg::FindPattern(const CString& strPattern) const
{
    for (auto it = m_setFilters.begin(); it != m_setFilters.end(); ++it)
        if (it->CompareNoCase(strPattern) == 0)
            return it;
    return m_setFilters.end();
}

LRESULT CSetFilterFileDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    m_fontScaler.Attach(hInstance, m_hWnd, IDD, 96.0);
    m_strExt.Empty();
    m_lbFilters.Attach(GetDlgItem(kList));
    m_lbFilters.ModifyStyle(WS_HSCROLL, WS_VSCROLL);

    m_setFiltersAtLoad.clear();
    m_setFilters.clear();
    // Anything but S_OK counts as unread: the box and m_setFilters then start empty, and OnWrite
    // must not send them.
    m_bRead = m_gateway.GetFilterList(m_setFiltersAtLoad, L"") == S_OK;
    if (m_bRead) {
        for (const CString& strEntry : m_setFiltersAtLoad)
            if (strEntry.Left(2) == kPatternPrefix)
                m_lbFilters.AddString(strEntry);
        m_setFilters = m_setFiltersAtLoad;
    }

    SetProgramIcons(m_hWnd);

    const HFONT hFont = CUITheme::Instance().GetFont(2);
    const struct {
        CNormalBtn* pButton;
        int nId;
    } buttons[] = {{&m_btnAdd, kAdd}, {&m_btnCancel, IDCANCEL}, {&m_btnWrite, kWrite}, {&m_btnRemove, kRemove}};
    for (const auto& button : buttons) {
        CString strCaption;
        GetDlgItemText(button.nId, strCaption);
        button.pButton->SubclassWindow(GetDlgItem(button.nId));
        button.pButton->SetText(strCaption);
        button.pButton->SetFont(hFont);
        button.pButton->SetBkColor(Gdiplus::Color(239, 244, 250).GetValue());
    }
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CSetFilterFileDlg::OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    GetDlgItem(kExtension).SetFocus();
    bHandled = FALSE;
    return 0;
}

LRESULT CSetFilterFileDlg::OnAdd(WORD, WORD, HWND, BOOL&)
{
    GetDlgItemText(kExtension, m_strExt);
    m_strExt.Trim();
    if (!m_strExt.IsEmpty()) {
        // Typing " JPG " gives "*.jpg": trimmed, prefixed, then lowered. What this dialog adds is
        // thus in lower case, whatever the case of the entries it read.
        CString strPattern = kPatternPrefix + m_strExt;
        strPattern.MakeLower();
        if (FindPattern(strPattern) == m_setFilters.end()) {
            m_setFilters.insert(strPattern);
            m_lbFilters.InsertString(0, strPattern);
            // Emptied only on success: a duplicate goes back into the edit field below, where the
            // user can correct it.
            m_strExt.Empty();
        } else if (m_fnMessage) {
            m_fnMessage(LoadText(IDS_DUPLICATE), CMessageDlg::kInformation);
        }
        m_lbFilters.SetFocus();
    }
    SetDlgItemText(kExtension, m_strExt);
    GetDlgItem(kExtension).SetFocus();
    return 0;
}

LRESULT CSetFilterFileDlg::OnRemove(WORD, WORD, HWND, BOOL&)
{
    const int nSel = m_lbFilters.GetCurSel();
    if (nSel < 0 || nSel >= m_lbFilters.GetCount())
        return 0;
    CString strText;
    m_lbFilters.GetText(nSel, strText);
    // The box holds each string just as the set does, so its text serves as the key to erase.
    m_setFilters.erase(strText);
    m_lbFilters.DeleteString(nSel);
    const int nCount = m_lbFilters.GetCount();
    // The selection stays on the same row or moves to the new last one: of 3 rows, removing row 0
    // selects row 0 again, and removing row 2 selects row 1.
    if (nCount > 0)
        m_lbFilters.SetCurSel(nSel < nCount ? nSel : nCount - 1);
    return 0;
}

LRESULT CSetFilterFileDlg::OnWrite(WORD, WORD, HWND, BOOL&)
{
    if (!m_bRead) {
        // Writing what little we hold would replace the engine's whole list.
        if (m_fnMessage)
            m_fnMessage(LoadText(IDS_NOT_SAVED), CMessageDlg::kError);
    } else if (m_setFilters != m_setFiltersAtLoad) {
        HRESULT hr = E_FAIL;
        // Only S_OK goes on to ApplyFilterList and the calls after it. Adding a pattern and
        // removing it again leaves the two sets equal, so this point is not reached.
        if (m_gateway.SetFilterList(m_setFilters, L"") == S_OK) {
            hr = m_gateway.ApplyFilterList(L"");
            ASSERT((((HRESULT)(hr)) >= 0));
            m_gateway.SetFilterSet(m_setFilters);
            m_gateway.ReportAction(L"balloon");
        }
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CSetFilterFileDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CSetFilterFileDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CSetFilterFileDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    m_lbFilters.Detach();
    m_fontScaler.Detach();
    return 0;
}

LRESULT CSetFilterFileDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

void CSetFilterFileDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    const INT w = rc.right;
    const INT h = rc.bottom;
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush white(Rgb(255, 255, 255));
    graphics.FillRectangle(&white, 0, 0, w, h);
    Gdiplus::LinearGradientBrush band(Gdiplus::Point(0, 0), Gdiplus::Point(0, kBandHeight), Rgb(205, 230, 246),
                                      Rgb(255, 255, 255));
    const Gdiplus::Color colors[] = {Rgb(205, 230, 246), Rgb(244, 249, 253), Rgb(255, 255, 255)};
    const Gdiplus::REAL positions[] = {0.0f, 0.6f, 1.0f};
    band.SetInterpolationColors(colors, positions, 3);
    // The fill stops one pixel short of the brush's 91, because a gradient brush by default starts
    // again from its first colour past its end.
    graphics.FillRectangle(&band, 0, 0, w, kBandHeight - 1);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    Gdiplus::Pen line(Rgb(214, 223, 228), 1.0f);
    // With h = 400 the line lies at 360 and the footer fills 361 to 399.
    graphics.DrawLine(&line, 0, h - kFooterHeight, w, h - kFooterHeight);
    Gdiplus::SolidBrush footer(Rgb(239, 244, 250));
    graphics.FillRectangle(&footer, 0, h - kFooterHeight + 1, w, kFooterHeight - 1);
}

/*
 * Translates between a host's file dialog and the text protocol of the service's dialog.
 * BuildDialogRequest collects the title, the suggested name and the filters read by
 * BuildFilterString, and formats them into one request. ParseDialogReply goes the other way, first
 * sorting the reply's lines into a key map and then reading the file names from it. Nothing is
 * kept between calls, so the two directions do not depend on each other.
 */
#include "dialogrequest.h"

#include "dispcall.h"
#include "resource.h"
#include "suggestedname.h"

#include <cwchar>
#include <map>

namespace {

constexpr wchar_t kRequestFormat[] =
    L"Title=%s\r\nnOptions=%s\r\nFilterIndex=%d\r\nFileName=%s\r\nDefaultExt=*\r\nCtl3D=False\r\nFilter=%s\r\n"
    L"InitialDir=%s\r\nCanCustom=FALSE\r\nVeltaOn=%d";
constexpr wchar_t kDialogOptions[] = L"0x84246";

}  // namespace

HRESULT BuildFilterString(IDispatch* pHostDialog, CString* pFilter)
{
    pFilter->Empty();
    if (!pHostDialog) return S_OK;
    CComPtr<IDispatch> spFilters;
    HRESULT hr = DispGetObject(pHostDialog, L"Filters", &spFilters);
    if (FAILED(hr) || !spFilters) return hr;
    long nCount = 0;
    hr = DispGetLong(spFilters, L"Count", &nCount);
    if (FAILED(hr)) return hr;

    // Collected locally and handed over after the last item, so an error halfway leaves the
    // caller's text empty instead of cut short.
    CString strFilter;
    for (long i = 1; i <= nCount; ++i) {
        CComPtr<IDispatch> spItem;
        hr = DispGetObject(spFilters, L"Item", &spItem, {CComVariant(i)});
        if (FAILED(hr)) return hr;
        if (!spItem) return E_UNEXPECTED;
        CString strDescription;
        CString strExtensions;
        hr = DispGetText(spItem, L"Description", &strDescription);
        if (SUCCEEDED(hr)) hr = DispGetText(spItem, L"Extensions", &strExtensions);
        if (FAILED(hr)) return hr;
        if (i > 1) strFilter += L"|";
        // Description "Word" with extensions "*.docx" becomes "Word(*.docx)|*.docx".
        strFilter.AppendFormat(L"%s(%s)|%s", strDescription.GetString(), strExtensions.GetString(),
                               strExtensions.GetString());
    }
    *pFilter = strFilter;
    return S_OK;
}

CString BuildDialogRequest(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nFilterIndex, bool bSave,
                           int nVeltaOn)
{
    CString strTitle;
    if (!strTitle.LoadString(bSave ? IDS_SAVE_TITLE : IDS_OPEN_TITLE)) strTitle.Empty();
    CString strFilter;
    // The result can be ignored because a failure leaves strFilter empty, and the request is then
    // sent without filters.
    BuildFilterString(pHostDialog, &strFilter);

    CString strRequest;
    // The stripped temporaries live until this statement ends, so their pointers stay valid during
    // Format. The arguments must follow the order of the placeholders; DefaultExt, Ctl3D and
    // CanCustom are fixed text and take none.
    strRequest.Format(kRequestFormat, strTitle.GetString(), kDialogOptions, nFilterIndex,
                      StripControls(szSuggestedName).GetString(), StripControls(strFilter).GetString(), L"",
                      nVeltaOn);
    return strRequest;
}

bool ParseDialogReply(LPCWSTR szReply, std::vector<CString>* pPaths)
{
    pPaths->clear();
    if (!szReply) return false;

    std::map<CString, CString> values;
    const wchar_t* p = szReply;
    while (*p) {
        // The count also stops at the terminating null, so a last line without a line break is
        // read like the others.
        const size_t nLine = std::wcscspn(p, L"\r\n");
        if (nLine > 0) {
            const CString strLine(p, static_cast<int>(nLine));
            const int nEquals = strLine.Find(L'=');
            // A line without "=" is filed under the empty key, which is not looked up. "a=b=c"
            // gives key "a" and value "b=c".
            const CString strKey = nEquals < 0 ? CString() : strLine.Left(nEquals);
            const CString strValue = nEquals < 0 ? strLine : strLine.Mid(nEquals + 1);
            values.emplace(strKey, strValue);  // the first occurrence of a key counts
        }
        p += nLine;
        while (*p == L'\r' || *p == L'\n') ++p;
    }

    const auto count = values.find(L"FileCount");
    const auto names = values.find(L"FileNames");
    if (count == values.end() || names == values.end() || names->second.IsEmpty()) return false;
    // Text that does not start with a number converts to 0 and so counts as nothing chosen.
    const long nCount = std::wcstol(count->second.GetString(), nullptr, 10);
    if (nCount <= 0) return false;
    // A single name is taken whole, even if it contains "|".
    if (nCount == 1) {
        pPaths->push_back(names->second);
        return true;
    }
    int nPos = 0;
    const CString& strNames = names->second;
    // The count is not compared with the pieces found: "a||b" with FileCount 5 gives "a" and "b".
    // For "a|b" the bars are taken at 1 and at the end, 3; nPos then becomes 4 and the loop stops.
    while (nPos <= strNames.GetLength()) {
        int nBar = strNames.Find(L'|', nPos);
        if (nBar < 0) nBar = strNames.GetLength();
        if (nBar > nPos) pPaths->push_back(strNames.Mid(nPos, nBar - nPos));
        nPos = nBar + 1;
    }
    return !pPaths->empty();
}

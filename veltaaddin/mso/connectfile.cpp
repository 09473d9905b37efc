// CConnect: the save and open workers, through the host's object model and the service's file
// dialog.
#include "connect.h"

#include "addintrace.h"
#include "connectutil.h"
#include "dispcall.h"
#include "suggestedname.h"

namespace {

// What differs between the three hosts' object models for the workers.
struct HostModel {
    LPCOLESTR szActiveDocument;  // the application's active document
    LPCOLESTR szDocuments;       // the application's document collection
    LPCWSTR szSaveError;         // traces
    LPCWSTR szOpenFileError;
};

// Anything but Excel and PowerPoint gets Word's names, OfficeHost::None included; the callers
// return earlier when no application is connected. The models are static, so the reference stays
// valid.
const HostModel& ModelOf(OfficeHost host)
{
    static const HostModel kWord = {L"ActiveDocument", L"Documents", L"Documents MsoSaveFile have error",
                                    L"Documents OpenFile have error"};
    static const HostModel kExcel = {L"ActiveWorkbook", L"Workbooks", L"_Workbook MsoSaveFile have error",
                                     L"Workbooks OpenFile have error"};
    static const HostModel kPowerPoint = {L"ActivePresentation", L"Presentations",
                                          L"_Presentation MsoSaveFile have error",
                                          L"Presentations OpenFile have error"};
    switch (host) {
    case OfficeHost::Excel: return kExcel;
    case OfficeHost::PowerPoint: return kPowerPoint;
    default: return kWord;
    }
}

// One step of a walk through the object model: a property, or item nIndex of a collection.
struct Step {
    LPCOLESTR szName;
    // Office collections count from 1, which leaves 0 free as the mark.
    long nIndex;  // 0: a plain property
};

// The text at the end of a walk (the last step names a text property); empty when any step fails.
CString TextAlong(IDispatch* pStart, std::initializer_list<Step> steps, LPCOLESTR szText)
{
    // Holds a reference of its own to the current object; each assignment in the loop releases the
    // one before. With no steps the text is read from pStart itself.
    CComPtr<IDispatch> spObject(pStart);
    for (const Step& step : steps) {
        CComPtr<IDispatch> spNext;
        // The steps {Paragraphs, 0}, {Item, 1}, {Range, 0} with the text Text read
        // Paragraphs.Item(1).Range.Text.
        const HRESULT hr = step.nIndex ? DispGetObject(spObject, step.szName, &spNext, {CComVariant(step.nIndex)})
                                       : DispGetObject(spObject, step.szName, &spNext);
        // A step can succeed and still yield no object, so the pointer is tested too.
        if (FAILED(hr) || !spNext) return CString();
        spObject = spNext;
    }
    CString strText;
    if (FAILED(DispGetText(spObject, szText, &strText))) strText.Empty();
    return strText;
}

// The host's own file dialog of the given kind, whose filters the service's dialog offers; null
// when the host has none to give.
CComPtr<IDispatch> HostFileDialog(IDispatch* pApp, MsoFileDialogType kind)
{
    CComPtr<IDispatch> spDialog;
    // A failure is only traced; the null pointer goes on to the dialog runner.
    if (FAILED(DispGetObject(pApp, L"FileDialog", &spDialog, {CComVariant(static_cast<long>(kind))})))
        AddinTrace(L"FileDialog is not available");
    return spDialog;
}

}  // namespace

// The pointer returned is borrowed from the member that holds it: callers must not release it.
IDispatch* CConnect::HostApplication(OfficeHost* pHost) const
{
    if (m_spWordApp) {
        *pHost = OfficeHost::Word;
        return m_spWordApp;
    }
    if (m_spExcelApp) {
        *pHost = OfficeHost::Excel;
        return m_spExcelApp;
    }
    if (m_spPowerPointApp) {
        *pHost = OfficeHost::PowerPoint;
        return m_spPowerPointApp;
    }
    *pHost = OfficeHost::None;
    return nullptr;
}

HRESULT CConnect::MsoSaveFile(VARIANT* pCancel, int nVeltaOn, VARIANT_BOOL bSaveAs, IDispatch* pDocument)
{
    // Starts out as handled; only a failure or a cleared bHandled below hands the command back to
    // the host.
    SetCancelValue(pCancel, true);
    OfficeHost host = OfficeHost::None;
    IDispatch* pApp = HostApplication(&host);
    if (!pApp) return S_OK;
    bool bHandled = true;
    const HRESULT hr = SaveDocument(host, pApp, pDocument, nVeltaOn, bSaveAs != VARIANT_FALSE, &bHandled);
    if (FAILED(hr)) {
        // The user's save must not vanish: the host's own command runs instead.
        AddinTrace(ModelOf(host).szSaveError);
        SetCancelValue(pCancel, false);
        return hr;
    }
    if (!bHandled) SetCancelValue(pCancel, false);
    return S_OK;
}

HRESULT CConnect::SaveDocument(OfficeHost host, IDispatch* pApp, IDispatch* pDocument, int nVeltaOn, bool bSaveAs,
                               bool* pbHandled)
{
    // Takes a reference for the length of the save, whether the document comes from an event or is
    // looked up here.
    CComPtr<IDispatch> spDocument(pDocument);
    if (!spDocument) {
        const HRESULT hr = DispGetObject(pApp, ModelOf(host).szActiveDocument, &spDocument);
        if (FAILED(hr)) return hr;
        if (!spDocument) return S_OK;  // nothing open: nothing to save
    }
    CString strPath;
    HRESULT hr = DispGetText(spDocument, L"Path", &strPath);
    if (FAILED(hr)) return hr;
    // An empty path means the document was never saved, so it needs the dialog even for a plain
    // Save.
    if (!strPath.IsEmpty() && !bSaveAs) return DispCall(spDocument, L"Save");

    const CString strName = SuggestedName(host, spDocument);
    CString strChosen;
    switch (m_dialogs.RunSaveDialog(HostFileDialog(pApp, msoFileDialogSaveAs), strName, nVeltaOn, &strChosen)) {
    case DialogOutcome::Unavailable:
        TellUnavailableOnce();
        *pbHandled = false;
        // Not an error, so no failure is traced; the cleared *pbHandled alone makes MsoSaveFile
        // let the host's command run.
        return S_OK;
    case DialogOutcome::NothingChosen:
        // *pbHandled stays true, so the host does not show its own dialog after the user has
        // dismissed this one.
        return S_OK;
    case DialogOutcome::Chosen:
        break;
    }
    return SaveDocumentAs(host, spDocument, strChosen);
}

CString CConnect::SuggestedName(OfficeHost host, IDispatch* pDocument) const
{
    CString strName;
    switch (host) {
    case OfficeHost::Word:
        // The first paragraph usually serves as the title. If its text is empty or holds
        // characters a name cannot have, the window caption is used instead.
        strName = CleanNameText(TextAlong(pDocument, {{L"Paragraphs", 0}, {L"Item", 1}, {L"Range", 0}}, L"Text"));
        if (strName.IsEmpty() || HasUnusableNameChar(strName))
            strName = CleanNameText(TextAlong(pDocument, {{L"ActiveWindow", 0}}, L"Caption"));
        break;
    case OfficeHost::Excel:
        strName = CleanNameText(TextAlong(pDocument, {}, L"Name"));
        break;
    case OfficeHost::PowerPoint:
        // Takes the text of the first shape on the first slide. With no slide, no shape or no text
        // there, the walk gives an empty string and the presentation's name steps in.
        strName = CleanNameText(TextAlong(
            pDocument, {{L"Slides", 0}, {L"Item", 1}, {L"Shapes", 0}, {L"Item", 1}, {L"TextFrame", 0}, {L"TextRange", 0}},
            L"Text"));
        if (strName.IsEmpty()) strName = CleanNameText(TextAlong(pDocument, {}, L"Name"));
        break;
    default:
        break;
    }
    // The name may still be empty here, as when the host could not be read.
    return FinishSuggestedName(strName);
}

HRESULT CConnect::SaveDocumentAs(OfficeHost host, IDispatch* pDocument, const CString& strPath) const
{
    const CComVariant path(strPath.GetString());
    const CComVariant format(SaveFormatOf(host, strPath));
    switch (host) {
    case OfficeHost::Word:
        return DispCall(pDocument, L"SaveAs", {path, format});
    case OfficeHost::Excel: {
        // A negative type means the path asks for an ordinary workbook format. 0 is a valid type,
        // hence the comparison with >= 0. Fixed formats need ExportAsFixedFormat, which takes the
        // type before the path.
        const long nFixedType = FixedFormatTypeOf(strPath);
        if (nFixedType >= 0) return DispCall(pDocument, L"ExportAsFixedFormat", {CComVariant(nFixedType), path});
        // Access mode is the seventh argument of Excel's SaveAs. The four before it (the two
        // passwords, read-only recommended and create backup) are passed as missing to keep it in
        // its place and leave them at Excel's defaults.
        return DispCall(pDocument, L"SaveAs",
                        {path, format, MissingArg(), MissingArg(), MissingArg(), MissingArg(), CComVariant(Excel::xlNoChange)});
    }
    case OfficeHost::PowerPoint:
        // The third argument tells PowerPoint not to embed TrueType fonts.
        return DispCall(pDocument, L"SaveAs", {path, format, CComVariant(static_cast<long>(msoFalse))});
    default:
        return E_UNEXPECTED;
    }
}

HRESULT CConnect::MsoOpenFile(VARIANT* pCancel, int nVeltaOn)
{
    SetCancelValue(pCancel, true);
    OfficeHost host = OfficeHost::None;
    IDispatch* pApp = HostApplication(&host);
    if (!pApp) return S_OK;

    std::vector<CString> paths;
    switch (m_dialogs.RunOpenDialog(HostFileDialog(pApp, msoFileDialogOpen), L"", nVeltaOn, &paths)) {
    case DialogOutcome::Unavailable:
        TellUnavailableOnce();
        SetCancelValue(pCancel, false);
        return S_OK;
    case DialogOutcome::NothingChosen:
        // The cancel value stays TRUE: dismissing the dialog must not bring up the host's own.
        return S_OK;
    case DialogOutcome::Chosen:
        break;
    }
    // OpenFiles fails only when the document collection cannot be had. A file that does not open
    // is traced there and does not count, so the host's Open does not appear after the user has
    // already chosen files.
    if (FAILED(OpenFiles(host, pApp, paths))) {
        AddinTrace(L"MsoOpenFile have error");
        SetCancelValue(pCancel, false);
    }
    return S_OK;
}

HRESULT CConnect::OpenFiles(OfficeHost host, IDispatch* pApp, const std::vector<CString>& paths) const
{
    const HostModel& model = ModelOf(host);
    CComPtr<IDispatch> spDocuments;
    HRESULT hr = DispGetObject(pApp, model.szDocuments, &spDocuments);
    if (FAILED(hr)) return hr;
    // The host answered without a collection; a failure code makes MsoOpenFile hand the command
    // back.
    if (!spDocuments) return E_UNEXPECTED;
    for (const CString& strPath : paths) {
        const CComVariant path(strPath.GetString());
        if (host == OfficeHost::PowerPoint) {
            const CComVariant no(static_cast<long>(msoFalse));
            // PowerPoint's Open takes read-only, untitled and with-window after the path, so the
            // file opens for editing, under its own name and in a visible window.
            hr = DispCall(spDocuments, L"Open", {path, no, no, CComVariant(static_cast<long>(msoTrue))});
        } else {
            hr = DispCall(spDocuments, L"Open", {path});
        }
        if (FAILED(hr)) AddinTrace(model.szOpenFileError);  // the next file is still opened
    }
    // The hr of the last file is deliberately not returned, as it would speak for that file alone.
    return S_OK;
}

// CConnect: connection, ribbon, callbacks and event handlers. The save and open workers are in
// connectfile.cpp.
#include "connect.h"

#include "addintrace.h"
#include "connectutil.h"
#include "dispcall.h"
#include "resource.h"

namespace {

// Shared by the whole module, not kept per CConnect object.
PFN_AddinMessageBox g_pfnMessageBox = nullptr;

// A switch of HKEY_LOCAL_MACHINE\SOFTWARE\Veltaaddin, opened for reading only; 0 when the key or
// the value is missing or not a DWORD.
DWORD ReadSwitch(LPCWSTR szValue)
{
    CRegKey key;
    // Asking for query access alone lets this work for users who may not write to
    // HKEY_LOCAL_MACHINE.
    if (key.Open(HKEY_LOCAL_MACHINE, kSwitchesKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return 0;
    DWORD dwValue = 0;
    if (key.QueryDWORDValue(szValue, dwValue) != ERROR_SUCCESS) return 0;
    return dwValue;
}

}  // namespace

void SetAddinMessageBox(PFN_AddinMessageBox pfn)
{
    g_pfnMessageBox = pfn;
}

int ShowAddinMessage(LPCWSTR szText, LPCWSTR szCaption, UINT uType)
{
    return g_pfnMessageBox ? g_pfnMessageBox(szText, szCaption, uType) : ::MessageBoxW(nullptr, szText, szCaption, uType);
}

// Writes the answer in whichever shape the variant has. One level of variant reference is
// unwrapped first; a Boolean by reference is then written through its pointer, and anything else
// is cleared and becomes a plain VT_BOOL. The empty scratch variants of the tab commands take that
// last way.
void SetCancelValue(VARIANT* pCancel, bool bCancel)
{
    if (!pCancel) return;
    VARIANT* pTarget = pCancel;
    if (pTarget->vt == (VT_VARIANT | VT_BYREF) && pTarget->pvarVal) pTarget = pTarget->pvarVal;
    const VARIANT_BOOL value = bCancel ? VARIANT_TRUE : VARIANT_FALSE;
    if (pTarget->vt == (VT_BOOL | VT_BYREF)) {
        if (pTarget->pboolVal) *pTarget->pboolVal = value;
        // The variant must stay a reference: replacing it with a plain VT_BOOL would leave the
        // Boolean it points to unchanged.
        return;
    }
    ::VariantClear(pTarget);
    pTarget->vt = VT_BOOL;
    pTarget->boolVal = value;
}

// Reads back what SetCancelValue wrote, through the same shapes. A value of another type, such as
// an empty variant, counts as not cancelled.
bool IsCancelSet(const VARIANT& cancel)
{
    const VARIANT* pValue = &cancel;
    if (pValue->vt == (VT_VARIANT | VT_BYREF) && pValue->pvarVal) pValue = pValue->pvarVal;
    if (pValue->vt == (VT_BOOL | VT_BYREF)) return pValue->pboolVal && *pValue->pboolVal != VARIANT_FALSE;
    return pValue->vt == VT_BOOL && pValue->boolVal != VARIANT_FALSE;
}

CString LoadAddinText(UINT nId)
{
    CString strText;
    if (!strText.LoadString(nId)) strText.Empty();
    return strText;
}

// These tables tell ATL how to unpack the event arguments, so each must agree with its handler's
// parameters in number, order and type. VT_EMPTY stands for the void return.
const _ATL_FUNC_INFO CConnect::kOneObjectInfo = {CC_STDCALL, VT_EMPTY, 1, {VT_DISPATCH}};
const _ATL_FUNC_INFO CConnect::kDocumentBeforeSaveInfo = {
    CC_STDCALL, VT_EMPTY, 3, {VT_DISPATCH, VT_BOOL | VT_BYREF, VT_BOOL | VT_BYREF}};
// Excel passes SaveAsUI by value where Word passes it by reference, so the two save events cannot
// share a table.
const _ATL_FUNC_INFO CConnect::kWorkbookBeforeSaveInfo = {CC_STDCALL, VT_EMPTY, 3, {VT_DISPATCH, VT_BOOL, VT_BOOL | VT_BYREF}};
const _ATL_FUNC_INFO CConnect::kWorkbookBeforeCloseInfo = {CC_STDCALL, VT_EMPTY, 2, {VT_DISPATCH, VT_BOOL | VT_BYREF}};

CConnect::CConnect()
    : m_nHostKind(static_cast<int>(OfficeHost::None)),
      m_bBusy(0),
      m_bReplaceOpen(0),
      m_bReplaceSave(0),
      m_bToldUnavailable(false)
{
}

// ---- _IDTExtensibility2 ----

STDMETHODIMP CConnect::OnConnection(IDispatch* Application, ext_ConnectMode, IDispatch* AddInInst, SAFEARRAY**)
{
    AddinTrace(L"CConnect::OnConnection()");
    // Read once per connection: a changed switch takes effect when the add-in is next connected.
    m_bReplaceOpen = ReadSwitch(kReplaceOpenValue);
    m_bReplaceSave = ReadSwitch(kReplaceSaveValue);

    // Cleared before the queries because CComPtr's address-of operator expects a null pointer, and
    // because a leftover pointer would name the wrong host.
    m_spWordApp.Release();
    m_spExcelApp.Release();
    m_spPowerPointApp.Release();
    if (Application) {
        // The results are not checked: an interface the application lacks leaves its pointer null,
        // and the pointers that are set identify the host.
        Application->QueryInterface(__uuidof(Word::_Application), reinterpret_cast<void**>(&m_spWordApp));
        Application->QueryInterface(__uuidof(Excel::_Application), reinterpret_cast<void**>(&m_spExcelApp));
        Application->QueryInterface(__uuidof(PowerPoint::_Application), reinterpret_cast<void**>(&m_spPowerPointApp));
    }
    m_spAddInInst.Release();
    if (AddInInst) AddInInst->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_spAddInInst));

    // The order Word, Excel, PowerPoint is the same in OnDisconnection and HostApplication, so all
    // three settle on the same application. A failed advise is returned as the result of the
    // connection.
    if (m_spWordApp) {
        m_nHostKind = static_cast<int>(OfficeHost::Word);
        return WordEvents::DispEventAdvise(m_spWordApp);
    }
    if (m_spExcelApp) {
        m_nHostKind = static_cast<int>(OfficeHost::Excel);
        return ExcelEvents::DispEventAdvise(m_spExcelApp);
    }
    if (m_spPowerPointApp) {
        m_nHostKind = static_cast<int>(OfficeHost::PowerPoint);
        return PowerPointEvents::DispEventAdvise(m_spPowerPointApp);
    }
    // Reached when there is no application object or it is none of the three hosts.
    return E_FAIL;
}

STDMETHODIMP CConnect::OnDisconnection(ext_DisconnectMode, SAFEARRAY**)
{
    AddinTrace(L"CConnect::OnDisconnection()");
    // The unadvise has to go to the same object and through the same event base as the advise in
    // OnConnection.
    if (m_spWordApp) {
        WordEvents::DispEventUnadvise(m_spWordApp);
    } else if (m_spExcelApp) {
        ExcelEvents::DispEventUnadvise(m_spExcelApp);
    } else if (m_spPowerPointApp) {
        PowerPointEvents::DispEventUnadvise(m_spPowerPointApp);
    }
    m_spAddInInst.Release();
    return S_OK;
}

STDMETHODIMP CConnect::OnAddInsUpdate(SAFEARRAY**)
{
    return S_OK;
}

STDMETHODIMP CConnect::OnStartupComplete(SAFEARRAY**)
{
    return S_OK;
}

STDMETHODIMP CConnect::OnBeginShutdown(SAFEARRAY**)
{
    return S_OK;
}

// ---- IRibbonExtensibility ----

STDMETHODIMP CConnect::GetCustomUI(BSTR, BSTR* RibbonXml)
{
    if (!RibbonXml) return E_POINTER;
    *RibbonXml = nullptr;
    CString strXml;
    // An empty ribbon text is refused like a missing one. The string allocated below belongs to
    // the caller.
    if (!strXml.LoadString(IDS_RIBBON_XML) || strXml.IsEmpty()) return E_FAIL;
    *RibbonXml = strXml.AllocSysString();
    return *RibbonXml ? S_OK : E_OUTOFMEMORY;
}

// ---- IUICallback ----

void CConnect::RunSaveCommand(VARIANT* pCancel, int nVeltaOn, VARIANT_BOOL bSaveAs)
{
    // A command that arrives during another save is dropped, with *pCancel left as it came. The
    // flag matters even on a single thread, because a call can come in again while a dialog is up
    // or the host is saving. The save event handlers look at it too.
    if (m_bBusy) return;
    m_bBusy = 1;
    MsoSaveFile(pCancel, nVeltaOn, bSaveAs);
    m_bBusy = 0;
}

STDMETHODIMP CConnect::VFileSave(IDispatch*)
{
    AddinTrace(L"CConnect::VFileSave()");
    // A button on the add-in's own tab has no built-in command to cancel, so the verdict goes into
    // a variant that is thrown away. The 1 for nVeltaOn marks these commands; the replaced host
    // commands pass 0.
    CComVariant scratch;
    RunSaveCommand(&scratch, 1, VARIANT_FALSE);
    return S_OK;
}

STDMETHODIMP CConnect::VFileSaveAs(IDispatch*)
{
    AddinTrace(L"CConnect::VFileSaveAs()");
    CComVariant scratch;
    RunSaveCommand(&scratch, 1, VARIANT_TRUE);
    return S_OK;
}

STDMETHODIMP CConnect::VFileOpen(IDispatch*)
{
    CComVariant scratch;
    // Opening neither tests nor sets m_bBusy, which guards saves only.
    MsoOpenFile(&scratch, 1);
    return S_OK;
}

void CConnect::RunMenuSaveCommand(VARIANT* pCancel, VARIANT_BOOL bSaveAs)
{
    if (!m_bReplaceSave) {
        SetCancelValue(pCancel, false);  // the host runs its own command
    } else {
        RunSaveCommand(pCancel, 0, bSaveAs);
    }
}

STDMETHODIMP CConnect::VMenuFileSave(IDispatch*, VARIANT* fCancelDefault)
{
    AddinTrace(L"CConnect::VMenuFileSave()");
    RunMenuSaveCommand(fCancelDefault, VARIANT_FALSE);
    return S_OK;
}

STDMETHODIMP CConnect::VMenuFileSaveAs(IDispatch*, VARIANT* fCancelDefault)
{
    AddinTrace(L"CConnect::VMenuFileSaveAs()");
    RunMenuSaveCommand(fCancelDefault, VARIANT_TRUE);
    return S_OK;
}

STDMETHODIMP CConnect::VMenuFileOpen(IDispatch*, VARIANT* fCancelDefault)
{
    if (!m_bReplaceOpen) {
        SetCancelValue(fCancelDefault, false);
    } else {
        MsoOpenFile(fCancelDefault, 0);
    }
    return S_OK;
}

// ---- Host events ----

void CConnect::DocumentOpen(IDispatch*)
{
    AddinTrace(L"CConnect::DocumentOpen()");
}

void CConnect::DocumentBeforeSave(IDispatch* Doc, VARIANT_BOOL* SaveAsUI, VARIANT_BOOL* Cancel)
{
    AddinTrace(L"CConnect::DocumentBeforeSave()");
    if (!m_bReplaceSave || !SaveAsUI || !*SaveAsUI || !Cancel) return;  // a save without a dialog
    // The save comes from within RunSaveCommand, so it passes through to the host; handling it
    // here would start a second save inside the first.
    if (m_bBusy) {
        m_bBusy = 0;
        return;
    }
    CComVariant cancel;
    MsoSaveFile(&cancel, 0, VARIANT_FALSE, Doc);
    // Cancelling keeps the host from saving again after the add-in has handled the command. If it
    // has not, both values stay as they came and the host goes on with its own dialog.
    if (IsCancelSet(cancel)) {
        *Cancel = VARIANT_TRUE;
        *SaveAsUI = VARIANT_FALSE;
    }
}

void CConnect::WorkbookOpen(IDispatch*)
{
    AddinTrace(L"CConnect::WorkBookOpen()");
}

void CConnect::WorkbookBeforeSave(IDispatch* Wb, VARIANT_BOOL SaveAsUI, VARIANT_BOOL* Cancel)
{
    AddinTrace(L"CConnect::WorkbookBeforeSave()");
    if (!m_bReplaceSave || !SaveAsUI || !Cancel) return;
    if (m_bBusy) {
        m_bBusy = 0;
        return;
    }
    CComVariant cancel;
    // Asks for Save As, so the dialog appears even for a workbook that already has a path.
    MsoSaveFile(&cancel, 0, VARIANT_TRUE, Wb);
    if (IsCancelSet(cancel)) *Cancel = VARIANT_TRUE;
}

int CConnect::AskToSave(IDispatch* pDocument, LPCWSTR szCaption) const
{
    CString strName;
    // A failed read is tolerated: the question is still asked, with nothing between the quotes.
    DispGetText(pDocument, L"Name", &strName);
    CString strText;
    // The resource text follows the closing quote directly, as in "Book1.xlsx" plus question, so
    // any space between them has to come from the resource.
    strText.Format(L"\"%s\"%s", strName.GetString(), LoadAddinText(IDS_CLOSE_QUESTION).GetString());
    // Task-modal: the host's windows wait for the answer, so the document cannot be closed twice.
    return ShowAddinMessage(strText, szCaption, MB_YESNOCANCEL | MB_TASKMODAL);
}

void CConnect::WorkbookBeforeClose(IDispatch* Wb, VARIANT_BOOL* Cancel)
{
    AddinTrace(L"CConnect::WorkbookBeforeClose()");
    if (!m_bReplaceSave || !Wb || !Cancel) return;
    bool bSaved = true;
    // When the state cannot be read, or there is nothing to save, the close goes on under Excel's
    // control.
    if (FAILED(DispGetBool(Wb, L"Saved", &bSaved)) || bSaved) return;

    switch (AskToSave(Wb, L"Microsoft Excel")) {
    case IDYES: {
        CComVariant cancel;
        // Without Save As, a workbook that has a path is saved in place, and only one that was
        // never saved brings up the dialog.
        MsoSaveFile(&cancel, 0, VARIANT_FALSE, Wb);
        if (!IsCancelSet(cancel)) {
            *Cancel = VARIANT_FALSE;  // the add-in could not save: Excel asks its own question
            break;
        }
        // A set cancel value also covers a dialog the user dismissed. Reading Saved again tells
        // the two apart: a workbook that is still unsaved must stay open, or its changes would be
        // lost.
        bool bSavedNow = false;
        if (FAILED(DispGetBool(Wb, L"Saved", &bSavedNow)) || !bSavedNow) *Cancel = VARIANT_TRUE;
        break;
    }
    case IDNO:
        // Marks the workbook as saved without writing it, so that Excel closes it without asking a
        // second time.
        DispPut(Wb, L"Saved", CComVariant(true));
        *Cancel = VARIANT_FALSE;
        break;
    // Cancel, and any answer other than Yes or No, keeps the workbook open.
    default:
        *Cancel = VARIANT_TRUE;
        break;
    }
}

void CConnect::PresentationClose(IDispatch* Pres)
{
    AddinTrace(L"CConnect::PresentationClose()");
    OfficeHost host = OfficeHost::None;
    IDispatch* pApp = HostApplication(&host);
    if (!m_bReplaceSave || !Pres || !pApp) return;
    bool bSaved = true;
    CString strVersion;
    if (FAILED(DispGetBool(Pres, L"Saved", &bSaved)) || FAILED(DispGetText(pApp, L"Version", &strVersion))) return;
    // Only this version closes an unsaved presentation without asking; the others ask themselves.
    if (strVersion != L"14.0" || bSaved) return;

    // The close event cannot be cancelled: a new window keeps the presentation open.
    switch (AskToSave(Pres, L"Microsoft PowerPoint")) {
    case IDYES: {
        CComVariant cancel;
        MsoSaveFile(&cancel, 0, VARIANT_FALSE, Pres);
        bool bSavedNow = false;
        // The cancel value is not consulted: a dismissed dialog, an unavailable one and a failed
        // save all leave the presentation unsaved, and all are met with a new window.
        if (FAILED(DispGetBool(Pres, L"Saved", &bSavedNow)) || !bSavedNow) DispCall(Pres, L"NewWindow");
        break;
    }
    case IDNO:
        // PowerPoint's Saved is an MsoTriState, so it is put as a Long, where Excel's takes a
        // Boolean.
        DispPut(Pres, L"Saved", CComVariant(static_cast<long>(msoTrue)));
        break;
    default:
        DispCall(Pres, L"NewWindow");
        break;
    }
}

void CConnect::PresentationSave(IDispatch*)
{
    AddinTrace(L"CConnect::PresentationSave()");
}

void CConnect::PresentationOpen(IDispatch*)
{
    AddinTrace(L"CConnect::PresentationOpen()");
}

void CConnect::TellUnavailableOnce()
{
    if (m_bToldUnavailable) return;
    // Set before the message is shown, so a call that arrives while the box is open does not bring
    // up a second one.
    m_bToldUnavailable = true;
    ShowAddinMessage(LoadAddinText(IDS_DIALOG_UNAVAILABLE), LoadAddinText(IDS_ADDIN_CAPTION),
                     MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

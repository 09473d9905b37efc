/*
 * Connects the service's dialogs to the office suite for the lifetime of the plug-in. Init finds
 * the plug-in host, loads the dialog library, wraps its two dialog objects and registers the
 * wrappers with the suite. Command handlers created here call back into ArmDialog and
 * DisarmDialog, which set the flag on those same wrappers. Term unregisters them and gives the
 * library back. An Init that stops halfway undoes little itself; Term or FinalRelease cleans up
 * through ReleaseDialogLibrary.
 */
#include "pluginimpl.h"

#include "addintrace.h"
#include "cmdbutton.h"
#include "dispcall.h"

namespace {

// The suite's application interfaces, in the order Init tries them.
const IID* const kApplications[] = {&IID_NaskApplication1, &IID_NaskApplication2, &IID_NaskApplication3};

// A new object of the class with one reference for the caller (null without memory).
template <class T>
CComPtr<T> NewObject()
{
    CComObject<T>* p = nullptr;
    CComPtr<T> sp;
    // CreateInstance returns an object with no references; this assignment takes the first one.
    if (SUCCEEDED(CComObject<T>::CreateInstance(&p))) sp = p;
    return sp;
}

}  // namespace

CPluginImpl* CPluginImpl::Create()
{
    // Detach passes the one reference to the caller instead of releasing it here.
    return NewObject<CPluginImpl>().Detach();
}

void CPluginImpl::FinalRelease()
{
    // Covers a plug-in released without Term, including one whose Init failed after loading the
    // library.
    ReleaseDialogLibrary();
}

// An application interface counts only if its property leads to a plug-in host; otherwise the next
// one is tried. E_FAIL means that none did.
HRESULT CPluginImpl::FindPluginHost(IUnknown* pHost)
{
    for (const IID* piid : kApplications) {
        CComPtr<IDispatch> spApp;
        if (FAILED(pHost->QueryInterface(*piid, reinterpret_cast<void**>(&spApp))) || !spApp) continue;
        // The property may hold an automation object or a plain COM object.
        CComVariant hostObject;
        // punkVal can be read for both types because IDispatch derives from IUnknown and the two
        // pointers share the variant's storage.
        if (FAILED(DispGet(spApp, kNaskPluginHostProperty, &hostObject)) ||
            (hostObject.vt != VT_UNKNOWN && hostObject.vt != VT_DISPATCH) || !hostObject.punkVal)
            continue;
        CComPtr<INaskPluginHost> spPluginHost;
        if (SUCCEEDED(hostObject.punkVal->QueryInterface(__uuidof(INaskPluginHost),
                                                         reinterpret_cast<void**>(&spPluginHost))) &&
            spPluginHost) {
            m_spPluginHost = spPluginHost;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CPluginImpl::GetRegistry(INaskDialogRegistry** ppRegistry) const
{
    *ppRegistry = nullptr;
    // This is the state before a successful host search and after Term, so a second Term skips the
    // unregistering.
    if (!m_spPluginHost) return E_FAIL;
    const HRESULT hr = m_spPluginHost->GetService(__uuidof(INaskDialogRegistry), reinterpret_cast<void**>(ppRegistry));
    // Success without an object is turned into a failure, so callers can use the pointer after
    // checking the result alone.
    if (SUCCEEDED(hr) && !*ppRegistry) return E_FAIL;
    return hr;
}

STDMETHODIMP CPluginImpl::Init(DWORD, IUnknown* pHost)
{
    AddinTrace(L"CPluginImpl::Init()");
    if (!pHost) return E_FAIL;
    m_spHost = pHost;
    if (FAILED(FindPluginHost(pHost))) {
        AddinTrace(L"CPluginImpl::Init: no plug-in host");
        return E_FAIL;
    }

    // A path set beforehand takes precedence over the library in the add-in's own folder.
    const CString strLibrary =
        m_strLibraryPath.IsEmpty() ? OwnFolderPath(kDialogLibraryName, MAX_PATH) : m_strLibraryPath;
    if (!m_dialogLib.Load(strLibrary)) {
        AddinTrace(L"CPluginImpl::Init: marlquin.dll is missing or incomplete");
        return E_FAIL;
    }
    HRESULT hr = m_dialogLib.Init();
    if (FAILED(hr)) return hr;

    CComPtr<INaskDialogRegistry> spRegistry;
    hr = GetRegistry(&spRegistry);
    if (FAILED(hr)) return hr;
    // Without the service's dialog objects the suite keeps its own dialogs: registering wrappers
    // that have nothing to show would cancel every open and save.
    hr = m_dialogLib.CreateCustomInputBox(kDialogKindSuite, &m_spOpenBox, &m_spSaveBox);
    if (FAILED(hr)) {
        AddinTrace(L"CPluginImpl::Init: CreateCustomInputBox failed");
        // The call may have filled one of the two pointers before it failed.
        m_spOpenBox.Release();
        m_spSaveBox.Release();
        return hr;
    }
    m_spOpenDlg = NewObject<COpenFileDlg>();
    m_spSaveDlg = NewObject<CSaveFileDlg>();
    if (!m_spOpenDlg || !m_spSaveDlg) return E_OUTOFMEMORY;
    // The wrapper takes its own reference to the box, which ReleaseDialogLibrary must drop as well
    // as the plug-in's.
    m_spOpenDlg->SetBox(m_spOpenBox);
    m_spSaveDlg->SetBox(m_spSaveBox);

    // One save wrapper serves both save dialogs, so arming it works for whichever of them the
    // suite opens.
    const struct {
        UINT nDialogId;
        ICustomInputBox* pBox;
    } registrations[] = {
        {kSuiteOpenDialog, m_spOpenDlg},
        {kSuiteSaveDialog, m_spSaveDlg},
        {kSuiteSaveDialog2, m_spSaveDlg},
    };
    // The suite's answer to the last registration is the answer of Init.
    for (const auto& registration : registrations)
        hr = spRegistry->RegisterDialog(registration.nDialogId, registration.pBox);
    return hr;
}

STDMETHODIMP CPluginImpl::Term(DWORD)
{
    AddinTrace(L"CPluginImpl::Term()");
    CComPtr<INaskDialogRegistry> spRegistry;
    // Unregistering needs the plug-in host, so it comes before m_spPluginHost is released. A
    // missing wrapper means that Init never reached the registration.
    if (SUCCEEDED(GetRegistry(&spRegistry))) {
        if (m_spOpenDlg) spRegistry->UnregisterDialog(kSuiteOpenDialog);
        if (m_spSaveDlg) {
            spRegistry->UnregisterDialog(kSuiteSaveDialog);
            spRegistry->UnregisterDialog(kSuiteSaveDialog2);
        }
    }
    ReleaseDialogLibrary();
    m_spPluginHost.Release();
    m_spHost.Release();
    return S_OK;
}

// References to the dialog objects go first, from the wrappers and then from the plug-in, and the
// library is shut down and freed last. A release after Free would run code that is no longer in
// memory. The checks let this run after an Init that stopped at any step.
void CPluginImpl::ReleaseDialogLibrary()
{
    // The suite may still hold the wrappers: they forward to nothing from here on.
    if (m_spOpenDlg) m_spOpenDlg->SetBox(nullptr);
    if (m_spSaveDlg) m_spSaveDlg->SetBox(nullptr);
    m_spOpenBox.Release();
    m_spSaveBox.Release();
    if (m_dialogLib.IsLoaded()) {
        m_dialogLib.Term();
        m_dialogLib.Free();
    }
}

STDMETHODIMP CPluginImpl::CreateCommandHandler(REFGUID guidCommand, DWORD, ICmdButtonEvent** ppHandler)
{
    if (!ppHandler) return E_POINTER;
    *ppHandler = nullptr;
    CComPtr<CCmdButton> spHandler;
    if (::InlineIsEqualGUID(guidCommand, kOpenVeltaFileCommand)) {
        // The temporary pointer lasts until the end of the statement, so spHandler has taken its
        // own reference before the temporary drops its one.
        spHandler = NewObject<CCmdBtnOpenVeltaFile>().p;
    } else if (::InlineIsEqualGUID(guidCommand, kSaveVeltaFileCommand)) {
        spHandler = NewObject<CCmdBtnSaveVeltaFile>().p;
    } else {
        return E_FAIL;
    }
    if (!spHandler) return E_OUTOFMEMORY;
    // The handler keeps this plug-in alive until it is released itself. Created before Init, it
    // gets a null host and its clicks find no menu item.
    spHandler->SetOwners(m_spHost, this);
    *ppHandler = spHandler.Detach();
    return S_OK;
}

void CPluginImpl::ArmDialog(bool bSave)
{
    // The cast gives both branches the common base type. Before Init has created the wrappers the
    // pointer is null and nothing is armed.
    CInputBoxWrapper* pWrapper = bSave ? static_cast<CInputBoxWrapper*>(m_spSaveDlg) : m_spOpenDlg;
    if (pWrapper) pWrapper->Arm();
}

void CPluginImpl::DisarmDialog(bool bSave)
{
    CInputBoxWrapper* pWrapper = bSave ? static_cast<CInputBoxWrapper*>(m_spSaveDlg) : m_spOpenDlg;
    // Has no effect if the wrapper has already shown its dialog, since that cleared the flag.
    if (pWrapper) pWrapper->Disarm();
}

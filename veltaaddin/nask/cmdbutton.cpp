/*
 * Carries out a click on one of the plug-in's commands by running the suite's own open or save
 * command. OnClick has FindMenuItem walk from the application object over the command bars to the
 * File menu entry. It then arms the matching dialog wrapper through the plug-in and executes the
 * entry. The wrapper clears its flag when it shows the dialog; OnClick clears it if the execution
 * fails.
 */
#include "cmdbutton.h"

#include "addintrace.h"
#include "dispcall.h"
#include "pluginimpl.h"

namespace {

constexpr wchar_t kMenuBar[] = L"Menu Bar";
// Captions are compared exactly, including the "&" and the dots, so a menu in another language is
// not found.
constexpr wchar_t kFileMenu[] = L"ファイル(&F)";
constexpr wchar_t kOpenItem[] = L"開く(&O)...";
constexpr wchar_t kSaveAsItem[] = L"名前を付けて保存(&A)...";

// The suite's application interfaces, in the order the commands look for command bars.
const IID* const kApplications[] = {&IID_NaskApplication1, &IID_NaskApplication3, &IID_NaskApplication2};

// The control among pParent's Controls whose Caption is szCaption; S_FALSE when there is none.
HRESULT FindControl(IDispatch* pParent, LPCWSTR szCaption, IDispatch** ppControl)
{
    *ppControl = nullptr;
    CComPtr<IDispatch> spControls;
    HRESULT hr = DispGetObject(pParent, L"Controls", &spControls);
    if (FAILED(hr)) return hr;
    if (!spControls) return S_FALSE;
    long nCount = 0;
    hr = DispGetLong(spControls, L"Count", &nCount);
    if (FAILED(hr)) return hr;
    for (long i = 1; i <= nCount; ++i) {
        CComPtr<IDispatch> spControl;
        CString strCaption;
        // A control that cannot be read is skipped, so it does not hide the ones after it.
        if (FAILED(DispGetObject(spControls, L"Item", &spControl, {CComVariant(i)})) || !spControl ||
            FAILED(DispGetText(spControl, L"Caption", &strCaption)))
            continue;
        if (strCaption == szCaption) {
            *ppControl = spControl.Detach();
            return S_OK;
        }
    }
    return S_FALSE;
}

}  // namespace

// The interface pointer holds the reference that keeps the plug-in alive; the class pointer beside
// it is used for ArmDialog and DisarmDialog and holds none.
void CCmdButton::SetOwners(IUnknown* pHost, CPluginImpl* pPlugin)
{
    m_spHost = pHost;
    m_spPlugin = pPlugin;
    m_pPlugin = pPlugin;
}

HRESULT CCmdButton::FindMenuItem(IDispatch** ppItem) const
{
    *ppItem = nullptr;
    if (!m_spHost) return S_FALSE;
    CComPtr<IDispatch> spApp;
    for (const IID* piid : kApplications) {
        // The first interface the host grants is final: if its command bars cannot be read, the
        // others are not tried.
        if (SUCCEEDED(m_spHost->QueryInterface(*piid, reinterpret_cast<void**>(&spApp))) && spApp) break;
    }
    if (!spApp) return S_FALSE;
    CComPtr<IDispatch> spBars;
    HRESULT hr = DispGetObject(spApp, kNaskCommandBarsProperty, &spBars);
    // A call that succeeds without an object becomes S_FALSE, meaning not found, while real errors
    // are passed on.
    if (FAILED(hr) || !spBars) return FAILED(hr) ? hr : S_FALSE;
    CComPtr<IDispatch> spMenuBar;
    hr = DispGetObject(spBars, L"Item", &spMenuBar, {CComVariant(kMenuBar)});
    if (FAILED(hr) || !spMenuBar) return FAILED(hr) ? hr : S_FALSE;
    CComPtr<IDispatch> spFileMenu;
    hr = FindControl(spMenuBar, kFileMenu, &spFileMenu);
    // S_FALSE is a success code, so a FAILED test would go on with a null menu.
    if (hr != S_OK) return hr;
    return FindControl(spFileMenu, m_bSave ? kSaveAsItem : kOpenItem, ppItem);
}

STDMETHODIMP CCmdButton::OnClick(IUnknown*)
{
    AddinTrace(m_bSave ? L"CCmdBtnSaveVeltaFile::OnClick()" : L"CCmdBtnOpenVeltaFile::OnClick()");
    CComPtr<IDispatch> spItem;
    if (FindMenuItem(&spItem) != S_OK || !spItem) {
        // A suite with other menus: its own commands are left alone.
        AddinTrace(m_bSave ? L"File menu item \"名前を付けて保存(&A)...\" not found" : L"File menu item \"開く(&O)...\" not found");
        return S_OK;
    }
    if (!m_pPlugin) return S_OK;
    // Arming must come before Execute, because the wrapper reads the flag when the suite opens its
    // dialog.
    m_pPlugin->ArmDialog(m_bSave);
    if (FAILED(DispCall(spItem, L"Execute"))) {
        // The suite ran no dialog: the next ordinary one must not get the service's view.
        AddinTrace(L"the File menu command failed");
        m_pPlugin->DisarmDialog(m_bSave);
    }
    return S_OK;
}

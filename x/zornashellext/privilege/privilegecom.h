// The elevation object. Some engine operations need administrator rights: the engine calls the
// DLL's export DoUacPrivilege with one of its function names and a parameter text; the export
// creates this object in an elevated surrogate process (the system's consent prompt shows the
// module's name and icon), and the object there loads the engine from the extension's own folder
// and hands it the call.
//
// The object runs with administrator rights behind the consent prompt. What it carries is the
// engine's to judge: the function name and the parameter text go across unchanged, within bounded
// lengths, and the engine is loaded from the extension's own folder only.
#pragma once

#include "resource.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>

#include <oaidl.h>

MIDL_INTERFACE("8FAC2BC5-AE2C-4E8B-B441-F03D3937E0E9")
IPrivilegeCom : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE DoUacPrivilege(BSTR szFunc, BSTR szParamList, BSTR* pbstrResult) = 0;
};
__CRT_UUID_DECL(IPrivilegeCom, 0x8fac2bc5, 0xae2c, 0x4e8b, 0xb4, 0x41, 0xf0, 0x3d, 0x39, 0x37, 0xe0, 0xe9)

// The engine's export that the object calls, looked up by this name in velta.dll.
typedef HRESULT(__cdecl* PFN_EngineDoUacPrivilege)(LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult);

// The longest function name and parameter text carried, in characters.
constexpr size_t kMaxElevatedFuncChars = 256;
constexpr size_t kMaxElevatedParamChars = 2048;

// S_OK when there is a function name and both texts fit their lengths (no parameter text is
// fine); E_INVALIDARG otherwise.
HRESULT CheckElevatedCall(LPCWSTR szFunc, LPCWSTR szParamList);

class ATL_NO_VTABLE CPrivilegeCom : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CPrivilegeCom, &CLSID_PrivilegeCom>,
                                    public IPrivilegeCom {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_PRIVILEGECOM)

    BEGIN_COM_MAP(CPrivilegeCom)
    COM_INTERFACE_ENTRY(IPrivilegeCom)
    COM_INTERFACE_ENTRY_IID(IID_IDispatch, IPrivilegeCom)
    END_COM_MAP()

    virtual ~CPrivilegeCom() {}

    // IDispatch, through the interface's description in the module's type library.
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    // Checks the call, loads velta.dll from the extension's folder, calls its DoUacPrivilege and
    // frees it again. The engine's result; E_INVALIDARG for a call CheckElevatedCall refuses; the
    // Win32 error as an HRESULT when the library or its export is missing.
    STDMETHOD(DoUacPrivilege)(BSTR szFunc, BSTR szParamList, BSTR* pbstrResult) override;
};

// TRUE when the system asks for consent before raising rights (Vista and later, with the policy
// value "EnableLUA" not 0; a value or key that cannot be read counts as on).
BOOL IsUacEnabled();

// The elevation object: elevated through the system's elevation moniker (owner window hwnd for
// the consent prompt) when UAC is on, else out of process through the module's surrogate.
HRESULT CreatePrivilegeCom(HWND hwnd, IPrivilegeCom** ppPrivilegeCom);

// The export's body: one elevated object, one call, released again.
HRESULT DoUacPrivilegeCall(HWND hwnd, LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult);

// Makes the calling thread act as the interactive user of the caller's own session (the user
// whose Explorer shows the drive letters) until RevertToSelf: the token of an Explorer of that
// session that runs as the caller's own user, opened for impersonation only. FALSE, with the
// thread unchanged, when there is none.
BOOL ImpersonateExplorerUser();

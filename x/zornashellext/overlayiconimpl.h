// The three badge classes Explorer asks, item by item, whether their badge applies: synced,
// syncing and not synchronised. They keep no state: every question is a fresh file-state request
// to the running program, and any failure (no program, a busy one, an error) means no badge.
#pragma once

#include "resource.h"
#include "rpc/shellextrpc.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>

#include <shlobj.h>

// The frame the three classes share; T gives kIconIndex (the icon group's index in velta.exe),
// kPriority and AppliesTo(file-state flags).
HRESULT OverlayIsMemberOf(LPCWSTR pwszPath, bool (*pfnAppliesTo)(int nFlags));
HRESULT OverlayGetInfo(LPWSTR pwszIconFile, int cchMax, int* pIndex, DWORD* pdwFlags, int nIconIndex);

template <class T>
class ATL_NO_VTABLE COverlayIconImplT : public CComObjectRootEx<CComMultiThreadModelNoCS>,
                                        public IShellIconOverlayIdentifier {
public:
    BEGIN_COM_MAP(COverlayIconImplT)
    COM_INTERFACE_ENTRY(IShellIconOverlayIdentifier)
    END_COM_MAP()

    virtual ~COverlayIconImplT() {}

    // S_OK when the badge applies to the item, S_FALSE otherwise. The attributes are not used.
    STDMETHOD(IsMemberOf)(LPCWSTR pwszPath, DWORD) override { return OverlayIsMemberOf(pwszPath, T::AppliesTo); }
    // velta.exe in the "BinPath" folder and the badge's icon index. E_FAIL when "BinPath" is empty
    // or the path does not fit into cchMax characters with its terminator.
    STDMETHOD(GetOverlayInfo)(LPWSTR pwszIconFile, int cchMax, int* pIndex, DWORD* pdwFlags) override
    {
        return OverlayGetInfo(pwszIconFile, cchMax, pIndex, pdwFlags, T::kIconIndex);
    }
    STDMETHOD(GetPriority)(int* pPriority) override
    {
        if (!pPriority)
            return E_POINTER;
        *pPriority = T::kPriority;
        return S_OK;
    }
};

// Not synchronised: neither tracked nor in transfer.
class ATL_NO_VTABLE COverlayIconImpl_ForbidSync
    : public COverlayIconImplT<COverlayIconImpl_ForbidSync>,
      public CComCoClass<COverlayIconImpl_ForbidSync, &CLSID_OverlayIconImpl_ForbidSync> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_OVERLAYICON_FORBIDSYNC)
    static constexpr int kIconIndex = 7;
    static constexpr int kPriority = 2;
    static bool AppliesTo(int nFlags) { return IsOutsideSyncState(nFlags); }
};

// Synced: tracked and on the server, neither in transfer nor marked as not to be shown synced.
class ATL_NO_VTABLE COverlayIconImpl_Synced
    : public COverlayIconImplT<COverlayIconImpl_Synced>,
      public CComCoClass<COverlayIconImpl_Synced, &CLSID_OverlayIconImpl_Synced> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_OVERLAYICON_SYNCED)
    static constexpr int kIconIndex = 9;
    static constexpr int kPriority = 1;
    static bool AppliesTo(int nFlags) { return IsSyncedState(nFlags); }
};

// Syncing: in transfer, or tracked and not yet on the server.
class ATL_NO_VTABLE COverlayIconImpl_Syncing
    : public COverlayIconImplT<COverlayIconImpl_Syncing>,
      public CComCoClass<COverlayIconImpl_Syncing, &CLSID_OverlayIconImpl_Syncing> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_OVERLAYICON_SYNCING)
    static constexpr int kIconIndex = 8;
    static constexpr int kPriority = 4;
    static bool AppliesTo(int nFlags) { return IsSyncingState(nFlags); }
};

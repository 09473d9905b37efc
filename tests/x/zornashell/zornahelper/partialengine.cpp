// An engine library without one of its exports (the build defines OMIT_<name> for it): the
// gateway must stop at that export with its check line. Nothing here is ever called.
#include "zornahelper/zornaexports.h"

#define ENGINE_EXPORT extern "C" __declspec(dllexport)

#if !defined(OMIT_InitZorna)
ENGINE_EXPORT HRESULT __cdecl InitZorna(LPCWSTR, LPCWSTR, IShellAdapter**) { return E_NOTIMPL; }
#endif
#if !defined(OMIT_UnInitZorna)
ENGINE_EXPORT HRESULT __cdecl UnInitZorna() { return E_NOTIMPL; }
#endif
#if !defined(OMIT_EnvRebuildAfterUpdate)
ENGINE_EXPORT HRESULT __cdecl EnvRebuildAfterUpdate(WCHAR) { return E_NOTIMPL; }
#endif
#if !defined(OMIT_TryLogin)
ENGINE_EXPORT HRESULT __cdecl TryLogin(LPCWSTR) { return E_NOTIMPL; }
#endif
#if !defined(OMIT_UpdateZorna)
ENGINE_EXPORT HRESULT __cdecl UpdateZorna() { return E_NOTIMPL; }
#endif

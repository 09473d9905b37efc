// Base classes of the layer: critical sections and threading models, COM smart pointers,
// CComBSTR and CComVariant, the registry key CRegKey and the module base CComModule.
#pragma once

#include "atldef.h"
#include "atlcore.h"
#include "atlconv.h"
#include "atlsimpcoll.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>

namespace ATL {

// ---------------------------------------------------------------------------------------------
// Critical sections and threading models

class CComCriticalSection {
public:
    CComCriticalSection() { std::memset(&m_sec, 0, sizeof(m_sec)); }
    CComCriticalSection(const CComCriticalSection&) = delete;
    CComCriticalSection& operator=(const CComCriticalSection&) = delete;

    HRESULT Init()
    {
        ::InitializeCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Term()
    {
        ::DeleteCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Lock()
    {
        ::EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock()
    {
        ::LeaveCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;
};

// Initialised by its constructor and deleted by its destructor.
class CComAutoCriticalSection : public CComCriticalSection {
public:
    CComAutoCriticalSection() { Init(); }
    ~CComAutoCriticalSection() { Term(); }

private:
    using CComCriticalSection::Init;
    using CComCriticalSection::Term;
};

// The lock of single-threaded objects: does nothing.
class CComFakeCriticalSection {
public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    HRESULT Lock() { return S_OK; }
    HRESULT Unlock() { return S_OK; }
};

// Holds a lock for a scope (taken at construction unless bInitialLock is false).
template <class TLock>
class CComCritSecLock {
public:
    explicit CComCritSecLock(TLock& cs, bool bInitialLock = true) : m_cs(cs), m_bLocked(false)
    {
        if (bInitialLock) Lock();
    }
    ~CComCritSecLock()
    {
        if (m_bLocked) Unlock();
    }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;

    HRESULT Lock()
    {
        ATLASSERT(!m_bLocked);
        const HRESULT hr = m_cs.Lock();
        if (SUCCEEDED(hr)) m_bLocked = true;
        return hr;
    }
    void Unlock()
    {
        ATLASSERT(m_bLocked);
        m_cs.Unlock();
        m_bLocked = false;
    }

private:
    TLock& m_cs;
    bool m_bLocked;
};

class CComSingleThreadModel {
public:
    static ULONG WINAPI Increment(LPLONG p) { return static_cast<ULONG>(++(*p)); }
    static ULONG WINAPI Decrement(LPLONG p) { return static_cast<ULONG>(--(*p)); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComSingleThreadModel ThreadModelNoCS;
};

class CComMultiThreadModelNoCS {
public:
    static ULONG WINAPI Increment(LPLONG p) { return static_cast<ULONG>(::InterlockedIncrement(p)); }
    static ULONG WINAPI Decrement(LPLONG p) { return static_cast<ULONG>(::InterlockedDecrement(p)); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComMultiThreadModel : public CComMultiThreadModelNoCS {
public:
    typedef CComAutoCriticalSection AutoCriticalSection;
    typedef CComCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

// ---------------------------------------------------------------------------------------------
// COM smart pointers
//
// Taking the address (operator&) of a smart pointer that still holds an interface releases it
// first, so an out-parameter never leaks the previous object.

template <class T>
class CComPtr {
public:
    CComPtr() noexcept : p(nullptr) {}
    CComPtr(T* lp) noexcept : p(lp)
    {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& src) noexcept : CComPtr(src.p) {}
    CComPtr(CComPtr&& src) noexcept : p(src.p) { src.p = nullptr; }
    ~CComPtr()
    {
        if (p) p->Release();
    }

    T* operator=(T* lp) noexcept
    {
        if (lp != p) {
            if (lp) lp->AddRef();
            T* pOld = p;
            p = lp;
            if (pOld) pOld->Release();
        }
        return p;
    }
    T* operator=(const CComPtr& src) noexcept { return *this = src.p; }
    T* operator=(CComPtr&& src) noexcept
    {
        if (this != std::addressof(src)) {
            T* pOld = p;
            p = src.p;
            src.p = nullptr;
            if (pOld) pOld->Release();
        }
        return p;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const
    {
        ATLASSERT(p != nullptr);
        return *p;
    }
    T* operator->() const
    {
        ATLASSERT(p != nullptr);
        return p;
    }
    T** operator&() noexcept
    {
        Release();
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(T* pT) const noexcept { return p == pT; }
    bool operator!=(T* pT) const noexcept { return p != pT; }
    bool operator<(T* pT) const noexcept { return p < pT; }

    void Release() noexcept
    {
        T* pTemp = p;
        if (pTemp) {
            p = nullptr;
            pTemp->Release();
        }
    }
    // Takes over a reference the caller owns; the reference held so far is released, even when
    // it is to the same object.
    void Attach(T* p2) noexcept
    {
        T* pOld = p;
        p = p2;
        if (pOld) pOld->Release();
    }
    // Hands the reference to the caller.
    T* Detach() noexcept
    {
        T* pt = p;
        p = nullptr;
        return pt;
    }
    HRESULT CopyTo(T** ppT) const noexcept
    {
        if (!ppT) return E_POINTER;
        *ppT = p;
        if (p) p->AddRef();
        return S_OK;
    }
    bool IsEqualObject(IUnknown* pOther) const noexcept
    {
        if (!p && !pOther) return true;
        if (!p || !pOther) return false;
        CComPtr<IUnknown> punk1;
        CComPtr<IUnknown> punk2;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk1));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk2));
        return punk1 == punk2;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) noexcept
    {
        ATLASSERT(p == nullptr);
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const noexcept
    {
        ATLASSERT(pp != nullptr);
        if (!p) {
            if (pp) *pp = nullptr;
            return E_POINTER;
        }
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    T* p;
};

// A pointer to interface T taken by QueryInterface from whatever is assigned to it. The interface
// id is __uuidof(T) unless one is given (CComQIPtr<IFoo, &IID_IFoo>).
template <class T, const IID* piid = nullptr>
class CComQIPtr : public CComPtr<T> {
public:
    static const IID& GetIID() { return piid ? *piid : __uuidof(T); }

    CComQIPtr() noexcept {}
    CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr& src) noexcept : CComPtr<T>(src.p) {}
    CComQIPtr(IUnknown* lp) noexcept
    {
        if (lp) lp->QueryInterface(GetIID(), reinterpret_cast<void**>(&this->p));
    }
    T* operator=(T* lp) noexcept { return CComPtr<T>::operator=(lp); }
    T* operator=(const CComQIPtr& src) noexcept { return CComPtr<T>::operator=(src.p); }
    T* operator=(IUnknown* lp) noexcept
    {
        T* pNew = nullptr;
        if (lp) lp->QueryInterface(GetIID(), reinterpret_cast<void**>(&pNew));
        this->Attach(pNew);
        return this->p;
    }
};

template <const IID* piid>
class CComQIPtr<IUnknown, piid> : public CComPtr<IUnknown> {
public:
    CComQIPtr() noexcept {}
    CComQIPtr(IUnknown* lp) noexcept : CComPtr<IUnknown>(lp) {}
    CComQIPtr(const CComQIPtr& src) noexcept : CComPtr<IUnknown>(src.p) {}
    IUnknown* operator=(IUnknown* lp) noexcept { return CComPtr<IUnknown>::operator=(lp); }
    IUnknown* operator=(const CComQIPtr& src) noexcept { return CComPtr<IUnknown>::operator=(src.p); }
};

// ---------------------------------------------------------------------------------------------
// CComBSTR: owns one BSTR (null means empty).

class CComBSTR {
public:
    CComBSTR() noexcept : m_str(nullptr) {}
    CComBSTR(LPCOLESTR pSrc) : m_str(nullptr)
    {
        if (pSrc) m_str = AllocOrDie(pSrc, static_cast<UINT>(std::wcslen(pSrc)));
    }
    CComBSTR(int nSize, LPCOLESTR sz = nullptr) : m_str(nullptr)
    {
        if (nSize > 0) m_str = AllocOrDie(sz, static_cast<UINT>(nSize));
    }
    // From narrow text in the ANSI code page.
    CComBSTR(LPCSTR pSrc) : m_str(nullptr)
    {
        if (pSrc) m_str = ::SysAllocString(CA2W(pSrc));
    }
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src)
    {
        if (m_str != src.m_str) {
            BSTR pNew = src.Copy();
            ::SysFreeString(m_str);
            m_str = pNew;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept
    {
        if (this != std::addressof(src)) {
            ::SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc)
    {
        if (pSrc != m_str) {
            BSTR pNew = pSrc ? AllocOrDie(pSrc, static_cast<UINT>(std::wcslen(pSrc))) : nullptr;
            ::SysFreeString(m_str);
            m_str = pNew;
        }
        return *this;
    }

    operator BSTR() const noexcept { return m_str; }
    BSTR* operator&() noexcept
    {
        Empty();
        return &m_str;
    }
    bool operator!() const noexcept { return m_str == nullptr; }
    // Text comparison; a null BSTR equals only a null pointer.
    bool operator==(LPCOLESTR psz) const noexcept
    {
        if (!m_str || !psz) return !m_str && !psz;
        return std::wcscmp(m_str, psz) == 0;
    }
    bool operator!=(LPCOLESTR psz) const noexcept { return !(*this == psz); }

    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return ::SysStringByteLen(m_str); }
    // A new BSTR with the same contents (embedded zeros included), for the caller to free.
    BSTR Copy() const
    {
        if (!m_str) return nullptr;
        BSTR p = ::SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), ::SysStringByteLen(m_str));
        if (!p) AtlThrowOutOfMemory();
        return p;
    }
    HRESULT CopyTo(BSTR* pbstr) const
    {
        if (!pbstr) return E_POINTER;
        *pbstr = Copy();
        return S_OK;
    }
    HRESULT CopyTo(VARIANT* pvarDest) const
    {
        if (!pvarDest) return E_POINTER;
        pvarDest->vt = VT_BSTR;
        pvarDest->bstrVal = Copy();
        return S_OK;
    }
    void Attach(BSTR src) noexcept
    {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() noexcept
    {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT Append(LPCOLESTR lpsz, int nLen)
    {
        if (!lpsz || nLen <= 0) return S_OK;
        const UINT nOld = Length();
        BSTR pNew = AllocOrDie(nullptr, nOld + static_cast<UINT>(nLen));
        if (nOld) std::wmemcpy(pNew, m_str, nOld);
        std::wmemcpy(pNew + nOld, lpsz, static_cast<size_t>(nLen));
        ::SysFreeString(m_str);
        m_str = pNew;
        return S_OK;
    }
    HRESULT Append(LPCOLESTR lpsz) { return lpsz ? Append(lpsz, static_cast<int>(std::wcslen(lpsz))) : S_OK; }
    HRESULT Append(const CComBSTR& bstrSrc) { return AppendBSTR(bstrSrc.m_str); }
    HRESULT AppendBSTR(BSTR p) { return Append(p, static_cast<int>(::SysStringLen(p))); }
    CComBSTR& operator+=(LPCOLESTR psz)
    {
        Append(psz);
        return *this;
    }
    CComBSTR& operator+=(const CComBSTR& src)
    {
        Append(src);
        return *this;
    }

    BSTR m_str;

private:
    static BSTR AllocOrDie(LPCOLESTR p, UINT cch)
    {
        BSTR s = ::SysAllocStringLen(p, cch);
        if (!s) AtlThrowOutOfMemory();
        return s;
    }
};

// ---------------------------------------------------------------------------------------------
// CComVariant: a VARIANT that clears itself.

class CComVariant : public tagVARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    ~CComVariant() { Clear(); }
    CComVariant(const VARIANT& src) { InitCopy(&src); }
    CComVariant(const CComVariant& src) : tagVARIANT() { InitCopy(&src); }
    CComVariant(CComVariant&& src) noexcept : tagVARIANT(src) { src.vt = VT_EMPTY; }
    CComVariant(LPCOLESTR psz) { InitBstr(psz ? ::SysAllocString(psz) : nullptr, psz != nullptr); }
    CComVariant(LPCSTR psz) { InitBstr(psz ? ::SysAllocString(CA2W(psz)) : nullptr, psz != nullptr); }
    CComVariant(const CComBSTR& src) { InitBstr(src.Copy(), src.m_str != nullptr); }
    CComVariant(bool b) noexcept { vt = VT_BOOL; boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; }
    CComVariant(int n, VARTYPE vtSrc = VT_I4) noexcept
    {
        vt = (vtSrc == VT_INT) ? VT_INT : VT_I4;
        intVal = n;
    }
    CComVariant(unsigned int n, VARTYPE vtSrc = VT_UI4) noexcept
    {
        vt = (vtSrc == VT_UINT) ? VT_UINT : VT_UI4;
        uintVal = n;
    }
    CComVariant(long n, VARTYPE vtSrc = VT_I4) noexcept
    {
        vt = (vtSrc == VT_ERROR) ? VT_ERROR : VT_I4;
        lVal = n;
    }
    CComVariant(unsigned long n) noexcept { vt = VT_UI4; ulVal = n; }
    CComVariant(LONGLONG n) noexcept { vt = VT_I8; llVal = n; }
    CComVariant(ULONGLONG n) noexcept { vt = VT_UI8; ullVal = n; }
    CComVariant(short n) noexcept { vt = VT_I2; iVal = n; }
    CComVariant(unsigned short n) noexcept { vt = VT_UI2; uiVal = n; }
    CComVariant(char c) noexcept { vt = VT_I1; cVal = c; }
    CComVariant(BYTE b) noexcept { vt = VT_UI1; bVal = b; }
    CComVariant(float f) noexcept { vt = VT_R4; fltVal = f; }
    CComVariant(double d, VARTYPE vtSrc = VT_R8) noexcept
    {
        vt = (vtSrc == VT_DATE) ? VT_DATE : VT_R8;
        dblVal = d;
    }
    CComVariant(IDispatch* pSrc) noexcept
    {
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        if (pSrc) pSrc->AddRef();
    }
    CComVariant(IUnknown* pSrc) noexcept
    {
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (pSrc) pSrc->AddRef();
    }

    CComVariant& operator=(const CComVariant& src)
    {
        if (this != &src) Copy(&src);
        return *this;
    }
    CComVariant& operator=(CComVariant&& src) noexcept
    {
        if (this != &src) {
            Clear();
            static_cast<tagVARIANT&>(*this) = src;
            src.vt = VT_EMPTY;
        }
        return *this;
    }
    // Any value a constructor takes.
    template <class X>
    CComVariant& operator=(const X& value)
    {
        CComVariant temp(value);
        return *this = std::move(temp);
    }

    HRESULT Clear() { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* pSrc)
    {
        if (!pSrc) return E_POINTER;
        return ::VariantCopy(this, const_cast<VARIANT*>(pSrc));
    }
    HRESULT CopyTo(VARIANT* pDest) const
    {
        if (!pDest) return E_POINTER;
        ::VariantInit(pDest);
        return ::VariantCopy(pDest, const_cast<CComVariant*>(this));
    }
    // Takes over the caller's variant, which is left empty.
    HRESULT Attach(VARIANT* pSrc)
    {
        if (!pSrc) return E_INVALIDARG;
        const HRESULT hr = Clear();
        if (FAILED(hr)) return hr;
        static_cast<tagVARIANT&>(*this) = *pSrc;
        pSrc->vt = VT_EMPTY;
        return S_OK;
    }
    // Hands the value to the caller's variant (cleared first); this one is left empty.
    HRESULT Detach(VARIANT* pDest)
    {
        if (!pDest) return E_POINTER;
        const HRESULT hr = ::VariantClear(pDest);
        if (FAILED(hr)) return hr;
        *pDest = *this;
        vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr)
    {
        VARIANT* pFrom = const_cast<VARIANT*>(pSrc ? pSrc : this);
        return ::VariantChangeType(this, pFrom, 0, vtNew);
    }

private:
    void InitCopy(const VARIANT* pSrc)
    {
        ::VariantInit(this);
        if (FAILED(::VariantCopy(this, const_cast<VARIANT*>(pSrc)))) {
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
        }
    }
    void InitBstr(BSTR s, bool bWanted)
    {
        vt = VT_BSTR;
        bstrVal = s;
        if (bWanted && !s) AtlThrowOutOfMemory();
    }
};

// ---------------------------------------------------------------------------------------------
// CRegKey: owns one open registry key. Move-only.
//
// String queries always give a zero-terminated text: a stored string without its terminator (the
// registry does not enforce one) is terminated here, or ERROR_MORE_DATA is returned when the
// buffer has no room for it.

class CRegKey {
public:
    CRegKey() noexcept : m_hKey(nullptr) {}
    explicit CRegKey(HKEY hKey) noexcept : m_hKey(hKey) {}
    CRegKey(CRegKey&& src) noexcept : m_hKey(src.Detach()) {}
    CRegKey& operator=(CRegKey&& src) noexcept
    {
        if (this != &src) Attach(src.Detach());
        return *this;
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey() { Close(); }

    operator HKEY() const noexcept { return m_hKey; }

    LONG Create(HKEY hKeyParent, LPCWSTR lpszKeyName, LPWSTR lpszClass = nullptr,
                DWORD dwOptions = REG_OPTION_NON_VOLATILE, REGSAM samDesired = KEY_READ | KEY_WRITE,
                LPSECURITY_ATTRIBUTES lpSecAttr = nullptr, LPDWORD lpdwDisposition = nullptr) noexcept;
    LONG Open(HKEY hKeyParent, LPCWSTR lpszKeyName, REGSAM samDesired = KEY_READ | KEY_WRITE) noexcept;
    LONG Close() noexcept;
    void Attach(HKEY hKey) noexcept;
    HKEY Detach() noexcept;
    LONG Flush() noexcept { return ::RegFlushKey(m_hKey); }

    // Strings: pnChars holds the buffer size in characters and receives the characters stored,
    // the terminator included. ERROR_INVALID_DATA for a value that is not REG_SZ or
    // REG_EXPAND_SZ (the latter is returned unexpanded); ERROR_MORE_DATA (with *pnChars set to 0)
    // when the buffer is too small.
    LONG QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept;
    LONG SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType = REG_SZ) noexcept;
    LONG QueryMultiStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept;
    LONG SetMultiStringValue(LPCWSTR pszValueName, LPCWSTR pszValue) noexcept;
    LONG QueryDWORDValue(LPCWSTR pszValueName, DWORD& dwValue) noexcept;
    LONG SetDWORDValue(LPCWSTR pszValueName, DWORD dwValue) noexcept;
    LONG QueryQWORDValue(LPCWSTR pszValueName, ULONGLONG& qwValue) noexcept;
    LONG SetQWORDValue(LPCWSTR pszValueName, ULONGLONG qwValue) noexcept;
    LONG QueryBinaryValue(LPCWSTR pszValueName, void* pValue, ULONG* pnBytes) noexcept;
    LONG SetBinaryValue(LPCWSTR pszValueName, const void* pValue, ULONG nBytes) noexcept;
    // Any type, as stored.
    LONG QueryValue(LPCWSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes) noexcept;
    LONG SetValue(LPCWSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes) noexcept;

    LONG DeleteValue(LPCWSTR lpszValue) noexcept { return ::RegDeleteValueW(m_hKey, lpszValue); }
    LONG DeleteSubKey(LPCWSTR lpszSubKey) noexcept { return ::RegDeleteKeyW(m_hKey, lpszSubKey); }
    // Deletes the sub-key with everything under it.
    LONG RecurseDeleteKey(LPCWSTR lpszKey) noexcept;
    LONG EnumKey(DWORD iIndex, LPWSTR pszName, LPDWORD pnNameLength, FILETIME* pftLastWriteTime = nullptr) noexcept;

    HKEY m_hKey;

private:
    LONG QueryFixed(LPCWSTR pszValueName, DWORD dwType, void* pValue, DWORD cb) noexcept;
    LONG QueryText(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars, bool bMulti) noexcept;
};

// ---------------------------------------------------------------------------------------------
// The module
//
// One module object per binary (the program's CAppModule, a DLL's module) registers itself in
// _pAtlModule; every COM object of the layer locks it while alive, so a DLL can tell from the
// lock count whether it may be unloaded. Without a module object the locks are skipped.

class CRegObject;

// Creates an object (or a class factory) and answers riid on it; pv is the outer unknown for an
// object (refused: no aggregation) and the object's creation function for a class factory.
typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);

// One class of a COM server: the object map is an array of these ending with a null CLSID
// (BEGIN_OBJECT_MAP in atlcom.h).
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;
    _ATL_CREATORFUNC* pfnCreateInstance;
};

// A replacement for the registry scripts (%szKey% -> szData); arrays end with a null key.
struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

class CAtlModule {
public:
    CAtlModule() noexcept;
    virtual ~CAtlModule();
    CAtlModule(const CAtlModule&) = delete;
    CAtlModule& operator=(const CAtlModule&) = delete;

    virtual LONG Lock() noexcept { return ::InterlockedIncrement(&m_nLockCnt); }
    virtual LONG Unlock() noexcept { return ::InterlockedDecrement(&m_nLockCnt); }
    virtual LONG GetLockCount() noexcept { return ::InterlockedCompareExchange(&m_nLockCnt, 0, 0); }

    // Runs the registry script nResID (type "REGISTRY") of the binary the layer is linked into,
    // in the registration scope in force (statreg.h), with %MODULE% = that binary's full path,
    // the module's common replacements and the given ones.
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                       const _ATL_REGMAP_ENTRY* pMapEntries = nullptr) noexcept;
    // Replacements every script of the module gets (e.g. %APPID%).
    virtual HRESULT AddCommonRGSReplacements(CRegObject& registrar) noexcept;

    volatile LONG m_nLockCnt;
};

extern CAtlModule* _pAtlModule;

inline void _AtlModuleLock()
{
    if (_pAtlModule) _pAtlModule->Lock();
}
inline void _AtlModuleUnlock()
{
    if (_pAtlModule) _pAtlModule->Unlock();
}

// The full path of a module; empty when it cannot be had.
std::wstring AtlGetModulePath(HINSTANCE hInst);

// The resource instance is the binary's one (_AtlBaseModule, atlcore.h): Init names hInstance.
//
// As a COM server (a DLL's module): Init with the object map and the type library's id, then the
// DLL's exports forward to GetClassObject, DllCanUnloadNow, RegisterServer and UnregisterServer.
class CComModule : public CAtlModule {
public:
    CComModule() noexcept : m_hInst(nullptr), m_pObjMap(nullptr), m_pLibID(nullptr) {}

    HRESULT Init(_ATL_OBJMAP_ENTRY* pObjMap, HINSTANCE hInstance, const GUID* pLibID = nullptr) noexcept
    {
        m_pObjMap = pObjMap;
        m_hInst = hInstance;
        m_pLibID = pLibID;
        _AtlBaseModule.SetResourceInstance(hInstance);
        return S_OK;
    }
    void Term() noexcept { m_pObjMap = nullptr; }

    HINSTANCE GetModuleInstance() const noexcept { return m_hInst; }
    HINSTANCE GetResourceInstance() const noexcept { return _AtlBaseModule.GetResourceInstance(); }
    HINSTANCE SetResourceInstance(HINSTANCE hInst) noexcept { return _AtlBaseModule.SetResourceInstance(hInst); }

    // The class factory of a class in the object map, asked for riid (its QueryInterface result);
    // CLASS_E_CLASSNOTAVAILABLE for any other class. *ppv is null on failure.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) noexcept;
    // S_OK when nothing holds the module (no object, class factory or lock), else S_FALSE.
    HRESULT DllCanUnloadNow() noexcept { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    // Every class of the object map in map order (or only pCLSID), then the type library when
    // asked; stops at the first failure and returns it.
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr) noexcept;
    // The same in removal; goes on past failures and returns the first.
    HRESULT UnregisterServer(BOOL bUnRegTypeLib = FALSE, const CLSID* pCLSID = nullptr) noexcept;

    // The type library resource (TYPELIB 1) of the module. Per user (statreg.h's scope), its
    // keys go to HKEY_CURRENT_USER\Software\Classes; in the per-user-only scope, which is meant for
    // work inside a host process, the library is left alone (S_FALSE), since redirecting the
    // classes root is process-wide.
    HRESULT RegisterTypeLib() noexcept;
    HRESULT UnRegisterTypeLib() noexcept;

    HINSTANCE m_hInst;
    _ATL_OBJMAP_ENTRY* m_pObjMap;
    const GUID* m_pLibID;
};

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif

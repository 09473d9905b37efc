/*
 * Serves as an IDispatch object whose members a test defines by name, and keeps a record of how
 * the code under test uses it. The setters obtain a dispatch id through Ensure, GetIDsOfNames
 * finds that id again, and Invoke records the call and then fails, stores, calls back or returns
 * the stored value. Event sources become connection points that the container hands out, and Fire
 * passes events to their sinks. The object owns its container and points and deletes them when its
 * last reference goes.
 */
#include "support/fakeautomation.h"

#include "outside/common/sinkpoint.h"

#include <olectl.h>

#include <algorithm>

namespace testsupport {

bool IsMissing(const VARIANT& v)
{
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

CStringW TextOf(const VARIANT& v)
{
    if (IsMissing(v)) return CStringW();
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, &v)) || !text.bstrVal) return CStringW();
    return CStringW(text.bstrVal, static_cast<int>(::SysStringLen(text.bstrVal)));
}

long LongOf(const VARIANT& v, long nDefault)
{
    CComVariant number;
    // VT_EMPTY converts to 0, so it does not give nDefault, and VARIANT_TRUE converts to -1, not
    // 1.
    if (FAILED(number.ChangeType(VT_I4, &v))) return nDefault;
    return number.lVal;
}

namespace {

VARIANTARG Arg(VARTYPE vt)
{
    VARIANTARG v;
    ::VariantInit(&v);
    v.vt = vt;
    return v;
}

}  // namespace

VARIANTARG DispatchArg(IDispatch* p)
{
    VARIANTARG v = Arg(VT_DISPATCH);
    // No reference is taken, so clearing this variant would release one that the caller still
    // owns.
    v.pdispVal = p;
    return v;
}

VARIANTARG BoolRefArg(VARIANT_BOOL* p)
{
    VARIANTARG v = Arg(VT_BOOL | VT_BYREF);
    v.pboolVal = p;
    return v;
}

VARIANTARG BoolArg(bool b)
{
    VARIANTARG v = Arg(VT_BOOL);
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANTARG LongArg(long n)
{
    VARIANTARG v = Arg(VT_I4);
    v.lVal = n;
    return v;
}

// One connection point: the shared stand-in point.
class FakeDispatch::Point final : public outside::CSinkPoint {
public:
    using CSinkPoint::CSinkPoint;
};

// The connection points' container: another face of the same object.
class FakeDispatch::Container final : public IConnectionPointContainer {
public:
    // The owner pointer is not counted: the owner deletes the container, and a counted pointer
    // would keep both alive for good.
    explicit Container(FakeDispatch* pOwner) : m_pOwner(pOwner) {}

    // All three IUnknown methods go to the owner, so both faces share one identity and one
    // lifetime, as COM requires.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return m_pOwner->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_pOwner->Release(); }

    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override
    {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        Point* pPoint = m_pOwner->FindPoint(riid);
        if (!pPoint) return CONNECT_E_NOCONNECTION;
        *ppCP = pPoint;
        pPoint->AddRef();
        return S_OK;
    }

private:
    FakeDispatch* m_pOwner;
};

CComPtr<FakeDispatch> FakeDispatch::Create(const wchar_t* szTag)
{
    CComPtr<FakeDispatch> sp;
    // The object starts with a count of 1, which Attach takes over; an assignment would add a
    // second reference that nobody releases.
    sp.Attach(new FakeDispatch(szTag ? szTag : L""));
    return sp;
}

FakeDispatch::~FakeDispatch()
{
    for (Point* pPoint : m_points) delete pPoint;
    delete m_pContainer;
}

DISPID FakeDispatch::Ensure(const wchar_t* szName)
{
    const DISPID existing = DispIdOf(szName);
    if (existing != DISPID_UNKNOWN) return existing;
    // Members are never removed, so the size plus one is always free: after ids 1 and 2 the next
    // name gets 3. Id 0, DISPID_VALUE, is never given out.
    const DISPID dispid = static_cast<DISPID>(m_members.size() + 1);
    m_members[dispid].name = szName;
    return dispid;
}

DISPID FakeDispatch::DispIdOf(const wchar_t* szName) const
{
    for (const auto& entry : m_members) {
        if (entry.second.name.CompareNoCase(szName) == 0) return entry.first;
    }
    return DISPID_UNKNOWN;
}

void FakeDispatch::SetValue(const wchar_t* szName, const CComVariant& value)
{
    // Only the value changes: a callback set earlier stays and still wins over it when the member
    // is read.
    m_members[Ensure(szName)].value = value;
}

void FakeDispatch::SetObject(const wchar_t* szName, IDispatch* pObject)
{
    SetValue(szName, CComVariant(pObject));
}

void FakeDispatch::SetMethod(const wchar_t* szName, Method method)
{
    m_members[Ensure(szName)].method = std::move(method);
}

void FakeDispatch::FailMember(const wchar_t* szName, HRESULT hr)
{
    // Invoke tests this with FAILED, so passing S_OK lifts the failure again.
    m_members[Ensure(szName)].failure = hr;
}

CComVariant FakeDispatch::Value(const wchar_t* szName) const
{
    const DISPID dispid = DispIdOf(szName);
    if (dispid == DISPID_UNKNOWN) return CComVariant();
    return m_members.at(dispid).value;
}

void FakeDispatch::SetItems(const std::vector<CComPtr<IDispatch>>& items)
{
    SetValue(L"Count", CComVariant(static_cast<long>(items.size())));
    // The callback holds its own copy of the list, which keeps the items alive and unaffected by
    // later changes to the caller's vector.
    SetMethod(L"Item", [items](std::vector<CComVariant>& args, VARIANT* pResult) -> HRESULT {
        if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
        // An index that is not a number becomes 0 and is refused like any other below 1; with
        // three items, 1 to 3 are valid and 1 reads items[0].
        const long index = LongOf(args[0], 0);
        if (index < 1 || index > static_cast<long>(items.size())) return DISP_E_BADINDEX;
        if (pResult) CComVariant(items[static_cast<size_t>(index - 1)].p).Detach(pResult);
        return S_OK;
    });
}

void FakeDispatch::AnswerAs(const IID& iid)
{
    m_answerAs.push_back(iid);
}

void FakeDispatch::AnswerWith(const IID& iid, IUnknown* pOther)
{
    m_answerWith.emplace_back(iid, CComPtr<IUnknown>(pOther));
}

void FakeDispatch::AddEventSource(const IID& iid)
{
    if (!m_pContainer) m_pContainer = new Container(this);
    if (!FindPoint(iid)) m_points.push_back(new Point(static_cast<IDispatch*>(this), m_pContainer, iid));
}

FakeDispatch::Point* FakeDispatch::FindPoint(const IID& iid) const
{
    for (Point* pPoint : m_points) {
        if (::InlineIsEqualGUID(pPoint->Iid(), iid)) return pPoint;
    }
    return nullptr;
}

size_t FakeDispatch::SinkCount(const IID& iid) const
{
    const Point* pPoint = FindPoint(iid);
    return pPoint ? pPoint->SinkCount() : 0;
}

size_t FakeDispatch::AdviseCount(const IID& iid) const
{
    const Point* pPoint = FindPoint(iid);
    return pPoint ? pPoint->AdviseCount() : 0;
}

size_t FakeDispatch::UnadviseCount(const IID& iid) const
{
    const Point* pPoint = FindPoint(iid);
    return pPoint ? pPoint->UnadviseCount() : 0;
}

HRESULT FakeDispatch::Fire(const IID& iid, DISPID dispid, std::vector<VARIANTARG> args)
{
    Point* pPoint = FindPoint(iid);
    if (!pPoint) return E_UNEXPECTED;
    // DISPPARAMS holds arguments last first, so a, b, c goes out as c, b, a. The vector is a copy,
    // so the caller's order is untouched.
    std::reverse(args.begin(), args.end());
    return pPoint->Fire(dispid, args.data(), static_cast<UINT>(args.size()));
}

std::vector<FakeCall> FakeDispatch::CallsOf(const wchar_t* szName) const
{
    std::vector<FakeCall> calls;
    for (const FakeCall& call : m_calls) {
        if (call.name.CompareNoCase(szName) == 0) calls.push_back(call);
    }
    return calls;
}

STDMETHODIMP FakeDispatch::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // These come first, so a test can replace even the answer for IDispatch. The other object
    // counts the reference itself.
    for (const auto& other : m_answerWith) {
        if (::InlineIsEqualGUID(other.first, riid)) return other.second->QueryInterface(riid, ppv);
    }
    if (::InlineIsEqualGUID(riid, IID_IUnknown) || ::InlineIsEqualGUID(riid, IID_IDispatch)) {
        *ppv = static_cast<IDispatch*>(this);
    } else if (::InlineIsEqualGUID(riid, IID_IConnectionPointContainer) && !m_points.empty()) {
        *ppv = m_pContainer;
    } else {
        for (const IID& iid : m_answerAs) {
            if (::InlineIsEqualGUID(iid, riid)) *ppv = static_cast<IDispatch*>(this);
        }
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FakeDispatch::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_ref));
}

STDMETHODIMP_(ULONG) FakeDispatch::Release()
{
    const LONG ref = ::InterlockedDecrement(&m_ref);
    if (ref == 0) delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP FakeDispatch::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP FakeDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppInfo)
{
    if (ppInfo) *ppInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FakeDispatch::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId)
{
    if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < cNames; ++i) {
        // Names after the first would be argument names, which are not supported, so asking for
        // one fails the call although rgDispId[0] may hold a valid id.
        rgDispId[i] = i == 0 ? DispIdOf(rgszNames[0]) : DISPID_UNKNOWN;
        if (rgDispId[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP FakeDispatch::Invoke(DISPID dispid, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams, VARIANT* pResult,
                                  EXCEPINFO*, UINT*)
{
    auto it = m_members.find(dispid);
    if (it == m_members.end()) return DISP_E_MEMBERNOTFOUND;
    Member& member = it->second;

    FakeCall call;
    call.name = member.name;
    call.flags = wFlags;
    const UINT cArgs = pParams ? pParams->cArgs : 0;
    for (UINT i = 0; i < cArgs; ++i) call.args.emplace_back(pParams->rgvarg[cArgs - 1 - i]);
    // Recorded before the failure check, so calls that fail are counted too.
    m_calls.push_back(call);
    if (FAILED(member.failure)) return member.failure;

    // The caller's result may be uninitialised, and CopyTo would first clear whatever it seems to
    // hold.
    if (pResult) ::VariantInit(pResult);
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (cArgs < 1) return DISP_E_BADPARAMCOUNT;
        // In declaration order the new value comes last, at rgvarg[0]. A put does not run the
        // member's callback.
        member.value = call.args.back();
        return S_OK;
    }
    // The flags are not tested, so a callback answers a property read as well as a method call.
    if (member.method) {
        // By-reference arguments must reach the caller's storage: hand the method the originals.
        std::vector<CComVariant> args;
        for (UINT i = 0; i < cArgs; ++i) args.emplace_back(pParams->rgvarg[cArgs - 1 - i]);
        return member.method(args, pResult);
    }
    if (cArgs) return DISP_E_BADPARAMCOUNT;
    return pResult ? member.value.CopyTo(pResult) : S_OK;
}

}  // namespace testsupport

// Fake automation objects for tests that drive code written against a host's object model
// (Office, the office suite): an IDispatch whose members are reached by name and dispatch id,
// each a stored value or a callback, with every call recorded; optional connection points whose
// advised sinks the test fires events at; extra interface ids under which the object answers.
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <ocidl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// VT_ERROR / DISP_E_PARAMNOTFOUND: an argument left out.
bool IsMissing(const VARIANT& v);
// The text of a VT_BSTR (or anything that converts to text); empty for a missing argument.
CStringW TextOf(const VARIANT& v);
// The number in a VARIANT (VT_I4, VT_BOOL, ...); nDefault when it has none.
long LongOf(const VARIANT& v, long nDefault = 0);

// Arguments for DISPPARAMS and Fire: the variants borrow what they point to.
VARIANTARG DispatchArg(IDispatch* p);
VARIANTARG BoolRefArg(VARIANT_BOOL* p);
VARIANTARG BoolArg(bool b);
VARIANTARG LongArg(long n);

struct FakeCall {
    CStringW name;
    WORD flags = 0;                 // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT
    std::vector<CComVariant> args;  // in declaration order (put: the new value)
};

class FakeDispatch;

// The object: create with FakeDispatch::Create, keep the CComPtr.
class FakeDispatch : public IDispatch {
public:
    // Arguments in declaration order; by-reference ones stay references to the caller's storage.
    using Method = std::function<HRESULT(std::vector<CComVariant>& args, VARIANT* pResult)>;

    static CComPtr<FakeDispatch> Create(const wchar_t* szTag = L"");

    // Members. A name set twice keeps its dispatch id. Names compare without case.
    void SetValue(const wchar_t* szName, const CComVariant& value);
    void SetObject(const wchar_t* szName, IDispatch* pObject);
    void SetMethod(const wchar_t* szName, Method method);
    CComVariant Value(const wchar_t* szName) const;
    DISPID DispIdOf(const wchar_t* szName) const;  // DISPID_UNKNOWN when absent

    // An item collection: Count and Item(i) (1-based) over the given objects.
    void SetItems(const std::vector<CComPtr<IDispatch>>& items);

    // QueryInterface also answers these ids (with this object's IDispatch face).
    void AnswerAs(const IID& iid);
    // Another object answers this id (QueryInterface hands it out instead of this one).
    void AnswerWith(const IID& iid, IUnknown* pOther);

    // Connection points.
    void AddEventSource(const IID& iid);
    size_t SinkCount(const IID& iid) const;
    size_t AdviseCount(const IID& iid) const;
    size_t UnadviseCount(const IID& iid) const;
    // Fires at every advised sink; args in declaration order. Returns the last sink's result.
    HRESULT Fire(const IID& iid, DISPID dispid, std::vector<VARIANTARG> args);

    const std::vector<FakeCall>& Calls() const { return m_calls; }
    // Calls of one member (PROPERTYGETs included), in order.
    std::vector<FakeCall> CallsOf(const wchar_t* szName) const;
    void ClearCalls() { m_calls.clear(); }
    const CStringW& Tag() const { return m_tag; }
    // Fails every call of the member with hr (automation errors).
    void FailMember(const wchar_t* szName, HRESULT hr);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ppInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override;
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO*,
                      UINT*) override;
    class Point;
    class Container;

private:
    explicit FakeDispatch(const wchar_t* szTag) : m_tag(szTag) {}
    virtual ~FakeDispatch();

    struct Member {
        CStringW name;
        CComVariant value;
        Method method;
        HRESULT failure = S_OK;
    };
    DISPID Ensure(const wchar_t* szName);
    Point* FindPoint(const IID& iid) const;

    LONG m_ref = 1;
    CStringW m_tag;
    std::map<DISPID, Member> m_members;
    std::vector<IID> m_answerAs;
    std::vector<std::pair<IID, CComPtr<IUnknown>>> m_answerWith;
    std::vector<Point*> m_points;
    Container* m_pContainer = nullptr;
    std::vector<FakeCall> m_calls;
};

}  // namespace testsupport

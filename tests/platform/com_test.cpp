// COM objects built on the layer: reference counts, QueryInterface through the interface map,
// creation, the module lock; the smart pointers, CComBSTR and CComVariant; critical sections.
#include "atltest.h"

#include <atlbase.h>
#include <atlcom.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// IFirst and ISecond each derive from IUnknown on their own, so an object with both has two
// IUnknown bases, and a cast to IUnknown must go through one of them.
struct IFirst : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE First(int* pValue) = 0;
};
struct ISecond : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Second(int* pValue) = 0;
};
// Stands in no interface map here, so asking for it has to fail.
struct INotImplemented : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Nothing() = 0;
};
// Ties an id to each interface so that __uuidof finds it. The three ids differ only in the last
// byte.
__CRT_UUID_DECL(IFirst, 0x5b0e3c1a, 0x6d2f, 0x4a51, 0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x01)
__CRT_UUID_DECL(ISecond, 0x5b0e3c1a, 0x6d2f, 0x4a51, 0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x02)
__CRT_UUID_DECL(INotImplemented, 0x5b0e3c1a, 0x6d2f, 0x4a51, 0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x03)

namespace {

// Another id under which the object answers with ISecond.
const IID kIidSecondAlias = {0x5b0e3c1a, 0x6d2f, 0x4a51, {0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x04}};

// Three fields count what happens to the objects; constructResult goes the other way and sets what
// the next FinalConstruct returns.
struct Counters {
    int constructed = 0;
    int finalReleased = 0;
    int destroyed = 0;
    HRESULT constructResult = S_OK;
};
// Plain integers without a lock. That holds because objects are created and destroyed on the
// test's own thread; the worker threads below never drop the last reference.
Counters g_counters;

// An object with two interfaces; the threading model is the template argument.
template <class ThreadModel>
class ATL_NO_VTABLE CTwoFacedT : public CComObjectRootEx<ThreadModel>,
                                 public CComCoClass<CTwoFacedT<ThreadModel>>,
                                 public IFirst,
                                 public ISecond {
public:
    // The order matters: the first entry also answers for IUnknown, so the identity checks below
    // rely on IFirst coming first. The last entry returns the ISecond pointer under a second id.
    BEGIN_COM_MAP(CTwoFacedT)
    COM_INTERFACE_ENTRY(IFirst)
    COM_INTERFACE_ENTRY(ISecond)
    COM_INTERFACE_ENTRY_IID(kIidSecondAlias, ISecond)
    END_COM_MAP()

    virtual ~CTwoFacedT() { ++g_counters.destroyed; }
    // Runs during creation, after the constructor. A failure code here makes the creation fail and
    // the object is deleted.
    HRESULT FinalConstruct()
    {
        ++g_counters.constructed;
        return g_counters.constructResult;
    }
    // Runs when the object's life ends, before the destructor, and is counted apart from it.
    void FinalRelease() { ++g_counters.finalReleased; }

    STDMETHOD(First)(int* pValue) override
    {
        *pValue = 1;
        return S_OK;
    }
    STDMETHOD(Second)(int* pValue) override
    {
        *pValue = 2;
        return S_OK;
    }
};
typedef CTwoFacedT<CComMultiThreadModel> CTwoFaced;
typedef CTwoFacedT<CComSingleThreadModel> CTwoFacedSingle;

class ComTest : public ::testing::Test {
protected:
    // Each test starts from zero counts and a successful constructResult, whatever the one before
    // it left behind.
    void SetUp() override { g_counters = Counters(); }

    // A new object holding one reference.
    template <class T = CTwoFaced>
    CComObject<T>* Create()
    {
        CComObject<T>* p = nullptr;
        EXPECT_EQ(CComObject<T>::CreateInstance(&p), S_OK);
        // CreateInstance hands out an object with a count of 0. The AddRef must come before any
        // other use, since a passing AddRef and Release pair would bring the count back to 0 and
        // destroy it.
        EXPECT_EQ(p->m_dwRef, 0);
        p->AddRef();
        return p;
    }
};

TEST_F(ComTest, QueryInterfaceThroughTheMap)
{
    CComObject<CTwoFaced>* p = Create();
    ISecond* second = nullptr;
    ASSERT_EQ(p->QueryInterface(__uuidof(ISecond), reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(second, static_cast<ISecond*>(p));
    EXPECT_EQ(p->m_dwRef, 2);
    int value = 0;
    second->Second(&value);
    EXPECT_EQ(value, 2);

    // IUnknown is the same pointer through every interface: the first entry of the map.
    IUnknown* fromFirst = nullptr;
    IUnknown* fromSecond = nullptr;
    ASSERT_EQ(static_cast<IFirst*>(p)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromFirst)), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromSecond)), S_OK);
    EXPECT_EQ(fromFirst, fromSecond);
    EXPECT_EQ(fromFirst, static_cast<IUnknown*>(static_cast<IFirst*>(p)));
    // One reference from Create, one for second and two for the IUnknown pointers.
    EXPECT_EQ(p->m_dwRef, 4);
    void* alias = nullptr;
    ASSERT_EQ(p->QueryInterface(kIidSecondAlias, &alias), S_OK);
    EXPECT_EQ(alias, static_cast<void*>(second));
    // The alias query took a fifth reference; giving it back at once keeps the count at 4 for the
    // checks below.
    static_cast<ISecond*>(alias)->Release();

    // An interface the map lacks: E_NOINTERFACE, the out-pointer nulled, no reference taken.
    void* other = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(second->QueryInterface(__uuidof(INotImplemented), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // A null out-pointer is answered with an error code, and the count stays as it was.
    EXPECT_EQ(second->QueryInterface(__uuidof(IFirst), nullptr), E_POINTER);
    EXPECT_EQ(p->m_dwRef, 4);

    // Three releases bring the count from 4 to 1, so the object still lives; the next one ends it.
    fromFirst->Release();
    fromSecond->Release();
    second->Release();
    EXPECT_EQ(g_counters.destroyed, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_counters.finalReleased, 1);
    EXPECT_EQ(g_counters.destroyed, 1);
}

// Eight threads add and drop 20000 references each on one object. Every thread releases just what
// it added, so the count never falls below the test's own reference and must end at 1. A lost
// update would leave another number or destroy the object early.
TEST_F(ComTest, ReferenceCountsAcrossThreads)
{
    CComObject<CTwoFaced>* p = Create();
    const int kThreads = 8;
    const int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([p] {
            for (int i = 0; i < kRounds; ++i) p->AddRef();
            for (int i = 0; i < kRounds; ++i) p->Release();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(p->m_dwRef, 1);
    EXPECT_EQ(g_counters.destroyed, 0);
    p->Release();
    EXPECT_EQ(g_counters.destroyed, 1);

    // The single-threaded model counts the same way, used here from one thread only. The destroyed
    // count of 2 includes the object above.
    CComObject<CTwoFacedSingle>* single = Create<CTwoFacedSingle>();
    EXPECT_EQ(single->AddRef(), 2u);
    EXPECT_EQ(single->Release(), 1u);
    EXPECT_EQ(single->Release(), 0u);
    EXPECT_EQ(g_counters.destroyed, 2);
}

TEST_F(ComTest, FailedFinalConstructDestroysTheObject)
{
    g_counters.constructResult = E_ACCESSDENIED;
    // The odd start value shows that the failing call itself writes null to the pointer.
    CComObject<CTwoFaced>* p = reinterpret_cast<CComObject<CTwoFaced>*>(0x1234);
    EXPECT_EQ(CComObject<CTwoFaced>::CreateInstance(&p), E_ACCESSDENIED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_counters.constructed, 1);
    EXPECT_EQ(g_counters.destroyed, 1);

    ISecond* second = reinterpret_cast<ISecond*>(0x1234);
    // The same failure through the co-class, which creates the object and queries it in one call.
    EXPECT_EQ(CTwoFaced::CreateInstance(&second), E_ACCESSDENIED);
    EXPECT_EQ(second, nullptr);
}

TEST_F(ComTest, CoClassCreatesWithOneReference)
{
    // The class states no id of its own, so the null id is reported.
    EXPECT_TRUE(InlineIsEqualGUID(CTwoFaced::GetObjectCLSID(), CLSID_NULL));

    ISecond* second = nullptr;
    ASSERT_EQ(CTwoFaced::CreateInstance(&second), S_OK);
    // A result of 2 proves that the creation left exactly one reference.
    EXPECT_EQ(second->AddRef(), 2u);
    second->Release();
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(g_counters.destroyed, 1);

    INotImplemented* none = reinterpret_cast<INotImplemented*>(0x1234);
    EXPECT_EQ(CTwoFaced::CreateInstance(&none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(g_counters.destroyed, 2);  // the object did not outlive the failed call

    CComPtr<IFirst> outer;
    ASSERT_EQ(CTwoFaced::CreateInstance(&outer), S_OK);
    ISecond* aggregated = reinterpret_cast<ISecond*>(0x1234);
    // Creation inside an outer object is refused, and the out-pointer is nulled here too.
    EXPECT_EQ(CTwoFaced::CreateInstance(outer, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
}

TEST_F(ComTest, ObjectsLockTheModuleWhileAlive)
{
    // The module registers itself in _pAtlModule when constructed. It must exist before the
    // objects, because each adds a lock to it on creation and takes it back on destruction.
    CComModule module;
    ASSERT_EQ(_pAtlModule, &module);
    CComObject<CTwoFaced>* a = Create();
    CComObject<CTwoFaced>* b = Create();
    EXPECT_EQ(module.GetLockCount(), 2);
    a->Release();
    EXPECT_EQ(module.GetLockCount(), 1);
    b->Release();
    EXPECT_EQ(module.GetLockCount(), 0);
}

TEST_F(ComTest, StackObjectsAreNotCounted)
{
    {
        CComObjectStack<CTwoFaced> object;
        // A constructor cannot return a code, so the result of FinalConstruct is kept in this
        // member.
        EXPECT_EQ(object.m_hResFinalConstruct, S_OK);
        // The scope owns the object: AddRef and Release change nothing and return 0, and
        // QueryInterface refuses even IFirst, so no counted pointer can outlive the scope.
        EXPECT_EQ(object.AddRef(), 0u);
        EXPECT_EQ(object.Release(), 0u);
        void* other = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(object.QueryInterface(__uuidof(IFirst), &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        int value = 0;
        object.First(&value);
        EXPECT_EQ(value, 1);
    }
    // Leaving the block ran FinalRelease and then the destructor, each once.
    EXPECT_EQ(g_counters.constructed, 1);
    EXPECT_EQ(g_counters.finalReleased, 1);
    EXPECT_EQ(g_counters.destroyed, 1);
}

TEST_F(ComTest, SmartPointersOwnTheirReferences)
{
    CComObject<CTwoFaced>* p = Create();
    // A plain pointer that adds no reference; the one from Create keeps the object alive
    // throughout the block.
    IFirst* first = p;
    {
        CComPtr<IFirst> a(first);
        EXPECT_EQ(p->m_dwRef, 2);
        CComPtr<IFirst> b = a;  // copy: one more
        EXPECT_EQ(p->m_dwRef, 3);
        CComPtr<IFirst> c = std::move(b);  // move: none
        EXPECT_EQ(p->m_dwRef, 3);
        EXPECT_EQ(b.p, nullptr);
        // Assigning a pointer to itself must neither drop nor add a reference.
        c = c;
        EXPECT_EQ(p->m_dwRef, 3);
        c = nullptr;
        EXPECT_EQ(p->m_dwRef, 2);

        // Taking the address for an out-parameter releases what was held.
        CComPtr<IFirst> out(first);
        EXPECT_EQ(p->m_dwRef, 3);
        IFirst** slot = &out;
        EXPECT_EQ(*slot, nullptr);
        EXPECT_EQ(p->m_dwRef, 2);

        CComPtr<ISecond> second;
        EXPECT_EQ(a.QueryInterface(&second), S_OK);
        EXPECT_EQ(p->m_dwRef, 3);
        // The two pointers differ in type and address; they count as equal because both lead to
        // the same IUnknown.
        EXPECT_TRUE(a.IsEqualObject(second));

        IFirst* copied = nullptr;
        EXPECT_EQ(a.CopyTo(&copied), S_OK);
        // A null target is refused without taking a reference, so only the first CopyTo shows in
        // the count of 4.
        EXPECT_EQ(a.CopyTo(nullptr), E_POINTER);
        EXPECT_EQ(p->m_dwRef, 4);
        CComPtr<IFirst> attached;
        attached.Attach(copied);  // takes over that reference
        EXPECT_EQ(p->m_dwRef, 4);
        // Detach gives the pointer back without releasing it, so the reference has to be dropped
        // by hand.
        attached.Detach()->Release();
        EXPECT_EQ(p->m_dwRef, 3);

        // CComQIPtr asks for its interface.
        CComQIPtr<ISecond> qiSecond(static_cast<IUnknown*>(first));
        EXPECT_EQ(static_cast<ISecond*>(qiSecond), static_cast<ISecond*>(p));
        EXPECT_EQ(p->m_dwRef, 4);
        // A failed query leaves the pointer null and the count at 4.
        CComQIPtr<INotImplemented> qiNone(static_cast<IUnknown*>(first));
        EXPECT_EQ(static_cast<INotImplemented*>(qiNone), nullptr);
        // The object already held is assigned again: one reference comes, one goes, and the count
        // stays at 4.
        qiSecond = static_cast<IUnknown*>(second.p);
        EXPECT_EQ(p->m_dwRef, 4);
        CComQIPtr<IUnknown> unknown(first);
        EXPECT_EQ(p->m_dwRef, 5);
    }
    // The end of the block released the four pointers still held, a, second, qiSecond and unknown,
    // from 5 down to 1.
    EXPECT_EQ(p->m_dwRef, 1);
    p->Release();
    EXPECT_EQ(g_counters.destroyed, 1);
}

TEST(CComBSTR, OwnsItsString)
{
    CComBSTR text(L"日本語");
    EXPECT_EQ(text.Length(), 3u);
    BSTR copy = text.Copy();
    // Copy allocates a new string that belongs to the caller, hence the SysFreeString below.
    EXPECT_NE(copy, text.m_str);
    EXPECT_STREQ(copy, L"日本語");
    SysFreeString(copy);

    // Embedded zeros survive copies and appends.
    CComBSTR counted(5, L"ab\0cd");
    // A BSTR stores its length, so the zero in the middle counts like any other character; five
    // characters make 10 bytes.
    EXPECT_EQ(counted.Length(), 5u);
    const CComBSTR counted2 = counted;
    EXPECT_EQ(counted2.ByteLength(), 10u);
    counted += L"!";
    // Both sides are built with an explicit length; a comparison up to the first zero would see
    // only "ab".
    EXPECT_EQ(std::wstring(counted, counted.Length()), std::wstring(L"ab\0cd!", 6));

    BSTR detached = text.Detach();
    EXPECT_EQ(text.m_str, nullptr);
    EXPECT_TRUE(!text);
    // Attach takes over the very string that Detach gave up, without copying, so it still has one
    // owner.
    text.Attach(detached);
    EXPECT_TRUE(text == L"日本語");

    BSTR* slot = &text;  // an out-parameter: the old string is freed first
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(L"new");
    EXPECT_TRUE(text == L"new");

    CComBSTR moved(std::move(text));
    EXPECT_EQ(text.m_str, nullptr);
    EXPECT_TRUE(moved == L"new");

    EXPECT_TRUE(CComBSTR("\x93\xfa\x96\x7b") == L"日本");  // narrow text in code page 932
    // A null pointer stays null, while an empty string gets a real allocation of length 0.
    EXPECT_EQ(CComBSTR(static_cast<LPCOLESTR>(nullptr)).m_str, nullptr);
    EXPECT_NE(CComBSTR(L"").m_str, nullptr);
}

TEST_F(ComTest, CComVariantOwnsItsValue)
{
    CComVariant text(L"値");
    EXPECT_EQ(text.vt, VT_BSTR);
    CComVariant copy(text);
    // Copying a variant duplicates its string, so each can free its own.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_STREQ(copy.bstrVal, L"値");

    CComObject<CTwoFaced>* p = Create();
    {
        // The cast goes through IFirst because the object has two IUnknown bases. The variant adds
        // a reference of its own.
        CComVariant unknown(static_cast<IUnknown*>(static_cast<IFirst*>(p)));
        EXPECT_EQ(unknown.vt, VT_UNKNOWN);
        EXPECT_EQ(p->m_dwRef, 2);
        CComVariant second = unknown;
        EXPECT_EQ(p->m_dwRef, 3);
        second.Clear();
        EXPECT_EQ(second.vt, VT_EMPTY);
        EXPECT_EQ(p->m_dwRef, 2);

        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(unknown.Detach(&out), S_OK);  // hands the reference over
        EXPECT_EQ(unknown.vt, VT_EMPTY);
        // Detach moves the reference into a plain VARIANT, which has no destructor; Attach moves
        // it on to back and empties out. The count stays at 2 through both steps.
        EXPECT_EQ(p->m_dwRef, 2);
        CComVariant back;
        EXPECT_EQ(back.Attach(&out), S_OK);
        EXPECT_EQ(out.vt, VT_EMPTY);
        EXPECT_EQ(p->m_dwRef, 2);
        back = 5;  // replacing the value releases the object
        EXPECT_EQ(p->m_dwRef, 1);
        EXPECT_EQ(back.vt, VT_I4);
        // Converts in place: the integer 5 becomes the string "5".
        EXPECT_EQ(back.ChangeType(VT_BSTR), S_OK);
        EXPECT_STREQ(back.bstrVal, L"5");
    }
    p->Release();
    EXPECT_EQ(g_counters.destroyed, 1);

    // VARIANT_TRUE is -1, not 1, so a bool must be translated rather than copied.
    EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
    EXPECT_EQ(CComVariant(2.5).vt, VT_R8);
    EXPECT_EQ(CComVariant(static_cast<LONGLONG>(1) << 40).vt, VT_I8);
}

TEST(CComCriticalSection, ScopedLockHoldsUntilTheScopeEnds)
{
    CComAutoCriticalSection cs;
    // Probes from a second thread, because a critical section lets its owning thread enter again.
    // The probe leaves at once if it got in, and the join makes the result ready before it is
    // returned.
    auto tryFromOtherThread = [&cs] {
        bool entered = false;
        std::thread other([&] {
            entered = TryEnterCriticalSection(&cs.m_sec) != FALSE;
            if (entered) LeaveCriticalSection(&cs.m_sec);
        });
        other.join();
        return entered;
    };
    {
        CComCritSecLock<CComAutoCriticalSection> lock(cs);
        EXPECT_FALSE(tryFromOtherThread());
        lock.Unlock();
        EXPECT_TRUE(tryFromOtherThread());
        // The lock can be taken again after Unlock; the end of the scope then leaves the section,
        // as the next probe shows.
        EXPECT_EQ(lock.Lock(), S_OK);
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());

    // With false the constructor does not enter the section, so another thread still gets in.
    CComCritSecLock<CComAutoCriticalSection> deferred(cs, false);
    EXPECT_TRUE(tryFromOtherThread());
}

}  // namespace

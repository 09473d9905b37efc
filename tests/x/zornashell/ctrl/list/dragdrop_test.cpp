// The drag-and-drop objects, by direct COM calls.
#include "ctrl/list/dragdrop.h"
#include "listtest.h"

#include <cstring>

using namespace listtest;

namespace {

// The data object, its format enumerator, the drop source and the drop target are created by hand
// and called as OLE would call them, without a real drag. TestOwner takes the list's place: the
// data object asks it to render an offered format, and the drop target passes it enter, over, drop
// and leave, which it records in order. Data travels between them in STGMEDIUM structures holding
// global memory. Only the last test initializes OLE, because it deals with the registration of a
// real window.
const CLIPFORMAT kFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"ListDragDropTestFormat"));

// The defaults describe plain content in global memory; the index -1 asks for all of the data.
FORMATETC Format(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL, DWORD aspect = DVASPECT_CONTENT)
{
    return FORMATETC{cf, nullptr, aspect, -1, tymed};
}

// The caller owns the result: it either releases it with ReleaseStgMedium or hands it over by
// passing TRUE as the last argument of SetData.
STGMEDIUM GlobalMedium(const void* pData, SIZE_T cb)
{
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    std::memcpy(::GlobalLock(medium.hGlobal), pData, cb);
    ::GlobalUnlock(medium.hGlobal);
    return medium;
}

// The owner side of the list-bound objects, answering as a test sets.
struct TestOwner {
    int nRendered = 0;
    // The answer to both enter and over, that is, the effects the owner allows.
    DWORD dwEnterEffect = DROPEFFECT_NONE;
    BOOL bDropResult = TRUE;
    std::vector<std::string> calls;
    // What the last drop read. Tests preset it to 1 to tell a handle that was cleared from one
    // that was never written.
    HWND hDropped = NULL;

    // Counts the requests and renders a fixed value that is only compared and never used as a
    // window.
    BOOL OnRenderData(const FORMATETC&, STGMEDIUM* pMedium, BOOL)
    {
        ++nRendered;
        return RenderWindowHandle(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234)), *pMedium);
    }
    DWORD OnDragEnter(FORMATETC&, STGMEDIUM&, DWORD, CPoint)
    {
        calls.push_back("enter");
        return dwEnterEffect;
    }
    DWORD OnDragOver(FORMATETC&, STGMEDIUM&, DWORD, CPoint)
    {
        calls.push_back("over");
        return dwEnterEffect;
    }
    // The result of the read is ignored on purpose of the recorded state: a medium that is too
    // short leaves hDropped null, while bDropResult alone decides what the target is told.
    BOOL OnDrop(FORMATETC&, STGMEDIUM& medium, DWORD, CPoint)
    {
        calls.push_back("drop");
        ReadWindowHandle(medium, hDropped);
        return bDropResult;
    }
    void OnDragLeave() { calls.push_back("leave"); }
};

// Holds one reference to a COM object of ours for the test's length.
template <class T>
struct Held {
    T* p;
    // Takes the reference that the destructor gives back, so the object stays alive while calls
    // inside a test add and release their own.
    explicit Held(T* pNew) : p(pNew) { p->AddRef(); }
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
};

TEST(ListDataObject, OfferedFormatsAreRenderedOnEveryRequest)
{
    TestOwner owner;
    Held<CDataObjectT<TestOwner>> data(new CDataObjectT<TestOwner>(nullptr));
    data->SetOwner(&owner);
    FORMATETC offered = Format(kFormat);
    STGMEDIUM empty = {};
    // An empty medium only offers the format; the content is asked of the owner when GetData is
    // called.
    ASSERT_EQ(S_OK, data->SetData(&offered, &empty, TRUE));

    // The count rises with each request, so the rendered medium is not cached, and each one is the
    // caller's to release.
    for (int i = 1; i <= 2; ++i) {
        STGMEDIUM medium = {};
        ASSERT_EQ(S_OK, data->GetData(&offered, &medium));
        EXPECT_EQ(i, owner.nRendered);
        HWND hWnd = NULL;
        EXPECT_TRUE(ReadWindowHandle(medium, hWnd));
        EXPECT_EQ(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234)), hWnd);
        ::ReleaseStgMedium(&medium);
    }
    FORMATETC other = Format(CF_TEXT);
    STGMEDIUM medium = {};
    EXPECT_EQ(DV_E_FORMATETC, data->GetData(&other, &medium));
    FORMATETC icon = Format(kFormat, TYMED_HGLOBAL, DVASPECT_ICON);
    EXPECT_EQ(DV_E_FORMATETC, data->GetData(&icon, &medium));
    EXPECT_EQ(E_INVALIDARG, data->GetData(nullptr, &medium));
    EXPECT_EQ(E_INVALIDARG, data->GetData(&offered, nullptr));
    // Still 2: none of the refused requests above reached the owner.
    EXPECT_EQ(2, owner.nRendered);
}

TEST(ListDataObject, StoredMediaAreHandedOutAsCopies)
{
    Held<CDataObject> data(new CDataObject(nullptr));
    const char text[] = "hello";
    STGMEDIUM stored = GlobalMedium(text, sizeof(text));
    FORMATETC format = Format(CF_TEXT);
    ASSERT_EQ(S_OK, data->SetData(&format, &stored, FALSE));  // copied: ours to release
    ::ReleaseStgMedium(&stored);
    // The caller's medium has already been released, so the text can only come from the object's
    // own copy.
    STGMEDIUM medium = {};
    ASSERT_EQ(S_OK, data->GetData(&format, &medium));
    EXPECT_EQ(static_cast<DWORD>(TYMED_HGLOBAL), medium.tymed);
    EXPECT_STREQ(text, static_cast<const char*>(::GlobalLock(medium.hGlobal)));
    ::GlobalUnlock(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    // Without an owner nothing is rendered.
    FORMATETC offered = Format(kFormat);
    STGMEDIUM empty = {};
    data->SetData(&offered, &empty, TRUE);
    EXPECT_EQ(DV_E_FORMATETC, data->GetData(&offered, &medium));
    EXPECT_EQ(E_INVALIDARG, data->SetData(nullptr, &empty, TRUE));
}

TEST(ListDataObject, QueryGetDataAnswersByTheLastStoredFormat)
{
    Held<CDataObject> empty(new CDataObject(nullptr));
    FORMATETC request = Format(kFormat);
    EXPECT_EQ(DV_E_TYMED, empty->QueryGetData(&request));
    EXPECT_EQ(E_INVALIDARG, empty->QueryGetData(nullptr));

    Held<CDataObject> data(new CDataObject(nullptr));
    FORMATETC first = Format(CF_TEXT, TYMED_HGLOBAL);
    FORMATETC second = Format(CF_BITMAP, TYMED_GDI);
    STGMEDIUM medium = {};
    data->SetData(&first, &medium, TRUE);
    data->SetData(&second, &medium, TRUE);
    // When nothing matches, the error tells how the request differs from the last format stored,
    // here a bitmap in TYMED_GDI. Aspect comes before medium type, and type before format: the
    // last row differs from the bitmap in all three and gives DV_E_DVASPECT, while kFormat in
    // TYMED_HGLOBAL differs in type and format and gives DV_E_TYMED.
    const struct {
        FORMATETC format;
        HRESULT expected;
    } cases[] = {
        {Format(CF_TEXT, TYMED_HGLOBAL), S_OK},
        {Format(CF_BITMAP, TYMED_GDI), S_OK},
        {Format(kFormat, TYMED_HGLOBAL), DV_E_TYMED},       // the last (a bitmap) has another type
        {Format(kFormat, TYMED_GDI), DV_E_CLIPFORMAT},      // the last has the type, not the format
        {Format(CF_TEXT, TYMED_ISTREAM), DV_E_TYMED},
        {Format(CF_TEXT, TYMED_HGLOBAL, DVASPECT_ICON), DV_E_DVASPECT},
    };
    // Copied, because QueryGetData takes a pointer to a non-const format.
    for (auto c : cases)
        EXPECT_EQ(c.expected, data->QueryGetData(&c.format)) << c.format.cfFormat << " " << c.format.tymed;
}

TEST(ListDataObject, CanonicalFormatsAndAdvisesAreNotKept)
{
    Held<CDataObject> data(new CDataObject(nullptr));
    FORMATETC in = Format(CF_TEXT);
    FORMATETC out = {};
    EXPECT_EQ(DATA_S_SAMEFORMATETC, data->GetCanonicalFormatEtc(&in, &out));
    EXPECT_EQ(CF_TEXT, out.cfFormat);
    EXPECT_EQ(nullptr, out.ptd);
    EXPECT_EQ(E_INVALIDARG, data->GetCanonicalFormatEtc(&in, nullptr));
    EXPECT_EQ(E_NOTIMPL, data->GetDataHere(&in, nullptr));
    DWORD connection = 0;
    EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, data->DAdvise(&in, 0, nullptr, &connection));
    EXPECT_EQ(E_NOTIMPL, data->DUnadvise(0));
    EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, data->EnumDAdvise(nullptr));
    IUnknown* pUnknown = nullptr;
    EXPECT_EQ(S_OK, data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown)));
    pUnknown->Release();
    // Starts as a non-null value, so the check below proves that a failed QueryInterface clears
    // the pointer.
    IDropTarget* pTarget = reinterpret_cast<IDropTarget*>(1);
    EXPECT_EQ(E_NOINTERFACE, data->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&pTarget)));
    EXPECT_EQ(nullptr, pTarget);
}

TEST(ListFormatEnumerator, NextSkipResetAndClone)
{
    Held<CDataObject> data(new CDataObject(nullptr));
    STGMEDIUM medium = {};
    // The enumerator must return the formats in the order they are stored here.
    for (CLIPFORMAT cf : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_BITMAP), kFormat}) {
        FORMATETC format = Format(cf);
        data->SetData(&format, &medium, TRUE);
    }
    IEnumFORMATETC* pEnum = reinterpret_cast<IEnumFORMATETC*>(1);
    EXPECT_EQ(E_NOTIMPL, data->EnumFormatEtc(DATADIR_SET, &pEnum));
    EXPECT_EQ(nullptr, pEnum);
    EXPECT_EQ(E_POINTER, data->EnumFormatEtc(DATADIR_GET, nullptr));
    ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, &pEnum));

    FORMATETC got[4] = {};
    // A value no call should return, so that a count set to 0 can be seen.
    ULONG fetched = 9;
    EXPECT_EQ(S_FALSE, pEnum->Next(2, got, nullptr));  // more than one needs the count
    EXPECT_EQ(S_FALSE, pEnum->Next(0, got, &fetched));
    EXPECT_EQ(0u, fetched);
    // Gives the first format, so the two refused calls before it did not move the position.
    EXPECT_EQ(S_OK, pEnum->Next(1, got, nullptr));
    EXPECT_EQ(CF_TEXT, got[0].cfFormat);
    EXPECT_EQ(S_FALSE, pEnum->Next(4, got, &fetched));  // only two remain
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ(CF_BITMAP, got[0].cfFormat);
    EXPECT_EQ(kFormat, got[1].cfFormat);
    EXPECT_EQ(S_FALSE, pEnum->Next(1, got, &fetched));  // at the end
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, pEnum->Reset());
    EXPECT_EQ(S_FALSE, pEnum->Skip(4));  // the position stays
    EXPECT_EQ(S_OK, pEnum->Skip(1));
    IEnumFORMATETC* pClone = nullptr;
    EXPECT_EQ(E_POINTER, pEnum->Clone(nullptr));
    // Made at position 1, after Reset and Skip(1), so it has the bitmap and kFormat left to
    // return.
    ASSERT_EQ(S_OK, pEnum->Clone(&pClone));
    EXPECT_EQ(S_OK, pClone->Next(2, got, &fetched));  // the clone goes on from the same position
    EXPECT_EQ(CF_BITMAP, got[0].cfFormat);
    // The clone's reading did not move the original: from position 1 it can still skip exactly the
    // two that remain.
    EXPECT_EQ(S_OK, pEnum->Skip(2));
    EXPECT_EQ(S_OK, pEnum->Reset());
    // Skipping all three from the start succeeds; only going beyond the end, as Skip(4) did,
    // fails.
    EXPECT_EQ(S_OK, pEnum->Skip(3));
    pClone->Release();
    pEnum->Release();
}

TEST(ListDropSource, ContinuesDropsOrCancels)
{
    Held<CDropSource> source(new CDropSource);
    // Escape wins whatever the keys are. Otherwise the drag goes on while the left or right button
    // is down, and drops once neither is; Ctrl and Shift do not keep it going.
    const struct {
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    } cases[] = {
        {FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, MK_CONTROL | MK_SHIFT, DRAGDROP_S_DROP},
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_RBUTTON, S_OK},
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {TRUE, 0, DRAGDROP_S_CANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, source->QueryContinueDrag(c.escape, c.keys)) << c.escape << " " << c.keys;
    EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, source->GiveFeedback(DROPEFFECT_MOVE));
}

TEST(ListDropTarget, KeysChooseAmongTheHooksEffects)
{
    atltest::TopWindow window;
    TestOwner owner;
    Held<CDropTargetT<TestOwner>> target(new CDropTargetT<TestOwner>(window));
    target->SetOwner(&owner);
    target->AddSupportedFormat(kFormat);
    Held<CDataObject> data(new CDataObject(nullptr));
    const DWORD value = 0x55AA;
    FORMATETC format = Format(kFormat);
    STGMEDIUM medium = GlobalMedium(&value, sizeof(value));
    // TRUE hands the memory to the data object, so the test does not release it.
    data->SetData(&format, &medium, TRUE);

    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // Without keys the first allowed effect is taken, in the order copy, move, link. Ctrl asks for
    // copy, Shift for move and both for link, with no falling back: Ctrl when only move is allowed
    // gives no effect.
    const struct {
        DWORD allowed;
        DWORD keys;
        DWORD effect;
    } cases[] = {
        {all, 0, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE | DROPEFFECT_LINK, 0, DROPEFFECT_MOVE},
        {DROPEFFECT_LINK, 0, DROPEFFECT_LINK},
        {DROPEFFECT_NONE, 0, DROPEFFECT_NONE},
        {all, MK_CONTROL, DROPEFFECT_COPY},
        {all, MK_SHIFT, DROPEFFECT_MOVE},
        {all, MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
        {DROPEFFECT_MOVE, MK_CONTROL, DROPEFFECT_NONE},  // a key-chosen effect that is not allowed
        {DROPEFFECT_COPY, MK_SHIFT, DROPEFFECT_NONE},
    };
    const POINTL pt = {10, 10};
    for (const auto& c : cases) {
        owner.dwEnterEffect = c.allowed;
        // The effect is read and written by each call, so it is set again before each one.
        DWORD effect = all;
        EXPECT_EQ(S_OK, target->DragEnter(data.p, c.keys, pt, &effect));
        EXPECT_EQ(c.effect, effect) << "enter, allowed " << c.allowed << " keys " << c.keys;
        effect = all;
        EXPECT_EQ(S_OK, target->DragOver(c.keys, pt, &effect));
        EXPECT_EQ(c.effect, effect) << "over, allowed " << c.allowed << " keys " << c.keys;
        // Ends the drag, so the next row begins with a new enter.
        EXPECT_EQ(S_OK, target->DragLeave());
    }
    EXPECT_EQ(E_INVALIDARG, target->DragEnter(nullptr, 0, pt, nullptr));
}

TEST(ListDropTarget, OnlyAcceptedDataIsDropped)
{
    atltest::TopWindow window;
    TestOwner owner;
    owner.dwEnterEffect = DROPEFFECT_MOVE;
    Held<CDropTargetT<TestOwner>> target(new CDropTargetT<TestOwner>(window));
    target->SetOwner(&owner);
    target->AddSupportedFormat(kFormat);
    const POINTL pt = {10, 10};

    // Data without an accepted format: no effect, and the hooks are not asked.
    Held<CDataObject> text(new CDataObject(nullptr));
    const char hello[] = "hello";
    FORMATETC textFormat = Format(CF_TEXT);
    STGMEDIUM textMedium = GlobalMedium(hello, sizeof(hello));
    text->SetData(&textFormat, &textMedium, TRUE);
    DWORD effect = DROPEFFECT_MOVE;
    target->DragEnter(text.p, 0, pt, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    effect = DROPEFFECT_MOVE;
    target->DragOver(0, pt, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    effect = DROPEFFECT_MOVE;
    // Refused data is not an error: the call returns S_OK and only the effect says that nothing
    // was dropped.
    EXPECT_EQ(S_OK, target->Drop(text.p, 0, pt, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    EXPECT_TRUE(owner.calls.empty());

    // A window handle that another process supplies is read only when it is all there.
    Held<CDataObject> data(new CDataObject(nullptr));
    // Two bytes, where a window handle in the medium takes four.
    const WORD shortValue = 0x1234;
    FORMATETC format = Format(kFormat);
    STGMEDIUM shortMedium = GlobalMedium(&shortValue, sizeof(shortValue));
    data->SetData(&format, &shortMedium, TRUE);
    effect = DROPEFFECT_MOVE;
    // Enter goes by the offered format and the owner's answer, so the short content does not
    // matter yet.
    target->DragEnter(data.p, 0, pt, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), effect);
    owner.hDropped = reinterpret_cast<HWND>(1);
    EXPECT_EQ(S_OK, target->Drop(data.p, 0, pt, &effect));
    // The handle could not be read, but the owner still answered TRUE, so the effect stays.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), effect);
    EXPECT_EQ(nullptr, owner.hDropped);
    // The text drag added no calls; these two come from the drag with the accepted format.
    EXPECT_EQ((std::vector<std::string>{"enter", "drop"}), owner.calls);

    // A hook that refuses the drop leaves no effect; a drop after it without a new enter neither.
    owner.bDropResult = FALSE;
    effect = DROPEFFECT_MOVE;
    target->DragEnter(data.p, 0, pt, &effect);
    target->Drop(data.p, 0, pt, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // The owner would accept again, so the missing effect below can only come from the missing
    // enter.
    owner.bDropResult = TRUE;
    effect = DROPEFFECT_MOVE;
    target->Drop(data.p, 0, pt, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
}

TEST(ListDropTarget, WindowHandlesTravelAsFourBytes)
{
    STGMEDIUM medium = {};
    // Needs more than 16 bits, so a handle cut to a WORD would not compare equal.
    const HWND hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x10A2C));
    ASSERT_TRUE(RenderWindowHandle(hWnd, medium));
    // Windows handles have 32 significant bits even in 64-bit processes, so four bytes carry them
    // between processes of either kind.
    EXPECT_EQ(4u, ::GlobalSize(medium.hGlobal));
    HWND hRead = NULL;
    EXPECT_TRUE(ReadWindowHandle(medium, hRead));
    EXPECT_EQ(hWnd, hRead);
    ::ReleaseStgMedium(&medium);

    const BYTE two[2] = {1, 2};
    STGMEDIUM shortMedium = GlobalMedium(two, sizeof(two));
    hRead = reinterpret_cast<HWND>(1);
    EXPECT_FALSE(ReadWindowHandle(shortMedium, hRead));
    EXPECT_EQ(nullptr, hRead);
    ::ReleaseStgMedium(&shortMedium);
    // Holds no memory, so there is nothing to release; the type alone must make the read fail.
    STGMEDIUM stream = {};
    stream.tymed = TYMED_ISTREAM;
    EXPECT_FALSE(ReadWindowHandle(stream, hRead));
}

TEST(ListDragDrop, EveryListIsADropTargetWhileItsWindowLives)
{
    // RegisterDragDrop needs OLE initialized on the calling thread.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    {
        // The inner block destroys the windows and targets before OleUninitialize runs.
        CTestParent parent;
        CTestList list;
        ASSERT_NE(nullptr, list.Create(parent, CRect(0, 0, 100, 100), NULL, 0, 0, 1));
        EXPECT_TRUE(list.HasDropTarget());
        // The window is registered: a second registration fails.
        Held<CDropTarget> other(new CDropTarget(list));
        EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, ::RegisterDragDrop(list, other.p));
        // Destroying the window must also end the registration, which HasDropTarget then reports.
        list.DestroyWindow();
        EXPECT_FALSE(list.HasDropTarget());
    }
    ::OleUninitialize();
}

}  // namespace

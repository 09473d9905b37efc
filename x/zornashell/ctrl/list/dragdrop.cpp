// The drag-and-drop objects of the list windows (see dragdrop.h).
#include "ctrl/list/dragdrop.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// The window handle travels as 32 bits (a window handle's value fits in them in both builds).
constexpr SIZE_T kWindowHandleBytes = sizeof(DWORD);

// IUnknown and the object's one interface I, with a new reference; E_NOINTERFACE otherwise.
template <class I>
HRESULT QueryOwnInterface(I* pThis, REFIID riidOwn, REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    // The object hands out one pointer for both identities, which works because each class here
    // has a single COM interface that itself derives from IUnknown.
    if (riid == IID_IUnknown || riid == riidOwn) {
        *ppvObject = pThis;
        // The reference counts start at zero, so a fresh object lives only once AddRef has run,
        // here or in whoever created it.
        pThis->AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

// A COM copy of a file name; NULL when there is none or no memory.
LPOLESTR CopyFileName(LPCOLESTR pszName)
{
    if (pszName == nullptr)
        return nullptr;
    // The size includes the terminating null: "a.txt" needs (5 + 1) * 2 = 12 bytes.
    const size_t cb = (std::wcslen(pszName) + 1) * sizeof(OLECHAR);
    // ReleaseStgMedium frees a file name with the COM task allocator, so the copy has to come from
    // it too.
    auto* pszCopy = static_cast<LPOLESTR>(::CoTaskMemAlloc(cb));
    if (pszCopy != nullptr)
        std::memcpy(pszCopy, pszName, cb);
    return pszCopy;
}

}  // namespace

void CopyStgMedium(STGMEDIUM& dst, const STGMEDIUM& src, CLIPFORMAT cfFormat)
{
    // The old content of dst is overwritten, not released, so the caller must pass a medium that
    // owns nothing.
    dst = STGMEDIUM{};
    switch (src.tymed) {
    case TYMED_HGLOBAL:
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        // The handle members share one union, so reading hGlobal yields the bitmap or metafile
        // handle as well. The clipboard format tells OleDuplicateData which kind of object it has
        // to duplicate.
        dst.hGlobal = static_cast<HGLOBAL>(::OleDuplicateData(src.hGlobal, cfFormat, 0));
        break;
    case TYMED_FILE:
        // The medium holds a COM string, not a handle that the duplication call understands.
        dst.lpszFileName = CopyFileName(src.lpszFileName);
        break;
    case TYMED_ISTREAM:
        dst.pstm = src.pstm;
        if (dst.pstm != nullptr)
            dst.pstm->AddRef();
        break;
    case TYMED_ISTORAGE:
        dst.pstg = src.pstg;
        if (dst.pstg != nullptr)
            dst.pstg->AddRef();
        break;
    // TYMED_NULL ends up here: the copy then has no storage either, which is how a format offered
    // for later rendering stays recognisable.
    default:
        break;
    }
    dst.tymed = src.tymed;
    dst.pUnkForRelease = src.pUnkForRelease;
    if (dst.pUnkForRelease != nullptr)
        dst.pUnkForRelease->AddRef();
}

// The result is a single effect even when several are allowed. With copy and move allowed (1 | 2 =
// 3), Shift gives move (2), while Ctrl and Shift ask for link (4), and 3 & 4 = 0 gives none.
DWORD ChooseDropEffect(DWORD dwAllowed, DWORD grfKeyState, BOOL bAllowDrop)
{
    if (!bAllowDrop)
        return DROPEFFECT_NONE;
    const bool bCtrl = (grfKeyState & MK_CONTROL) != 0;
    const bool bShift = (grfKeyState & MK_SHIFT) != 0;
    DWORD dwChosen = DROPEFFECT_NONE;
    // Both keys together must be tested first, since either of the single-key branches would also
    // match them.
    if (bCtrl && bShift) {
        dwChosen = DROPEFFECT_LINK;
    } else if (bCtrl) {
        dwChosen = DROPEFFECT_COPY;
    } else if (bShift) {
        dwChosen = DROPEFFECT_MOVE;
    } else {
        // The order of this list is the preference without keys: move and link allowed (2 | 4)
        // gives move, because copy is tried first and is not among them.
        for (DWORD dwEffect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
            if (dwAllowed & dwEffect)
                return dwEffect;
        }
        return DROPEFFECT_NONE;
    }
    return (dwAllowed & dwChosen) != 0 ? dwChosen : DROPEFFECT_NONE;
}

BOOL RenderWindowHandle(HWND hWnd, STGMEDIUM& medium)
{
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, kWindowHandleBytes);
    // The medium is written only after everything has succeeded, so on FALSE it is as the caller
    // passed it.
    if (hMem == nullptr)
        return FALSE;
    auto* pValue = static_cast<DWORD*>(::GlobalLock(hMem));
    if (pValue == nullptr) {
        ::GlobalFree(hMem);
        return FALSE;
    }
    *pValue = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hWnd));
    ::GlobalUnlock(hMem);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = hMem;
    // Without a release object, ReleaseStgMedium frees the memory itself; the block thereby
    // belongs to whoever receives the medium.
    medium.pUnkForRelease = nullptr;
    return TRUE;
}

BOOL ReadWindowHandle(const STGMEDIUM& medium, HWND& hWnd)
{
    // Set first so that each failing return leaves NULL in the caller's variable.
    hWnd = NULL;
    // The type is tested before the handle because hGlobal is a union member and means global
    // memory only for TYMED_HGLOBAL. The size test is a minimum, as GlobalSize may report more
    // than was asked for.
    if (medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr || ::GlobalSize(medium.hGlobal) < kWindowHandleBytes)
        return FALSE;
    const auto* pValue = static_cast<const DWORD*>(::GlobalLock(medium.hGlobal));
    if (pValue == nullptr)
        return FALSE;
    // In a 64-bit build the upper half of the handle becomes zero. TRUE says only that a value was
    // read, not that such a window exists.
    hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(*pValue));
    ::GlobalUnlock(medium.hGlobal);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CDropSource

STDMETHODIMP CDropSource::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(static_cast<IDropSource*>(this), IID_IDropSource, riid, ppvObject);
}

STDMETHODIMP_(ULONG) CDropSource::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CDropSource::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

STDMETHODIMP CDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    // Escape is looked at first, so it cancels even when the buttons are released in the same
    // step.
    if (fEscapePressed)
        return DRAGDROP_S_CANCEL;
    // The drag goes on while either button is down, so one started with the right button works the
    // same way.
    if ((grfKeyState & (MK_LBUTTON | MK_RBUTTON)) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

STDMETHODIMP CDropSource::GiveFeedback(DWORD /*dwEffect*/) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---------------------------------------------------------------------------------------------
// CDataObject

CDataObject::CDataObject(CDropSource* pDropSource)
    : m_pDropSource(pDropSource), m_bSwappedButtons(::GetSystemMetrics(SM_SWAPBUTTON))
{
}

CDataObject::~CDataObject()
{
    // Entries with TYMED_NULL are formats offered for rendering on request and own nothing.
    for (STGMEDIUM& medium : m_media) {
        if (medium.tymed != TYMED_NULL)
            ::ReleaseStgMedium(&medium);
    }
}

STDMETHODIMP CDataObject::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(static_cast<IDataObject*>(this), IID_IDataObject, riid, ppvObject);
}

STDMETHODIMP_(ULONG) CDataObject::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CDataObject::Release()
{
    const LONG cRef = ::InterlockedDecrement(&m_cRef);
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
{
    if (pformatetcIn == nullptr || pmedium == nullptr)
        return E_INVALIDARG;
    *pmedium = STGMEDIUM{};
    // The index serves both vectors: m_media[i] is the medium of m_formats[i], a pairing that
    // SetData maintains.
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const FORMATETC& stored = m_formats[i];
        // Storage types are bit masks, so a request for global memory or stream (1 | 4 = 5)
        // matches an entry stored as global memory (1). The aspect and the clipboard format must
        // be equal; the target device and lindex are not compared.
        if ((stored.tymed & pformatetcIn->tymed) == 0 || stored.dwAspect != pformatetcIn->dwAspect ||
            stored.cfFormat != pformatetcIn->cfFormat)
            continue;
        if (m_media[i].tymed != TYMED_NULL) {
            // The receiver gets a copy it can release, while the stored medium stays here for
            // further requests.
            CopyStgMedium(*pmedium, m_media[i], stored.cfFormat);
            return S_OK;
        }
        // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is
        // the physical right button.
        const int nPrimary = m_bSwappedButtons ? VK_RBUTTON : VK_LBUTTON;
        const BOOL bDropDone = (::GetAsyncKeyState(nPrimary) & 0x8000) == 0;
        // The first matching entry decides: when its rendering fails, later entries of the same
        // format are not tried.
        return OnRenderData(stored, pmedium, bDropDone) ? S_OK : DV_E_FORMATETC;
    }
    return DV_E_FORMATETC;
}

STDMETHODIMP CDataObject::GetDataHere(FORMATETC* /*pformatetc*/, STGMEDIUM* /*pmedium*/) { return E_NOTIMPL; }

STDMETHODIMP CDataObject::QueryGetData(FORMATETC* pformatetc)
{
    // Success means the format is on offer, not that GetData will deliver it, since an entry
    // without a medium still depends on OnRenderData.
    if (pformatetc == nullptr)
        return E_INVALIDARG;
    if ((pformatetc->dwAspect & DVASPECT_CONTENT) == 0)
        return DV_E_DVASPECT;
    // Without a match the verdict on the last stored format stands.
    HRESULT hr = DV_E_TYMED;
    for (const FORMATETC& stored : m_formats) {
        if ((stored.tymed & pformatetc->tymed) == 0) {
            hr = DV_E_TYMED;
            continue;
        }
        if (stored.cfFormat == pformatetc->cfFormat)
            return S_OK;
        // With only global-memory entries stored, a request for global memory in an unknown
        // clipboard format ends with this code; with nothing stored the result stays DV_E_TYMED.
        hr = DV_E_CLIPFORMAT;
    }
    return hr;
}

STDMETHODIMP CDataObject::GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut)
{
    if (pformatetcOut == nullptr)
        return E_INVALIDARG;
    if (pformatectIn != nullptr)
        *pformatetcOut = *pformatectIn;
    // A null target device together with DATA_S_SAMEFORMATETC tells the caller that the data does
    // not vary by device.
    pformatetcOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP CDataObject::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease)
{
    if (pformatetc == nullptr || pmedium == nullptr)
        return E_INVALIDARG;
    STGMEDIUM medium = {};
    // With fRelease the structure is taken over as it is, handles included, so after success the
    // caller must not release it.
    if (fRelease)
        medium = *pmedium;
    else
        CopyStgMedium(medium, *pmedium, pformatetc->cfFormat);
    try {
        // Entries are appended, never replaced: setting a format again leaves the earlier one in
        // front, and GetData finds that one first.
        m_formats.push_back(*pformatetc);
        try {
            m_media.push_back(medium);
        } catch (const std::bad_alloc&) {
            // Dropping the format again keeps the two vectors equally long, which GetData's shared
            // index relies on.
            m_formats.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        // On failure only a copy made here is released; a medium passed with fRelease still
        // belongs to the caller.
        if (!fRelease && medium.tymed != TYMED_NULL)
            ::ReleaseStgMedium(&medium);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CDataObject::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc)
{
    if (ppenumFormatEtc == nullptr)
        return E_POINTER;
    *ppenumFormatEtc = nullptr;
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    // The enumerator holds its own copy of the formats, so later SetData calls do not disturb an
    // enumeration under way.
    auto* pEnum = new (std::nothrow) CEnumFormatEtc(m_formats);
    if (pEnum == nullptr)
        return E_OUTOFMEMORY;
    pEnum->AddRef();
    *ppenumFormatEtc = pEnum;
    return S_OK;
}

STDMETHODIMP CDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP CDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }

STDMETHODIMP CDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// The base class renders nothing, which GetData turns into DV_E_FORMATETC; CDataObjectT overrides
// this to ask the list.
BOOL CDataObject::OnRenderData(const FORMATETC&, STGMEDIUM*, BOOL) { return FALSE; }

// ---------------------------------------------------------------------------------------------
// CEnumFormatEtc

CEnumFormatEtc::CEnumFormatEtc(const std::vector<FORMATETC>& formats, size_t nPosition)
    : m_formats(formats), m_nPosition(nPosition)
{
}

STDMETHODIMP CEnumFormatEtc::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(static_cast<IEnumFORMATETC*>(this), IID_IEnumFORMATETC, riid, ppvObject);
}

STDMETHODIMP_(ULONG) CEnumFormatEtc::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CEnumFormatEtc::Release()
{
    const LONG cRef = ::InterlockedDecrement(&m_cRef);
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CEnumFormatEtc::Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched)
{
    if (pceltFetched != nullptr)
        *pceltFetched = 0;
    // The fetched count may be omitted only when a single element is requested, since the caller
    // could not otherwise tell how many were filled.
    if (celt == 0 || rgelt == nullptr || m_nPosition >= m_formats.size() || (pceltFetched == nullptr && celt != 1))
        return S_FALSE;
    ULONG nCopied = 0;
    while (nCopied < celt && m_nPosition < m_formats.size())
        rgelt[nCopied++] = m_formats[m_nPosition++];
    if (pceltFetched != nullptr)
        *pceltFetched = nCopied;
    // With 3 formats and the position at 2, a request for 5 copies one, reports 1, moves the
    // position to 3 and returns S_FALSE.
    return nCopied == celt ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumFormatEtc::Skip(ULONG celt)
{
    // The position never exceeds the size, so the subtraction cannot wrap. A skip that is too long
    // moves nothing: with 4 formats at position 3, Skip(2) compares 1 < 2 and stays at 3.
    if (m_formats.size() - m_nPosition < celt)
        return S_FALSE;
    m_nPosition += celt;
    return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Reset()
{
    m_nPosition = 0;
    return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Clone(IEnumFORMATETC** ppenum)
{
    if (ppenum == nullptr)
        return E_POINTER;
    // The clone starts at the current position and then advances independently.
    auto* pEnum = new (std::nothrow) CEnumFormatEtc(m_formats, m_nPosition);
    *ppenum = pEnum;
    if (pEnum == nullptr)
        return E_OUTOFMEMORY;
    pEnum->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CDropTarget

CDropTarget::CDropTarget(HWND hTargetWnd) : m_hTargetWnd(hTargetWnd)
{
    // The shell's helper only draws the drag image. Without it the pointer stays null, each use
    // tests for that, and dropping works as usual.
    if (FAILED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                  reinterpret_cast<void**>(&m_pDropHelper))))
        m_pDropHelper = nullptr;
}

CDropTarget::~CDropTarget()
{
    ClearCurrent();
    if (m_pDropHelper != nullptr)
        m_pDropHelper->Release();
}

STDMETHODIMP CDropTarget::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(static_cast<IDropTarget*>(this), IID_IDropTarget, riid, ppvObject);
}

STDMETHODIMP_(ULONG) CDropTarget::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CDropTarget::Release()
{
    const ULONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

void CDropTarget::AddSupportedFormat(CLIPFORMAT cfFormat)
{
    // The null device and lindex -1 ask for the whole content regardless of device.
    m_formats.push_back(FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
}

CPoint CDropTarget::ClientPoint(POINTL pt) const
{
    // ScreenToClient converts in place, so it works on a local copy of the screen point.
    POINT point = {pt.x, pt.y};
    ::ScreenToClient(m_hTargetWnd, &point);
    return CPoint(point);
}

void CDropTarget::ClearCurrent()
{
    m_formatCurrent = FORMATETC{};
    // Releasing before zeroing is what frees the data cached by DragEnter; afterwards the medium
    // is empty and a repeated call does nothing.
    if (m_mediumCurrent.tymed != TYMED_NULL)
        ::ReleaseStgMedium(&m_mediumCurrent);
    m_mediumCurrent = STGMEDIUM{};
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    if (pDataObj == nullptr || pdwEffect == nullptr)
        return E_INVALIDARG;
    // The helper is called before the hooks, while *pdwEffect still holds the effects passed in.
    if (m_pDropHelper != nullptr) {
        POINT point = {pt.x, pt.y};
        m_pDropHelper->DragEnter(m_hTargetWnd, pDataObj, &point, *pdwEffect);
    }
    ClearCurrent();
    m_bAllowDrop = FALSE;
    for (FORMATETC& format : m_formats) {
        STGMEDIUM medium = {};
        // The data is really fetched here, not just queried, so the hooks can inspect it during
        // the drag. The source may therefore be asked to render while the button is still down.
        if (pDataObj->GetData(&format, &medium) == S_OK) {
            m_bAllowDrop = TRUE;
            m_formatCurrent = format;
            // The assignment hands the medium over to the member; ClearCurrent releases it later,
            // so it must not be released here.
            m_mediumCurrent = medium;
            break;
        }
    }
    if (!m_bAllowDrop) {
        *pdwEffect = DROPEFFECT_NONE;
        // Without an acceptable format the OnDragEnter hook is not called, and the cleared
        // m_bAllowDrop makes the following DragOver steps report no effect.
        return S_OK;
    }
    *pdwEffect = OnDragEnter(m_formatCurrent, m_mediumCurrent, grfKeyState, ClientPoint(pt));
    *pdwEffect = ChooseDropEffect(*pdwEffect, grfKeyState, m_bAllowDrop);
    return S_OK;
}

STDMETHODIMP CDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    if (pdwEffect == nullptr)
        return E_INVALIDARG;
    if (m_pDropHelper != nullptr) {
        POINT point = {pt.x, pt.y};
        m_pDropHelper->DragOver(&point, *pdwEffect);
    }
    // The hook works on the medium cached by DragEnter, which spares the source a new request at
    // each mouse move.
    if (m_bAllowDrop && m_formatCurrent.cfFormat != 0 && m_mediumCurrent.tymed != TYMED_NULL)
        *pdwEffect = OnDragOver(m_formatCurrent, m_mediumCurrent, grfKeyState, ClientPoint(pt));
    *pdwEffect = ChooseDropEffect(*pdwEffect, grfKeyState, m_bAllowDrop);
    return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave()
{
    if (m_pDropHelper != nullptr)
        m_pDropHelper->DragLeave();
    // The hook runs before the state is cleared, and also when no format was accepted on entering.
    OnDragLeave();
    m_bAllowDrop = FALSE;
    ClearCurrent();
    return S_OK;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    if (pDataObj == nullptr || pdwEffect == nullptr)
        return E_INVALIDARG;
    if (m_pDropHelper != nullptr) {
        POINT point = {pt.x, pt.y};
        m_pDropHelper->Drop(pDataObj, &point, *pdwEffect);
    }
    // The choice is made from the incoming *pdwEffect, not from the last answer of OnDragOver.
    // Incoming copy and move without keys gives OnDrop just copy.
    DWORD dwEffect = ChooseDropEffect(*pdwEffect, grfKeyState, m_bAllowDrop && m_formatCurrent.cfFormat != 0);
    if (dwEffect != DROPEFFECT_NONE) {
        // A data object that no longer gives the data dropped nothing.
        STGMEDIUM medium = {};
        // The data is requested afresh instead of taken from the cache: with the button now up, a
        // CDataObject source passes bDropDone as TRUE and can render the final data.
        if (pDataObj->GetData(&m_formatCurrent, &medium) == S_OK) {
            if (!OnDrop(m_formatCurrent, medium, dwEffect, ClientPoint(pt)))
                dwEffect = DROPEFFECT_NONE;
            // The medium is released once the hook has returned, so OnDrop must copy whatever it
            // wants to keep.
            if (medium.tymed != TYMED_NULL)
                ::ReleaseStgMedium(&medium);
        } else {
            dwEffect = DROPEFFECT_NONE;
        }
    }
    *pdwEffect = dwEffect;
    // OLE sends no DragLeave after a drop, so the state is reset here; the OnDragLeave hook is not
    // called on this path.
    m_bAllowDrop = FALSE;
    ClearCurrent();
    return S_OK;
}

// The default hooks refuse everything, so a derived class has to override them to accept a drop.
DWORD CDropTarget::OnDragEnter(FORMATETC&, STGMEDIUM&, DWORD, CPoint) { return DROPEFFECT_NONE; }

DWORD CDropTarget::OnDragOver(FORMATETC&, STGMEDIUM&, DWORD, CPoint) { return DROPEFFECT_NONE; }

BOOL CDropTarget::OnDrop(FORMATETC&, STGMEDIUM&, DWORD, CPoint) { return FALSE; }

void CDropTarget::OnDragLeave() {}

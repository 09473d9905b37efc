// OLE drag and drop of the list windows: a drop source, a data object that keeps formats and
// storage media and renders the ones without a medium only when asked, an enumerator of its
// formats, a drop target that negotiates the format and the effect and drives the shell's
// drag-image manager, and the holder that wires them to one window (CDragDrop).
//
// The list-bound forms (CDataObjectT, CDropTargetT, CDragDrop) take the list class as parameter
// and call its OnRenderData, OnDragEnter, OnDragOver, OnDrop and OnDragLeave directly.
//
// Threads: everything runs on the thread that owns the list window, inside the OLE drag loop;
// OLE must be initialised there (OleInitialize) before CDragDrop::Register. The drop source and
// the drop target count their references plainly: only OLE's drag loop and the window's
// registration on that thread ever hold them. The data object and the format enumerator are
// handed to code outside the list (the shell's drag-image manager, any drop target, which may
// keep them and let go on a thread of its own), so their counts are interlocked.
#pragma once

#include <atlbase.h>
#include <atltypes.h>

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <vector>

// Copies a storage medium for handing out: global memory, bitmaps and metafiles are duplicated,
// a file name is copied, streams and storages are shared with one more reference, and so is the
// release object. A duplication that fails leaves a null handle in the copy.
void CopyStgMedium(STGMEDIUM& dst, const STGMEDIUM& src, CLIPFORMAT cfFormat);

// The effect a drop target reports after a drag step: nothing while the drop is not allowed;
// Ctrl and Shift choose link, Ctrl copy, Shift move (none when the chosen one is not among
// dwAllowed); without keys the first of copy, move and link that is allowed.
DWORD ChooseDropEffect(DWORD dwAllowed, DWORD grfKeyState, BOOL bAllowDrop);

// The window handle a list puts into its header-column drag data (a 32-bit value in movable
// global memory). Render: FALSE when the memory cannot be had. Read: FALSE unless the medium is
// global memory holding at least those 4 bytes; the data may come from another process, so its
// size is checked before it is read.
BOOL RenderWindowHandle(HWND hWnd, STGMEDIUM& medium);
BOOL ReadWindowHandle(const STGMEDIUM& medium, HWND& hWnd);

// ---------------------------------------------------------------------------------------------

class CDropSource : public IDropSource {
public:
    CDropSource() = default;
    virtual ~CDropSource() = default;
    CDropSource(const CDropSource&) = delete;
    CDropSource& operator=(const CDropSource&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // Escape cancels; with neither the left nor the right button down the drop happens.
    STDMETHODIMP QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
    STDMETHODIMP GiveFeedback(DWORD dwEffect) override;

private:
    ULONG m_cRef = 0;
};

class CDataObject : public IDataObject {
public:
    explicit CDataObject(CDropSource* pDropSource);
    CDataObject(const CDataObject&) = delete;
    CDataObject& operator=(const CDataObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    STDMETHODIMP GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    STDMETHODIMP QueryGetData(FORMATETC* pformatetc) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
    // Keeps the format and the medium (taken over with fRelease, else copied). A medium without a
    // storage type offers the format for rendering on request (OnRenderData).
    STDMETHODIMP SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
    STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
    STDMETHODIMP DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    STDMETHODIMP DUnadvise(DWORD dwConnection) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

    // Releases every stored medium.
    virtual ~CDataObject();
    // Fills the medium for a format offered without one; bDropDone is TRUE once the primary mouse
    // button is up. FALSE: nothing rendered.
    virtual BOOL OnRenderData(const FORMATETC& formatEtc, STGMEDIUM* pStgMedium, BOOL bDropDone);

private:
    CDropSource* m_pDropSource;  // not counted
    LONG m_cRef = 0;
    BOOL m_bSwappedButtons;
    std::vector<FORMATETC> m_formats;
    std::vector<STGMEDIUM> m_media;  // parallel to m_formats
};

class CEnumFormatEtc : public IEnumFORMATETC {
public:
    CEnumFormatEtc(const std::vector<FORMATETC>& formats, size_t nPosition = 0);
    virtual ~CEnumFormatEtc() = default;
    CEnumFormatEtc(const CEnumFormatEtc&) = delete;
    CEnumFormatEtc& operator=(const CEnumFormatEtc&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override;
    STDMETHODIMP Skip(ULONG celt) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumFORMATETC** ppenum) override;

private:
    std::vector<FORMATETC> m_formats;
    LONG m_cRef = 0;
    size_t m_nPosition;
};

class CDropTarget : public IDropTarget {
public:
    explicit CDropTarget(HWND hTargetWnd);
    CDropTarget(const CDropTarget&) = delete;
    CDropTarget& operator=(const CDropTarget&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHODIMP DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    virtual ~CDropTarget();
    // The hooks; the point is in client coordinates of the target window.
    virtual DWORD OnDragEnter(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD grfKeyState, CPoint point);
    virtual DWORD OnDragOver(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD grfKeyState, CPoint point);
    virtual BOOL OnDrop(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD dwEffect, CPoint point);
    virtual void OnDragLeave();

    // Accepts data of the clipboard format in global memory; formats are tried in the order added.
    void AddSupportedFormat(CLIPFORMAT cfFormat);

private:
    CPoint ClientPoint(POINTL pt) const;
    void ClearCurrent();

    HWND m_hTargetWnd;
    ULONG m_cRef = 0;
    IDropTargetHelper* m_pDropHelper = nullptr;
    std::vector<FORMATETC> m_formats;
    BOOL m_bAllowDrop = FALSE;
    FORMATETC m_formatCurrent = {};
    STGMEDIUM m_mediumCurrent = {};
};

// ---------------------------------------------------------------------------------------------
// The list-bound forms.

template <class TOwner>
class CDataObjectT : public CDataObject {
public:
    explicit CDataObjectT(CDropSource* pDropSource) : CDataObject(pDropSource) {}
    BOOL SetOwner(TOwner* pOwner)
    {
        m_pOwner = pOwner;
        return TRUE;
    }
    BOOL OnRenderData(const FORMATETC& formatEtc, STGMEDIUM* pStgMedium, BOOL bDropDone) override
    {
        return m_pOwner != nullptr && m_pOwner->OnRenderData(formatEtc, pStgMedium, bDropDone);
    }

private:
    TOwner* m_pOwner = nullptr;
};

template <class TOwner>
class CDropTargetT : public CDropTarget {
public:
    explicit CDropTargetT(HWND hTargetWnd) : CDropTarget(hTargetWnd) {}
    BOOL SetOwner(TOwner* pOwner)
    {
        m_pOwner = pOwner;
        return TRUE;
    }
    DWORD OnDragEnter(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD grfKeyState, CPoint point) override
    {
        return m_pOwner != nullptr ? m_pOwner->OnDragEnter(formatEtc, stgMedium, grfKeyState, point)
                                   : DROPEFFECT_NONE;
    }
    DWORD OnDragOver(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD grfKeyState, CPoint point) override
    {
        return m_pOwner != nullptr ? m_pOwner->OnDragOver(formatEtc, stgMedium, grfKeyState, point)
                                   : DROPEFFECT_NONE;
    }
    BOOL OnDrop(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD dwEffect, CPoint point) override
    {
        return m_pOwner != nullptr && m_pOwner->OnDrop(formatEtc, stgMedium, dwEffect, point);
    }
    void OnDragLeave() override
    {
        if (m_pOwner != nullptr)
            m_pOwner->OnDragLeave();
    }

private:
    TOwner* m_pOwner = nullptr;
};

// The drag-and-drop holder of one window: registers it as a drop target and keeps the drag source
// and data object of drags that start from it.
template <class TOwner>
class CDragDrop {
public:
    CDragDrop() = default;
    CDragDrop(const CDragDrop&) = delete;
    CDragDrop& operator=(const CDragDrop&) = delete;
    virtual ~CDragDrop()
    {
        if (m_pDataObject != nullptr)
            m_pDataObject->Release();
        if (m_pDropSource != nullptr)
            m_pDropSource->Release();
    }

    // Registers the owner's window as a drop target and, with bSource, makes the drag source and
    // data object. FALSE when the registration fails (the holder then keeps no drop target).
    BOOL Register(TOwner* pOwner, BOOL bSource)
    {
        m_hWnd = pOwner->m_hWnd;
        auto* pTarget = new CDropTargetT<TOwner>(m_hWnd);
        pTarget->SetOwner(pOwner);
        pTarget->AddRef();  // the registration takes its own reference
        const HRESULT hr = ::RegisterDragDrop(m_hWnd, pTarget);
        if (SUCCEEDED(hr))
            m_pDropTarget = pTarget;
        pTarget->Release();
        if (FAILED(hr))
            return FALSE;
        if (!bSource)
            return TRUE;
        if (m_pDropSource == nullptr) {
            m_pDropSource = new CDropSource;
            m_pDropSource->AddRef();
        }
        if (m_pDataObject == nullptr) {
            m_pDataObject = new CDataObjectT<TOwner>(m_pDropSource);
            m_pDataObject->AddRef();
            m_pDataObject->SetOwner(pOwner);
        }
        return TRUE;
    }

    BOOL AddTargetFormat(CLIPFORMAT cfFormat)
    {
        if (m_pDropTarget == nullptr)
            return FALSE;
        m_pDropTarget->AddSupportedFormat(cfFormat);
        return TRUE;
    }

    // Offers the format from drags of this window, rendered when a target asks for it.
    BOOL AddSourceFormat(CLIPFORMAT cfFormat)
    {
        if (m_pDataObject == nullptr)
            return FALSE;
        FORMATETC formatEtc = {cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        return SUCCEEDED(m_pDataObject->SetData(&formatEtc, &medium, TRUE));
    }

    // Runs a drag of the data object; the effect of a completed drop, DROPEFFECT_NONE when the
    // drag was cancelled or failed.
    DWORD DoDragDrop(SHDRAGIMAGE* pDragImage, DWORD dwAllowedEffects)
    {
        // The drag-image helper owns the picture once it has taken it; otherwise it goes here.
        ATL::CComPtr<IDragSourceHelper> pHelper;
        const BOOL bPictureTaken =
            pDragImage != nullptr && m_pDataObject != nullptr &&
            SUCCEEDED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                                         reinterpret_cast<void**>(&pHelper))) &&
            SUCCEEDED(pHelper->InitializeFromBitmap(pDragImage, m_pDataObject));
        if (pDragImage != nullptr && !bPictureTaken && pDragImage->hbmpDragImage != nullptr) {
            ::DeleteObject(pDragImage->hbmpDragImage);
            pDragImage->hbmpDragImage = nullptr;
        }
        if (m_pDataObject == nullptr)
            return DROPEFFECT_NONE;
        DWORD dwEffect = DROPEFFECT_NONE;
        const HRESULT hr = ::DoDragDrop(m_pDataObject, m_pDropSource, dwAllowedEffects, &dwEffect);
        return hr == DRAGDROP_S_DROP ? dwEffect : DROPEFFECT_NONE;
    }

    // Revokes the window's registration (which releases the drop target).
    BOOL Revoke()
    {
        if (m_pDropTarget == nullptr)
            return FALSE;
        m_pDropTarget = nullptr;
        return SUCCEEDED(::RevokeDragDrop(m_hWnd));
    }

    CDropTargetT<TOwner>* GetDropTarget() const { return m_pDropTarget; }
    CDataObjectT<TOwner>* GetDataObject() const { return m_pDataObject; }
    CDropSource* GetDropSource() const { return m_pDropSource; }

private:
    CDropSource* m_pDropSource = nullptr;
    CDataObjectT<TOwner>* m_pDataObject = nullptr;
    CDropTargetT<TOwner>* m_pDropTarget = nullptr;  // held by the registration
    HWND m_hWnd = NULL;
};

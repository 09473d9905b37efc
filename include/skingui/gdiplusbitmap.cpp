/*
 * Loads a picture resource by copying it into a locked global block and letting GDI+ decode it
 * through a stream over that block. Loading by id, from the constructor or Load, ends in
 * LoadByName, which empties the object first, so one object can be loaded repeatedly. Successful
 * decodes by id also go into a mutex-guarded tally shared by all objects, which PictureDecodeCount
 * reads.
 */
#include "skingui/gdiplusbitmap.h"

#include <atlcore.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

struct DecodeCounts {
    std::mutex lock;
    std::map<UINT, LONG> counts;
};

DecodeCounts& Decodes()
{
    static DecodeCounts* pCounts = new DecodeCounts;  // never destroyed: pictures may load during exit
    return *pCounts;
}

void CountDecode(LPCWSTR pszName)
{
    // A string name has no number to count under, so such a decode is left out of the tally.
    if (!IS_INTRESOURCE(pszName))
        return;
    DecodeCounts& decodes = Decodes();
    std::lock_guard<std::mutex> guard(decodes.lock);
    ++decodes.counts[static_cast<UINT>(reinterpret_cast<ULONG_PTR>(pszName))];
}

}  // namespace

LONG PictureDecodeCount(UINT nId)
{
    DecodeCounts& decodes = Decodes();
    std::lock_guard<std::mutex> guard(decodes.lock);
    // Uses find rather than the index operator, so asking about an id that was never decoded adds
    // no entry.
    const auto it = decodes.counts.find(nId);
    return it != decodes.counts.end() ? it->second : 0;
}

CGdiPlusBitmap::~CGdiPlusBitmap() { Empty(); }

void CGdiPlusBitmap::Empty()
{
    delete m_pBitmap;
    m_pBitmap = nullptr;
}

CGdiPlusBitmapResource::CGdiPlusBitmapResource(UINT nId, LPCWSTR pszType, HMODULE hModule)
{
    Load(nId, pszType, hModule);
}

// Empty is not virtual, so the base destructor releases only the bitmap; the block has to go here.
// The base call that follows finds a null pointer and does nothing.
CGdiPlusBitmapResource::~CGdiPlusBitmapResource() { Empty(); }

void CGdiPlusBitmapResource::Empty()
{
    CGdiPlusBitmap::Empty();
    if (m_hBuffer != nullptr) {
        ::GlobalUnlock(m_hBuffer);
        ::GlobalFree(m_hBuffer);
        m_hBuffer = nullptr;
    }
}

bool CGdiPlusBitmapResource::LoadByName(LPCWSTR pszName, LPCWSTR pszType, HMODULE hModule)
{
    Empty();
    if (hModule == nullptr)
        hModule = ATL::_AtlBaseModule.GetResourceInstance();

    HRSRC hResource = ::FindResourceW(hModule, pszName, pszType);
    if (hResource == nullptr)
        return false;
    const DWORD cbImage = ::SizeofResource(hModule, hResource);
    if (cbImage == 0)
        return false;
    HGLOBAL hLoaded = ::LoadResource(hModule, hResource);
    const void* pResourceData = hLoaded != nullptr ? ::LockResource(hLoaded) : nullptr;
    if (pResourceData == nullptr)
        return false;

    m_hBuffer = ::GlobalAlloc(GMEM_MOVEABLE, cbImage);
    if (m_hBuffer == nullptr)
        return false;
    void* pBuffer = ::GlobalLock(m_hBuffer);
    if (pBuffer != nullptr) {
        // The stream needs a global block of its own, which resource data is not, hence the copy.
        std::memcpy(pBuffer, pResourceData, cbImage);
        IStream* pStream = nullptr;
        // FALSE: releasing the stream leaves the block to this object.
        if (SUCCEEDED(::CreateStreamOnHGlobal(m_hBuffer, FALSE, &pStream))) {
            m_pBitmap = Gdiplus::Bitmap::FromStream(pStream, FALSE);
            pStream->Release();
            if (m_pBitmap != nullptr) {
                // FromStream can return an object even when decoding failed, so the status
                // decides.
                if (m_pBitmap->GetLastStatus() == Gdiplus::Ok) {
                    CountDecode(pszName);
                    // Returns with the block still locked; Empty does the matching unlock.
                    return true;
                }
                delete m_pBitmap;
                m_pBitmap = nullptr;
            }
        }
        ::GlobalUnlock(m_hBuffer);
    }
    ::GlobalFree(m_hBuffer);
    m_hBuffer = nullptr;
    return false;
}

BOOL CGdiPlusBitmapResource::Load(UINT nId, LPCWSTR pszType, HMODULE hModule)
{
    return LoadByName(MAKEINTRESOURCEW(nId), pszType, hModule) ? TRUE : FALSE;
}

/*
 * Keeps weak references to decoded pictures in one process-wide map, keyed by module, id, type and
 * calling thread. A lookup sweeps out dead entries, then returns the live picture or decodes a new
 * one, all under one mutex. CPaintCache does not use that map: Paint renders into its own bitmap
 * and copies it, or renders straight to the target when GDI yields no memory DC or bitmap.
 */
#include "skingui/picturecache.h"

#include <atlcore.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

using PictureKey = std::tuple<HMODULE, UINT, std::wstring, DWORD>;

struct SharedPictures {
    std::mutex lock;
    std::map<PictureKey, std::weak_ptr<CGdiPlusBitmapResource>> held;
};

SharedPictures& Shared()
{
    static SharedPictures* pShared = new SharedPictures;  // never destroyed: holders may outlive statics
    return *pShared;
}

// An integer type becomes text, so RT_RCDATA (10) gives "#10"; a named type is copied, so the key
// does not depend on the caller's pointer.
std::wstring TypeKey(LPCWSTR pszType)
{
    if (IS_INTRESOURCE(pszType))
        return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(pszType));
    return pszType;
}

LONG g_nPictureDraws = 0;

}  // namespace

std::shared_ptr<CGdiPlusBitmapResource> SharePicture(UINT nId, LPCWSTR pszType, HMODULE hModule)
{
    // Resolved before the key is built, so that a null module and the resource module passed
    // outright find the same entry.
    if (hModule == nullptr)
        hModule = ATL::_AtlBaseModule.GetResourceInstance();
    const PictureKey key(hModule, nId, TypeKey(pszType), ::GetCurrentThreadId());
    SharedPictures& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Pictures whose holders are all gone leave the map here.
    for (auto it = shared.held.begin(); it != shared.held.end();)
        it = it->second.expired() ? shared.held.erase(it) : std::next(it);
    auto it = shared.held.find(key);
    if (it != shared.held.end()) {
        if (std::shared_ptr<CGdiPlusBitmapResource> pHeld = it->second.lock())
            return pHeld;
    }
    auto pPicture = std::make_shared<CGdiPlusBitmapResource>();
    // A failed load is not stored, so the next call tries again.
    if (pPicture->Load(nId, pszType, hModule))
        shared.held[key] = pPicture;
    return pPicture;
}

void CPaintCache::Paint(HDC hDC, int cx, int cy, const std::function<void(HDC)>& render)
{
    if (cx <= 0 || cy <= 0)
        return;
    HDC hMemory = ::CreateCompatibleDC(hDC);
    if (hMemory == nullptr) {
        render(hDC);
        return;
    }
    if (m_hBitmap == nullptr || m_size.cx != cx || m_size.cy != cy) {
        Reset();
        // Made from hDC, because a new memory DC holds a monochrome bitmap and one compatible with
        // it would lose the colours.
        m_hBitmap = ::CreateCompatibleBitmap(hDC, cx, cy);
        if (m_hBitmap == nullptr) {
            ::DeleteDC(hMemory);
            render(hDC);
            return;
        }
        m_size = SIZE{cx, cy};
        HGDIOBJ hOld = ::SelectObject(hMemory, m_hBitmap);
        render(hMemory);
        ::SelectObject(hMemory, hOld);
    }
    HGDIOBJ hOld = ::SelectObject(hMemory, m_hBitmap);
    ::BitBlt(hDC, 0, 0, cx, cy, hMemory, 0, 0, SRCCOPY);
    ::SelectObject(hMemory, hOld);
    ::DeleteDC(hMemory);
}

void CPaintCache::Reset()
{
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_size = SIZE{};
}

void DrawPicture(HDC hDC, Gdiplus::Bitmap* pBitmap, int x, int y, int cx, int cy)
{
    if (pBitmap == nullptr)
        return;
    Gdiplus::Graphics graphics(hDC);
    graphics.DrawImage(pBitmap, x, y, cx, cy);
    ::InterlockedIncrement(&g_nPictureDraws);
}

LONG PictureDrawCount()
{
    return ::InterlockedCompareExchange(&g_nPictureDraws, 0, 0);
}

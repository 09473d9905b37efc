// GDI+ bitmaps decoded from resources (the program's PNG pictures are RT_RCDATA resources).
//
// CGdiPlusBitmap owns one Gdiplus::Bitmap. CGdiPlusBitmapResource also owns the movable memory
// block that the bitmap was decoded from: GDI+ may read the picture's data from its stream for the
// bitmap's whole life, so the block stays allocated and locked until the bitmap is gone.
//
// Both are plain members of their owners; they cannot be copied. GDI+ must run for the module
// (CGdiPlusStartup) while an object holds a bitmap.
#pragma once

#include <windows.h>

#include <gdiplus.h>

class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() = default;
    virtual ~CGdiPlusBitmap();
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;

    // Deletes the bitmap, if any.
    void Empty();
    // The held bitmap, or NULL while nothing is loaded.
    Gdiplus::Bitmap* GetBitmap() const { return m_pBitmap; }

    Gdiplus::Bitmap* m_pBitmap = nullptr;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    CGdiPlusBitmapResource() = default;
    // Constructs and loads at once (Load); GetBitmap() tells whether it worked.
    CGdiPlusBitmapResource(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr);
    ~CGdiPlusBitmapResource() override;

    // Deletes the bitmap, then unlocks and frees its memory block. Nothing on an empty object.
    void Empty();

    // Empties the object, then decodes the resource pszName of type pszType (names in the
    // resource sense: a string or MAKEINTRESOURCE of an id) from hModule; NULL means the module
    // this code is linked into (or the resource module the binary named, atlcore.h), so a DLL
    // loads its own pictures. TRUE when a bitmap is held afterwards; a failure leaves the object
    // empty.
    bool LoadByName(LPCWSTR pszName, LPCWSTR pszType, HMODULE hModule = nullptr);
    // LoadByName with the id as the name.
    BOOL Load(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr);

    HGLOBAL m_hBuffer = nullptr;
};

// How many times this process has decoded the picture resource nId (by any type and module).
LONG PictureDecodeCount(UINT nId);

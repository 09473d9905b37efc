// USER objects: menus and icons, and loading icons and bitmaps from the resource module
// (ATL::_AtlBaseModule).
//
// `CMenu` and `CIcon` own and destroy their object; `CMenuHandle` and `CIconHandle` never do
// (see atlhandle.h).
#pragma once

#include "atldef.h"
#include "atlhandle.h"
#include "atlstr.h"

namespace WTL {
namespace detail {

// clang-format off
template <> struct HandleSlot<HMENU> { HMENU m_hMenu = NULL; HMENU& Ref() { return m_hMenu; }
    static BOOL Free(HMENU h) { return ::DestroyMenu(h); } };
template <> struct HandleSlot<HICON> { HICON m_hIcon = NULL; HICON& Ref() { return m_hIcon; }
    static BOOL Free(HICON h) { return ::DestroyIcon(h); } };
// clang-format on

} // namespace detail

///////////////////////////////////////////////////////////////////////////////////////////////////
// Menus
//
// Destroying a menu destroys its submenus too. A popup that one menu holds must therefore be taken
// out of it (RemoveMenu) before it is put into another menu whose owner will destroy it, or it is
// destroyed twice; and a submenu reached through GetSubMenu is only a handle.

template <bool t_bManaged>
class CMenuT : public detail::CHandleT<HMENU, t_bManaged> {
    using Base = detail::CHandleT<HMENU, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    BOOL CreateMenu() { return this->Hold(::CreateMenu()) != NULL; }
    BOOL CreatePopupMenu() { return this->Hold(::CreatePopupMenu()) != NULL; }
    // From the resource module.
    BOOL LoadMenu(LPCWSTR menu)
    {
        return this->Hold(::LoadMenuW(ATL::_AtlBaseModule.GetResourceInstance(), menu)) != NULL;
    }
    BOOL LoadMenu(UINT nID) { return LoadMenu(MAKEINTRESOURCEW(nID)); }
    BOOL DestroyMenu() { return this->FreeHandle(); }
    BOOL IsMenu() const { return ::IsMenu(this->m_hMenu); }

    // The popup at a position, or a null handle when that item opens none.
    CMenuT<false> GetSubMenu(int nPos) const
    {
        return CMenuT<false>(::GetSubMenu(this->m_hMenu, nPos));
    }

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = NULL)
    {
        return ::AppendMenuW(this->m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL AppendMenu(UINT nFlags, HMENU hSubMenu, LPCWSTR lpszNewItem)
    {
        return AppendMenu(nFlags | MF_POPUP, reinterpret_cast<UINT_PTR>(hSubMenu), lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = NULL)
    {
        return ::InsertMenuW(this->m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, HMENU hSubMenu, LPCWSTR lpszNewItem)
    {
        return InsertMenu(nPosition, nFlags | MF_POPUP, reinterpret_cast<UINT_PTR>(hSubMenu),
                          lpszNewItem);
    }
    BOOL InsertMenuItem(UINT uItem, BOOL bByPosition, LPCMENUITEMINFOW lpmii)
    {
        return ::InsertMenuItemW(this->m_hMenu, uItem, bByPosition, lpmii);
    }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = NULL)
    {
        return ::ModifyMenuW(this->m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // RemoveMenu takes an item out and keeps its popup alive; DeleteMenu destroys the popup too.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(this->m_hMenu, nPosition, nFlags); }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(this->m_hMenu, nPosition, nFlags); }

    // Each returns the item's previous state, or (UINT)-1 when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
    {
        return ::EnableMenuItem(this->m_hMenu, nIDEnableItem, nEnable);
    }
    DWORD CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
    {
        return ::CheckMenuItem(this->m_hMenu, nIDCheckItem, nCheck);
    }

    int GetMenuItemCount() const { return ::GetMenuItemCount(this->m_hMenu); }
    // The command id at a position: (UINT)-1 for a popup or no item, 0 for a separator.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(this->m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(this->m_hMenu, nID, nFlags); }
    int GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const
    {
        return ::GetMenuStringW(this->m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
    }
    // The item's whole text (empty for none); returns its length.
    int GetMenuString(UINT nIDItem, ATL::CString& strText, UINT nFlags) const
    {
        return ATL::detail::ReadText(strText, GetMenuString(nIDItem, NULL, 0, nFlags),
                                      [&](LPWSTR p, int cch) { return GetMenuString(nIDItem, p, cch, nFlags); });
    }
    BOOL GetMenuItemInfo(UINT uItem, BOOL bByPosition, LPMENUITEMINFOW lpmii) const
    {
        return ::GetMenuItemInfoW(this->m_hMenu, uItem, bByPosition, lpmii);
    }
    BOOL SetMenuItemInfo(UINT uItem, BOOL bByPosition, LPCMENUITEMINFOW lpmii)
    {
        return ::SetMenuItemInfoW(this->m_hMenu, uItem, bByPosition, lpmii);
    }
    // The menu does not own the bitmaps: they must outlive it and are deleted by their owner.
    BOOL SetMenuItemBitmaps(UINT nPosition, UINT nFlags, HBITMAP hBmpUnchecked, HBITMAP hBmpChecked)
    {
        return ::SetMenuItemBitmaps(this->m_hMenu, nPosition, nFlags, hBmpUnchecked, hBmpChecked);
    }
    BOOL SetMenuDefaultItem(UINT uItem = static_cast<UINT>(-1), BOOL bByPos = FALSE)
    {
        return ::SetMenuDefaultItem(this->m_hMenu, uItem, bByPos);
    }
    UINT GetMenuDefaultItem(BOOL bByPos = FALSE, UINT uFlags = 0) const
    {
        return ::GetMenuDefaultItem(this->m_hMenu, bByPos, uFlags);
    }

    // With TPM_RETURNCMD the result is the chosen command id (0 for none).
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, HWND hWnd, LPCRECT lpRect = NULL)
    {
        return ::TrackPopupMenu(this->m_hMenu, nFlags, x, y, 0, hWnd, lpRect);
    }
    BOOL TrackPopupMenuEx(UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS lptpm = NULL)
    {
        return ::TrackPopupMenuEx(this->m_hMenu, uFlags, x, y, hWnd, lptpm);
    }
};
typedef CMenuT<false> CMenuHandle;
typedef CMenuT<true> CMenu;

///////////////////////////////////////////////////////////////////////////////////////////////////
// Icons

// Loads an icon of the resource module at the given size (0 by 0: the system's large-icon size, as
// LoadIcon). Not a shared icon: its owner destroys it.
inline HICON AtlLoadIconImage(LPCWSTR icon, UINT fuLoad = LR_DEFAULTCOLOR, int cxDesired = 0,
                              int cyDesired = 0)
{
    if (cxDesired == 0 && cyDesired == 0)
        fuLoad |= LR_DEFAULTSIZE;
    return static_cast<HICON>(
        ::LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), icon, IMAGE_ICON, cxDesired, cyDesired, fuLoad));
}
inline HICON AtlLoadIconImage(UINT nID, UINT fuLoad = LR_DEFAULTCOLOR, int cxDesired = 0, int cyDesired = 0)
{
    return AtlLoadIconImage(MAKEINTRESOURCEW(nID), fuLoad, cxDesired, cyDesired);
}

// Loads a bitmap of the resource module, with LoadImage's load flags. Its owner deletes it.
inline HBITMAP AtlLoadBitmapImage(LPCWSTR bitmap, UINT fuLoad = LR_DEFAULTCOLOR)
{
    return static_cast<HBITMAP>(
        ::LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), bitmap, IMAGE_BITMAP, 0, 0, fuLoad));
}
inline HBITMAP AtlLoadBitmapImage(UINT nID, UINT fuLoad = LR_DEFAULTCOLOR)
{
    return AtlLoadBitmapImage(MAKEINTRESOURCEW(nID), fuLoad);
}

template <bool t_bManaged>
class CIconT : public detail::CHandleT<HICON, t_bManaged> {
    using Base = detail::CHandleT<HICON, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    // From the resource module, at the system's large-icon size or at the given size. Unlike
    // the platform's LoadIcon, the icon is never a shared one, so that destroying it is right.
    HICON LoadIcon(LPCWSTR icon) { return this->Hold(AtlLoadIconImage(icon)); }
    HICON LoadIcon(UINT nID) { return this->Hold(AtlLoadIconImage(nID)); }
    HICON LoadIcon(LPCWSTR icon, int cxDesired, int cyDesired, UINT fuLoad = 0)
    {
        return this->Hold(AtlLoadIconImage(icon, fuLoad, cxDesired, cyDesired));
    }
    HICON LoadIcon(UINT nID, int cxDesired, int cyDesired, UINT fuLoad = 0)
    {
        return this->Hold(AtlLoadIconImage(nID, fuLoad, cxDesired, cyDesired));
    }
    BOOL DestroyIcon() { return this->FreeHandle(); }

    // The caller deletes the two bitmaps that the information holds.
    BOOL GetIconInfo(PICONINFO pIconInfo) const { return ::GetIconInfo(this->m_hIcon, pIconInfo); }
};
typedef CIconT<false> CIconHandle;
typedef CIconT<true> CIcon;

} // namespace WTL

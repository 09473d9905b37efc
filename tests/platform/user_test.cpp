// Menus built, loaded and queried; icons owned and not.
#include "atlgdi.h"
#include "atluser.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using namespace WTL;

namespace {

// An owning menu or icon destroys its handle, so a copy would lead to a second destruction; a move
// passes the duty on. The handle forms own nothing and may be copied freely.
static_assert(!std::is_copy_constructible_v<CMenu> && std::is_move_constructible_v<CMenu>);
static_assert(std::is_copy_constructible_v<CMenuHandle> && !std::is_copy_constructible_v<CIcon>);

// Reads an item by command id or by position, as flags says. The text starts as "stale", so a call
// that fails to write it can't pass unnoticed, and the returned length must agree with the string.
std::wstring ItemText(HMENU menu, UINT item, UINT flags)
{
    CString text = L"stale";
    const int length = CMenuHandle(menu).GetMenuString(item, text, flags);
    EXPECT_EQ(length, text.GetLength());
    return text.GetString();
}

TEST(Menu, BuildsAndAnswersQueriesByCommandAndByPosition)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 100, L"一"));
    EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 300, L"三"));
    // Inserting at position 0 moves the other items down by one, which gives the order checked
    // below.
    EXPECT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 50, L"前"));

    ASSERT_EQ(4, menu.GetMenuItemCount());
    const UINT ids[] = {50, 100, 0, 300};  // a separator has id 0
    for (int pos = 0; pos < 4; ++pos)
        EXPECT_EQ(ids[pos], menu.GetMenuItemID(pos)) << "position " << pos;
    EXPECT_EQ(L"前", ItemText(menu, 0, MF_BYPOSITION));

    // The return value is the state before the change, so success reads as enabled here; -1 means
    // that there is no such item.
    EXPECT_EQ(static_cast<UINT>(MF_ENABLED), menu.EnableMenuItem(100, MF_BYCOMMAND | MF_GRAYED));
    EXPECT_TRUE(menu.GetMenuState(100, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(static_cast<UINT>(-1), menu.EnableMenuItem(999, MF_BYCOMMAND | MF_GRAYED));
    menu.CheckMenuItem(300, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(300, MF_BYCOMMAND) & MF_CHECKED);

    MENUITEMINFOW mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_STRING;
    wchar_t newText[] = L"使用領域";
    mii.dwTypeData = newText;
    // FALSE makes 300 a command id and not a position. The mask names only the text, so the id
    // stays usable in the next lookup.
    EXPECT_TRUE(menu.SetMenuItemInfo(300, FALSE, &mii));
    EXPECT_EQ(L"使用領域", ItemText(menu, 300, MF_BYCOMMAND));

    EXPECT_TRUE(menu.SetMenuDefaultItem(300));
    EXPECT_EQ(300u, menu.GetMenuDefaultItem());
    // Names the same item as before, now by position 3 instead of id 300; the query has to use the
    // matching mode.
    EXPECT_TRUE(menu.SetMenuDefaultItem(3, TRUE));
    EXPECT_EQ(3u, menu.GetMenuDefaultItem(TRUE));

    EXPECT_TRUE(menu.DeleteMenu(100, MF_BYCOMMAND));
    EXPECT_TRUE(menu.RemoveMenu(0, MF_BYPOSITION));
    EXPECT_EQ(2, menu.GetMenuItemCount());
    // Items 100 and 50 are gone, so the separator with id 0 is now first.
    EXPECT_EQ(0u, menu.GetMenuItemID(0));
}

TEST(Menu, LoadsFromTheResourcesOfItsModule)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(202));
    // The popup still belongs to menu, so it is held in a form that won't destroy it.
    CMenuHandle tray = menu.GetSubMenu(0);
    ASSERT_FALSE(tray.IsNull());
    EXPECT_EQ(4, tray.GetMenuItemCount());
    EXPECT_EQ(32778u, tray.GetMenuItemID(0));
    EXPECT_EQ(static_cast<UINT>(-1), tray.GetMenuItemID(2)) << "a popup has no command id";
    EXPECT_EQ(L"ログイン(&L)...", ItemText(tray, 32778, MF_BYCOMMAND));
    EXPECT_EQ(32794u, tray.GetSubMenu(2).GetMenuItemID(0));
    EXPECT_TRUE(menu.GetSubMenu(1).IsNull());
}

TEST(Menu, TheOwnerDestroysItsSubmenusAndAHandleNothing)
{
    // Raw copies that outlive the owner, used to ask Windows whether the menus still exist.
    HMENU top = NULL;
    HMENU popup = NULL;
    {
        CMenu menu;
        menu.CreateMenu();
        CMenu sub;
        sub.CreatePopupMenu();
        sub.AppendMenu(MF_STRING, 1, L"x");
        // The popup now belongs to the top menu: its own owner must let go, or it is destroyed twice.
        popup = sub.Detach();
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, popup, L"popup"));
        top = menu;
        {
            // Both views end with this block, and the menus must still be there afterwards.
            CMenuHandle view(top);
            CMenuHandle subView = view.GetSubMenu(0);
            EXPECT_EQ(popup, static_cast<HMENU>(subView));
        }
        EXPECT_TRUE(::IsMenu(top));
        EXPECT_TRUE(::IsMenu(popup));
    }
    // Destroying a menu destroys the popups attached to it, so one owner accounts for both
    // handles.
    EXPECT_FALSE(::IsMenu(top));
    EXPECT_FALSE(::IsMenu(popup));

    // Taken out with RemoveMenu, a popup outlives the menu that held it.
    CMenu survivor;
    {
        CMenu holder;
        holder.CreatePopupMenu();
        HMENU inner = ::CreatePopupMenu();
        holder.AppendMenu(MF_STRING, inner, L"inner");
        // RemoveMenu unhooks the popup without destroying it, where DeleteMenu would destroy it.
        // This must happen before holder goes out of scope, or inner would be destroyed with it.
        ASSERT_TRUE(holder.RemoveMenu(0, MF_BYPOSITION));
        survivor.Attach(inner);
    }
    EXPECT_TRUE(survivor.IsMenu());
    EXPECT_TRUE(survivor.DestroyMenu());
    // DestroyMenu also clears the handle, so the destructor has nothing left to destroy.
    EXPECT_TRUE(survivor.IsNull());
}

// Returns a new icon that the caller must destroy. The bitmaps have no defined pixels, which is
// enough because the test looks only at the size.
HICON MakeIcon(int size)
{
    CBitmap color(::CreateBitmap(size, size, 1, 32, nullptr));
    CBitmap mask(::CreateBitmap(size, size, 1, 1, nullptr));
    ICONINFO info = {TRUE, 0, 0, mask, color};
    return ::CreateIconIndirect(&info);  // copies the bitmaps
}

TEST(Icon, TheOwnerDestroysTheIconAndAHandleNever)
{
    HICON raw = MakeIcon(16);
    ASSERT_NE(nullptr, raw);
    {
        CIconHandle view(raw);
        ICONINFO info = {};
        // GetIconInfo creates new bitmaps for each successful call, and the caller has to delete
        // them, as is done below.
        ASSERT_TRUE(view.GetIconInfo(&info));
        BITMAP bm = {};
        ::GetObjectW(info.hbmColor, sizeof(bm), &bm);
        EXPECT_EQ(16, bm.bmWidth);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }
    ICONINFO probe = {};
    // Serves as a test of existence: the call fails once the icon is destroyed.
    ASSERT_TRUE(::GetIconInfo(raw, &probe)) << "a handle form destroyed the icon";
    ::DeleteObject(probe.hbmColor);
    ::DeleteObject(probe.hbmMask);
    {
        CIcon owner(raw);
        // After the move only next holds the icon, so it is destroyed once when the block ends.
        CIcon next(std::move(owner));
        EXPECT_TRUE(owner.IsNull());
    }
    EXPECT_FALSE(::GetIconInfo(raw, &probe)) << "the owner left the icon behind";
}

} // namespace

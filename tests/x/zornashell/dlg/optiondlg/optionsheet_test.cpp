// The option sheet: the side buttons and pages of each mode, selecting pages with the buttons,
// the keyboard hook's keys and its life, and OK writing only the pages that were opened.
#include "optionsheettest.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Checks the sheet's frame, not the settings on its pages: which buttons and pages a mode has,
// their exact pixel positions, and how clicks move between them. ChildRect gives positions
// relative to the parent, and ButtonLook reads one painted pixel, so looks are compared before and
// after a click. The last tests cover the keyboard hook, which must be gone after the sheet
// closes, and what OK leaves unwritten for pages that were not opened.
RECT ChildRect(HWND hChild)
{
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

TEST_F(OptionSheetTest, EachModeShowsItsButtonsAndPages)
{
    struct Row {
        int nMode;
        std::vector<int> buttons;  // page indexes with a side button
        int nPages;
        int nCurrent;
    } const rows[] = {
        {COptionSheet::kNetworkOnly, {COptionSheet::kNetworkPage}, 1, COptionSheet::kNetworkPage},
        {COptionSheet::kAllPages, {0, 1, 2, 3, 4}, 5, 0},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nMode);
        Run(row.nMode, 0, [&](COptionSheet& sheet) {
            EXPECT_EQ(row.nPages, TabCtrl_GetItemCount(reinterpret_cast<HWND>(sheet.SendMessage(PSM_GETTABCONTROL, 0, 0))));
            // The sheet still has its tab control with one tab per page, but it must stay hidden
            // because the side buttons replace it.
            EXPECT_FALSE(::IsWindowVisible(reinterpret_cast<HWND>(sheet.SendMessage(PSM_GETTABCONTROL, 0, 0))));
            EXPECT_EQ(row.nCurrent, sheet.GetCurrentIndex());
            // Counts shown buttons, not pages. The network button therefore sits at 10 when it is
            // alone, but at 10 + 70 * 3 = 220 when all five are shown.
            int nSlot = 0;
            for (int i = 0; i < COptionSheet::kPageCount; ++i) {
                const HWND hButton = sheet.GetSideButton(i);
                const bool bExpected = std::find(row.buttons.begin(), row.buttons.end(), i) != row.buttons.end();
                EXPECT_EQ(bExpected, hButton != nullptr && ::IsWindowVisible(hButton)) << i;
                // The mismatch is already recorded above; going on would measure a button that is
                // missing or hidden.
                if (!bExpected || hButton == nullptr)
                    continue;
                // The id follows the page index, not the slot, so a page's button keeps its id in
                // both modes.
                EXPECT_EQ(COptionSheet::kFirstButtonId + i, ::GetDlgCtrlID(hButton));
                const RECT rc = ChildRect(hButton);
                EXPECT_EQ(10 + 70 * nSlot++, rc.left) << i;
                EXPECT_EQ(10, rc.top);
                EXPECT_EQ(60, rc.right - rc.left);
                EXPECT_EQ(66, rc.bottom - rc.top);
            }
            if (row.nMode == COptionSheet::kNetworkOnly) {
                EXPECT_EQ(sheet.NetworkPage().m_hWnd, CurrentPage(sheet));
            }
            RECT rcSheet = {};
            sheet.GetWindowRect(&rcSheet);
            // The sheet has the same size in both modes, even with a single button.
            EXPECT_EQ(450, rcSheet.right - rcSheet.left);
            EXPECT_EQ(389, rcSheet.bottom - rcSheet.top);
        });
    }
}

// The colour of a side button as it paints itself now, beside its pictogram (which both of its
// pictures show): where only the current picture lays its frame over the gradient.
COLORREF ButtonLook(HWND hButton)
{
    uitest::ClientPicture picture(hButton);
    return picture.At(4, picture.Height() / 2);
}

// Sends a whole press and release, then tells the button that the mouse has left, so that no hover
// look gets into the colour comparison.
void ClickButton(HWND hButton)
{
    ::SendMessageW(hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(hButton, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SendMessageW(hButton, WM_MOUSELEAVE, 0, 0);
}

TEST_F(OptionSheetTest, SideButtonsSelectTheirPagesAndOnlyTheCurrentOneLooksCurrent)
{
    Start();
    Run(COptionSheet::kAllPages, 0, [&](COptionSheet& sheet) {
        // Pointers to the handles, not the handles: a property sheet creates a page when it is
        // first selected, so the values are read after each click.
        const HWND* pages[] = {&sheet.GeneralPage().m_hWnd, &sheet.AccountPage().m_hWnd, &sheet.TransferPage().m_hWnd,
                               &sheet.NetworkPage().m_hWnd, &sheet.SyncPage().m_hWnd};
        std::vector<COLORREF> looks;
        // Taken while page 0 is current; these are the looks the loop below compares with.
        for (int i = 0; i < COptionSheet::kPageCount; ++i)
            looks.push_back(ButtonLook(sheet.GetSideButton(i)));
        ClickButton(sheet.GetSideButton(2));
        EXPECT_EQ(2, sheet.GetCurrentIndex());
        EXPECT_EQ(*pages[2], CurrentPage(sheet));
        for (int i = 0; i < COptionSheet::kPageCount; ++i) {
            const bool bChanged = i == 0 || i == 2;  // the old current page's button and the new one
            EXPECT_EQ(bChanged, ButtonLook(sheet.GetSideButton(i)) != looks[i]) << i;
        }
        // Each index differs from the page current at that moment, so every click is a real
        // switch, ending back on page 0.
        for (int i : {4, 1, 3, 0}) {
            ClickButton(sheet.GetSideButton(i));
            EXPECT_EQ(i, sheet.GetCurrentIndex());
            // Stops on a wrong page, since its rectangle would say nothing about this one.
            ASSERT_EQ(*pages[i], CurrentPage(sheet)) << i;
            const RECT rc = ChildRect(*pages[i]);
            EXPECT_EQ(11, rc.left);
            EXPECT_EQ(79, rc.top);
            EXPECT_EQ(423, rc.right - rc.left);
            EXPECT_EQ(233, rc.bottom - rc.top);
        }
    });
}

TEST_F(OptionSheetTest, KeyboardHookSwallowsCtrlTabAndAltKeysWhileTheSheetIsOpen)
{
    // The key flags of a keyboard message: the low bits hold the repeat count, bit 29 is set while
    // Alt is down, and bits 30 and 31 are both set on a release.
    const LPARAM kDown = 0x00000001, kUp = static_cast<LPARAM>(0xC0000001u), kAlt = 0x20000001;
    struct Row {
        WPARAM wKey;
        LPARAM lData;
        bool bCtrl;
        bool bSwallowed;
    } const rows[] = {
        {VK_TAB, kDown, true, true},    // Ctrl+Tab, also with Shift
        {VK_TAB, kUp, true, false},     // its release passes
        {VK_TAB, kDown, false, false},  // plain Tab moves the focus
        {'A', kAlt, false, true},       // Alt+letter
        {VK_MENU, kAlt, false, true},
        {'A', kDown, true, false},      // Ctrl+A
    };
    // The decision depends only on its three arguments, so it is checked without opening a sheet.
    for (const Row& row : rows)
        EXPECT_EQ(row.bSwallowed, COptionSheet::SwallowsKey(row.wKey, row.lData, row.bCtrl))
            << row.wKey << " " << std::hex << row.lData << " " << row.bCtrl;

    Start();
    // The hook has to be removed on both ways out, OK and Cancel.
    for (const bool bCancel : {false, true}) {
        Run(COptionSheet::kAllPages, 0, [&](COptionSheet& sheet) {
            EXPECT_NE(nullptr, COptionSheet::KeyboardHook());
            EXPECT_EQ(S_OK, COptionSheet::InstallKeyboardHook()) << "a second install changes nothing";
            if (bCancel) {
                sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                m_bAccepted = true;
            }
        });
        EXPECT_EQ(nullptr, COptionSheet::KeyboardHook()) << "cancel " << bCancel;
    }
}

TEST_F(OptionSheetTest, OkWritesOnlyThePagesThatWereOpened)
{
    Start();
    // With no script, Run just presses OK on the general page.
    Run(COptionSheet::kAllPages, COptionSheet::kGeneralPage, nullptr);
    EXPECT_EQ(1u, GetRegDword(L"EnableLanDiscovery", 7, FALSE)) << "the general page writes at every OK";
    EXPECT_EQ(L"<missing>", Ini(L"Velta", L"TreadCounts")) << "the transfer page was never opened";
    EXPECT_EQ(L"<missing>", Ini(L"Velta", L"UploadSpeed"));
    // 99 is the default for a missing value, so the type was not written.
    EXPECT_EQ(99u, GetRegDword(L"ProxyServerType", 99, FALSE)) << "nor the network page";
}

}  // namespace

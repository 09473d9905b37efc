// What the virtual-drive page of the option sheet shows, and the maintenance actions it starts on
// the disk image: delete, convert to a plain folder, set, remove or change the password.
//
// The page never runs the modal dialogs of an action from inside its own handlers: it records the
// action, posts the sheet's cancel, and the sheet's owner calls RunDiskAction after the sheet has
// returned, so that the owner window is enabled again and no page is destroyed under a handler.
// User-interface thread only.
#pragma once

#include "zornahelper/zornahelper.h"

#include <atlstr.h>

#include <windows.h>

// What the page shows.
struct DiskPageView {
    CString strDiskPath;       // the image file
    ULONGLONG ullSize = 0;     // its size in bytes
    CString strSizeLabel;      // string 311 with the size in GB
    bool bUnencrypted = false; // the image has only the default password
    CString strPasswordLink;   // "<a>パスワード設定</a>" or "<a>パスワード変更</a>"
    bool bShowRemoveLink = false;
};

enum DiskAction {
    kDiskActionNone = 0,
    kDiskActionDelete = 1,
    kDiskActionConvert = 2,
    // The password actions carry the wizard page they start on.
    kDiskActionSetPassword = 318,
    kDiskActionRemovePassword = 319,
    kDiskActionChangePassword = 320,
};

// The view at this moment: the image path from the engine when logged in (nothing otherwise),
// its size, and the links of the password actions.
DiskPageView ReadDiskPageView(CZornahelper& gateway);

// The password action of link 1204: set on an unencrypted disk, change otherwise.
DiskAction PasswordLinkAction(const DiskPageView& view);

// Logs out of this computer and deletes the image (the user has confirmed). S_OK when the image is
// gone; the sheet then closes. A path that is not an existing file of the disk's kind is refused.
HRESULT DeleteVirtualDisk(CZornahelper& gateway, const CString& strImagePath);

// After the sheet has returned: the conversion dialog or the password wizard, with the engine
// calls around them in their order.
void RunDiskAction(CZornahelper& gateway, DiskAction action, const CString& strImagePath, const CString& strUserId);

// The texts the photo pages compose from figures: the photo folder in the sync folder, the award
// line (bonus space earned and still to earn) and the finish page's hints about sync filters that
// would keep the copied photos from being uploaded.
#pragma once

#include <atlstr.h>

// The sync folder joined by exactly one backslash with "マイ写真".
CString JoinPhotoFolder(LPCWSTR szSyncRoot);
// The photo folder of the registry's "SyncRoot" (empty when there is no sync folder).
CString GetPhotoFolderPath();

// The award line from the two award figures (decimal byte counts: the bonus photo backups can
// earn in all, and what is earned already). The first-backup wording while nothing is earned on a
// first backup; otherwise what is earned and what is left (0 once earned reaches the total).
CString MakeAwardText(LPCWSTR szTotal, LPCWSTR szEarned, BOOL bFirstBackup);

// What of the sync filter list ("|"-separated) keeps photos back: the photo folder itself
// ("\マイ写真") and the "*.jpg" entries, without regard to case (joined by blanks, as written).
struct PhotoFilterHints {
    BOOL bPhotoFolder = FALSE;
    CString strTypes;
};
PhotoFilterHints FindPhotoFilterHints(const CString& strFilterList);

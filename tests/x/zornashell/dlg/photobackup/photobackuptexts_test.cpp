// The photo pages' composed texts: the photo folder, the award line and the filter hints.
#include "dlg/photobackup/photobackuptexts.h"

#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected wording is fetched by resource id, so the rows below check how the parts are put
// together and don't spell the texts out.
CString Text(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

std::wstring W(const CString& str)
{
    return std::wstring(str.GetString());
}

CString Size(ULONGLONG ullBytes)
{
    return CZornahelper::FormatSize(ullBytes, 2);
}

TEST(PhotoTexts, ThePhotoFolderIsOneBackslashBelowTheSyncFolder)
{
    EXPECT_EQ(L"D:\\Data\\Sync\\マイ写真", W(JoinPhotoFolder(L"D:\\Data\\Sync")));
    // A drive root already ends in a backslash, so the join must not add a second one.
    EXPECT_EQ(L"X:\\マイ写真", W(JoinPhotoFolder(L"X:\\")));

    testsupport::UserKeyOverride user;
    EXPECT_TRUE(GetPhotoFolderPath().IsEmpty());  // no sync folder
    // Stored with a trailing backslash, unlike the first path above, and the result must still
    // have a single separator.
    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", L"D:\\Data\\Sync\\"));
    EXPECT_EQ(L"D:\\Data\\Sync\\マイ写真", W(GetPhotoFolderPath()));
}

TEST(PhotoTexts, AwardLineByFiguresAndFirstBackup)
{
    // The joined text is used as a format string: earned size first, then the size left. A percent
    // sign in one of these three resources would be read as a format field.
    const CString strEarnedForm = Text(10085) + L"%s" + Text(10087) + L"，" + Text(10086) + L"%s";
    auto earned = [&](ULONGLONG ullEarned, ULONGLONG ullLeft) {
        CString str;
        str.Format(strEarnedForm, static_cast<LPCWSTR>(Size(ullEarned)), static_cast<LPCWSTR>(Size(ullLeft)));
        return str;
    };
    // The first-backup flag matters while nothing is earned, as the first two rows show. In the
    // last row 1000 - 5000 would wrap in unsigned arithmetic, so the amount left is expected as 0.
    struct Row {
        LPCWSTR szTotal;
        LPCWSTR szEarned;
        BOOL bFirst;
        CString expected;
    } rows[] = {
        {L"0", L"0", TRUE, Text(10077) + L"0KB"},
        {L"0", L"0", FALSE, earned(0, 0)},
        {L"2147483648", L"0", TRUE, Text(10077) + Size(2147483648ULL)},
        {L"2147483648", L"1048576", TRUE, earned(1048576, 2147483648ULL - 1048576)},  // earned: no first wording
        {L"1000", L"5000", FALSE, earned(5000, 0)},                                    // earned beyond the total
    };
    for (const Row& row : rows)
        EXPECT_EQ(W(row.expected), W(MakeAwardText(row.szTotal, row.szEarned, row.bFirst)))
            << CStringA(row.szTotal).GetString() << " " << CStringA(row.szEarned).GetString() << " " << row.bFirst;
}

TEST(PhotoTexts, FilterHintsFindThePhotoFolderAndJpgEntriesOnly)
{
    // Entries are split at '|' and compared whole, so a subfolder of the photo folder or a
    // same-named folder elsewhere doesn't count. Case is ignored for *.jpg but kept in the result,
    // where matches are joined by a space.
    struct Row {
        LPCWSTR szList;
        BOOL bFolder;
        LPCWSTR szTypes;
    } rows[] = {
        {L"", FALSE, L""},
        {L"\\Docs|*.png|*.jpeg", FALSE, L""},
        {L"*.JPG", FALSE, L"*.JPG"},
        {L"*.jpg|\\マイ写真|*.Jpg", TRUE, L"*.jpg *.Jpg"},
        {L"\\マイ写真\\2019|\\Other\\マイ写真", FALSE, L""},
    };
    for (const Row& row : rows) {
        const PhotoFilterHints hints = FindPhotoFilterHints(row.szList);
        EXPECT_EQ(row.bFolder, hints.bPhotoFolder) << CStringA(row.szList).GetString();
        EXPECT_EQ(std::wstring(row.szTypes), W(hints.strTypes)) << CStringA(row.szList).GetString();
    }
}

}  // namespace

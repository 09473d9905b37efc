// CPath and ATLPath on real files and folders.
#include "atltest.h"
#include "support/testsupport.h"

#include <atlpath.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TempFolder;

void WriteFile(const std::wstring& path)
{
    // CREATE_NEW fails if the file is already there, and share mode 0 keeps others out until the
    // handle is closed, so it is closed at once.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST(CPath, FileExistsAndIsDirectoryOnRealEntries)
{
    TempFolder temp;
    WriteFile(temp / L"a.txt");
    ASSERT_TRUE(CreateDirectoryW((temp / L"sub").c_str(), nullptr));

    // A folder deeper than MAX_PATH, reached through the "\\?\" form.
    std::wstring deep = L"\\\\?\\" + temp.Path();
    // CreateDirectoryW makes one level at a time, so the parent comes first. The thirty names with
    // their backslashes alone add 10 * 8 + 20 * 9 = 260 characters, so the path passes MAX_PATH
    // wherever the temporary folder lies.
    for (int i = 0; i < 30; ++i) {
        deep += L"folder" + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        // Added after the folder is made, so deep ends in a backslash and its row also tests a
        // trailing one.
        deep += L"\\";
    }
    WriteFile(deep + L"deep.txt");
    ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));

    struct Row {
        std::wstring path;
        bool exists;
        bool directory;
    };
    const Row rows[] = {
        {temp / L"a.txt", true, false},      {temp / L"sub", true, true},
        {temp / L"sub\\", true, true},       {temp.Path(), true, true},
        {temp / L"missing.txt", false, false}, {temp / L"missing\\a.txt", false, false},
        {deep, true, true},                  {deep + L"deep.txt", true, false},
        {L"", false, false},
    };
    for (const Row& row : rows) {
        const CPath path(row.path.c_str());
        // FileExists is true for folders too, and a nonzero result is enough; IsDirectory must
        // return exactly TRUE or FALSE.
        EXPECT_EQ(path.FileExists() != FALSE, row.exists) << testing::PrintToString(path.m_strPath);
        EXPECT_EQ(path.IsDirectory(), row.directory ? TRUE : FALSE) << testing::PrintToString(path.m_strPath);
    }
}

TEST(CPath, IsRoot)
{
    struct Row {
        const wchar_t* path;
        bool root;
    };
    // A drive letter without a backslash means the current folder of that drive, so it is no root.
    // A server and share together are one, and a folder below them is not.
    const Row rows[] = {
        {L"C:\\", true},  {L"C:", false},  {L"C:\\a", false},  {L"\\", true},
        {L"\\\\server\\share", true},      {L"\\\\server\\share\\dir", false},
        {L"", false},     {L"a", false},
    };
    for (const Row& row : rows) EXPECT_EQ(CPath(row.path).IsRoot() != FALSE, row.root) << row.path;
}

TEST(CPath, Canonicalize)
{
    struct Row {
        const wchar_t* path;
        const wchar_t* expected;
    };
    // Each .. drops the name before it. In the fourth row the two .. remove name_3 and name_4,
    // which leaves A:\name_1\name_2.
    const Row rows[] = {
        {L"A:\\name_1\\.\\name_2\\..\\name_3", L"A:\\name_1\\name_3"},
        {L"A:\\name_1\\..\\name_2\\.\\name_3", L"A:\\name_2\\name_3"},
        {L"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", L"A:\\name_1\\name_2\\name_4"},
        {L"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", L"A:\\name_1\\name_2"},
        {L"C:\\Program Files\\Tessaly\\velta.exe", L"C:\\Program Files\\Tessaly\\velta.exe"},
    };
    for (const Row& row : rows) {
        CPath path(row.path);
        path.Canonicalize();
        EXPECT_EQ(path.m_strPath, row.expected);
    }

    // Too long for the shell's function: left as it is.
    const CString longPath = L"C:\\" + CString(L'a', MAX_PATH) + L"\\..\\b";
    // The input's length counts, 3 + 260 + 5 = 268 characters, although the result would be the
    // short C:\b.
    CPath path(longPath);
    path.Canonicalize();
    EXPECT_EQ(path.m_strPath, longPath);
}

TEST(CPath, EditsAndFinds)
{
    struct Row {
        const wchar_t* path;
        void (*edit)(CPath&);
        const wchar_t* expected;
    };
    const Row rows[] = {
        {L"D:\\a", [](CPath& p) { EXPECT_TRUE(p.Append(L"b.txt")); }, L"D:\\a\\b.txt"},
        {L"D:\\a\\", [](CPath& p) { EXPECT_TRUE(p.Append(L"b")); }, L"D:\\a\\b"},
        {L"D:\\a\\b", [](CPath& p) { p += L"..\\c"; }, L"D:\\a\\c"},
        {L"D:\\a\\b.txt", [](CPath& p) { EXPECT_TRUE(p.RemoveFileSpec()); }, L"D:\\a"},
        {L"D:\\a", [](CPath& p) { EXPECT_TRUE(p.RemoveFileSpec()); }, L"D:\\"},
        {L"D:\\", [](CPath& p) { EXPECT_FALSE(p.RemoveFileSpec()); }, L"D:\\"},
        {L"D:\\a", [](CPath& p) { p.AddBackslash(); p.AddBackslash(); }, L"D:\\a\\"},
        {L"D:\\a\\", [](CPath& p) { p.RemoveBackslash(); }, L"D:\\a"},
        {L"D:\\", [](CPath& p) { p.RemoveBackslash(); }, L"D:\\"},
        {L"D:\\a\\b.txt", [](CPath& p) { EXPECT_TRUE(p.RenameExtension(L".vdi")); }, L"D:\\a\\b.vdi"},
        {L"D:\\a\\b.txt", [](CPath& p) { p.RemoveExtension(); }, L"D:\\a\\b"},
        {L"D:\\a\\b", [](CPath& p) { EXPECT_TRUE(p.AddExtension(L".txt")); }, L"D:\\a\\b.txt"},
        {L"D:\\a\\b.txt", [](CPath& p) { p.StripPath(); }, L"b.txt"},
        {L"D:\\a\\b.txt", [](CPath& p) { EXPECT_TRUE(p.StripToRoot()); }, L"D:\\"},
        {L"", [](CPath& p) { p.Combine(L"D:\\a", L"..\\b.txt"); }, L"D:\\b.txt"},
    };
    for (const Row& row : rows) {
        CPath path(row.path);
        row.edit(path);
        EXPECT_EQ(path.m_strPath, row.expected) << "from " << testing::PrintToString(CString(row.path));
    }

    const CPath file(L"D:\\a.dir\\disk{ab12}.VDI");
    // The name starts after the last backslash, at index 8, and the extension at the last dot: 9 +
    // 4 for disk + 6 for {ab12} = 19.
    EXPECT_EQ(file.FindFileName(), 9);
    EXPECT_EQ(file.FindExtension(), 19);
    EXPECT_EQ(file.GetExtension(), L".VDI");
    // The dot in the folder name a.dir does not count.
    EXPECT_EQ(CPath(L"D:\\a.dir\\disk").FindExtension(), -1);
    EXPECT_EQ(CPath(L"D:\\a.dir\\disk").GetExtension(), L"");
    // Kept in a variable because the ATLPath functions return pointers into the string they are
    // given.
    const CString strPath = file;
    EXPECT_EQ(_wcsicmp(ATLPath::FindExtension(strPath), L".vdi"), 0);
    EXPECT_STREQ(ATLPath::FindFileName(strPath), L"disk{ab12}.VDI");
    EXPECT_TRUE(CPath(L"a\\b").IsRelative());
    EXPECT_TRUE(CPath(L"\\\\server\\share").IsUNC());
}

TEST(CPath, LongPathsNeverGrowPastTheBuffer)
{
    const CString longPath = L"C:\\" + CString(L'a', 300);
    CPath path(longPath);
    EXPECT_FALSE(path.Append(L"more"));
    // Append reports the refusal; for these two calls the unchanged 303 characters are the sign of
    // it.
    path.AddBackslash();
    path.RenameExtension(L".txt");
    EXPECT_EQ(path.m_strPath, longPath);

    CPath nested(longPath + L"\\b.txt");
    // Shortening needs no extra room, so it works beyond MAX_PATH: 309 characters become 303.
    EXPECT_TRUE(nested.RemoveFileSpec());
    EXPECT_EQ(nested.m_strPath, longPath);
}

}  // namespace

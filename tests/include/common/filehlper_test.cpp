/*
 * Checks string, path, deletion, copy and folder-walk helpers against fixed tables and against
 * real files. The pure string tests need no setup; the rest share a fixture that gives each test
 * its own temp folder and a log capture, so a test can assert the returned value, the state on
 * disk and the logged check together. Folder walks report through a recording callback whose
 * entries are made relative to the walk's root and then compared as text. The recycle bin test
 * starts a second process, which comes back in through main with a switch and reports by exit
 * code.
 */
#include "common/filehlper.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testsupport::TempFolder;

namespace {

// Comparisons are made on narrow strings so that a failed expectation prints readable text.
std::string Utf8(const CString& text)
{
    return logtest::Utf8(text);
}

std::vector<std::string> Utf8(const std::vector<CString>& texts)
{
    std::vector<std::string> out;
    for (const CString& text : texts)
        out.push_back(Utf8(text));
    return out;
}

// Goes through MakeLongPath so that tests can create files beyond 259 characters, which means a
// fault in that helper also breaks the setup here. A failed ASSERT leaves only this function, not
// the calling test.
void MakeFile(const CString& path)
{
    HANDLE file = CreateFileW(MakeLongPath(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << Utf8(path);
    // The handle was opened with no sharing, so it must be closed before a test tries to delete or
    // reopen the file.
    CloseHandle(file);
}

void MakeFolder(const CString& path)
{
    ASSERT_TRUE(CreateDirectoryW(MakeLongPath(path), nullptr)) << Utf8(path);
}

// True for folders as well as files; a path whose attributes cannot be read for whatever reason
// counts as absent.
bool Exists(const CString& path)
{
    return GetFileAttributesW(MakeLongPath(path)) != INVALID_FILE_ATTRIBUTES;
}

TEST(StringHelpers, IsStrEmpty)
{
    EXPECT_TRUE(IsStrEmpty(nullptr));
    EXPECT_TRUE(IsStrEmpty(L""));
    // Blanks are not trimmed: a single space is content.
    EXPECT_FALSE(IsStrEmpty(L" "));
}

// A separator closes a piece, and text after the last separator counts only if there is some. So
// "a*" gives one piece, "*" gives one empty piece, and an empty or null text gives none.
TEST(StringHelpers, SplitStringKeepsInnerEmptyPiecesButNotAnEmptyLastOne)
{
    const struct {
        const wchar_t* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {L"a*b*c", {"a", "b", "c"}}, {L"a**b", {"a", "", "b"}}, {L"a*", {"a"}}, {L"", {}},
        {L"*", {""}},                {L"abc", {"abc"}},         {nullptr, {}},
    };
    for (const auto& c : cases) {
        std::vector<CString> pieces;
        SplitString(c.text, L'*', pieces);
        EXPECT_EQ(c.pieces, Utf8(pieces)) << (c.text ? Utf8(c.text) : "(null)");
    }
    // Pieces are added behind what the list already holds; a caller that wants only the new ones
    // must start with an empty list.
    std::vector<CString> appended(1, CString(L"kept"));
    SplitString(L"x|y", L'|', appended);
    EXPECT_EQ(std::vector<std::string>({"kept", "x", "y"}), Utf8(appended));
}

// The expected texts fit this pattern: names up to 20 characters stay whole. A longer one keeps 8
// characters of the part before the first dot, then "...", then up to 3 characters from that
// part's end and the last 4 of the whole name: "verylong" + "..." + "ame" + ".pdf". The last 4 are
// taken whatever they are, hence "jpeg" without its dot. With no dot at all the result is cut to 8
// characters, dots included: "abcde...".
TEST(StringHelpers, CompactFileName)
{
    const struct {
        const wchar_t* name;
        const char* shown;
    } cases[] = {
        {L"verylongfilename.document.pdf", "verylong...ame.pdf"},
        {L"photograph_of_summer.jpeg", "photogra...merjpeg"},
        {L"abcdefghijklmnopqrstuvwxyz", "abcde..."},
        {L"twenty_characters.tx", "twenty_characters.tx"},
        {L"short.txt", "short.txt"},
        {L"ab.cdefghijklmnopqrstuvw", "ab...abtuvw"},  // a base shorter than the head
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, Utf8(CompactFileName(c.name, 20, 8))) << Utf8(c.name);
}

// The unit is chosen from the byte count before rounding, so values just below a limit show as
// 1024 of the smaller unit: 1048575 bytes are 1023.999 KB and print as "1024.00KB", while one byte
// more prints "1.00MB". Sizes below 1 KB are still shown in KB, and a negative size keeps its
// sign.
TEST(StringHelpers, FormatFileSize)
{
    const struct {
        LONGLONG bytes;
        const char* text;
    } cases[] = {
        {0, "0.00KB"},          {1023, "1.00KB"},         {1048575, "1024.00KB"},        {1048576, "1.00MB"},
        {1073741823, "1024.00MB"}, {1073741824, "1.00GB"}, {-2048, "-2.00KB"},          {5368709120LL, "5.00GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Utf8(FormatFileSize(c.bytes))) << c.bytes;
}

TEST(StringHelpers, IsPathUnderComparesWholeFoldersWithoutAsciiCase)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        // With TRUE, a path naming the folder itself without its final backslash counts as under
        // it; with FALSE only something below the folder does.
        BOOL trailing;
        BOOL under;
    } cases[] = {
        {L"D:\\Sync", L"d:\\sync\\", TRUE, TRUE},   {L"D:\\Sync", L"d:\\sync\\", FALSE, FALSE},
        {L"D:\\Sync\\", L"D:\\Sync", FALSE, FALSE}, {L"D:\\Sync\\a.txt", L"D:\\Sync", FALSE, TRUE},
        {L"D:\\Sync2\\a", L"D:\\Sync", TRUE, FALSE}, {L"D:\\Other\\x.txt", L"D:\\Sync", TRUE, FALSE},
        {L"\\sharebox\\a", L"\\sharebox", TRUE, TRUE}, {L"\\Sharebox", L"\\sharebox", TRUE, TRUE},
        {L"\\shareboxes", L"\\sharebox", TRUE, FALSE},
        // Only A to Z fold: full-width and accented letters compare exactly.
        {L"D:\\\xFF21\\x", L"D:\\\xFF41", TRUE, FALSE}, {L"D:\\\x00C9t\\x", L"d:\\\x00E9T", TRUE, FALSE},
        {L"D:\\x", nullptr, TRUE, TRUE},
    };
    for (const auto& c : cases) {
        // "D:\Sync2\a" shares its first letters with "D:\Sync" but is outside, because the match
        // has to end at a backslash. A null folder sets no limit, so every path is under it.
        EXPECT_EQ(c.under, IsPathUnder(c.path, c.folder, c.trailing))
            << Utf8(c.path) << " in " << (c.folder ? Utf8(c.folder) : "(null)") << " trailing " << c.trailing;
    }

    const struct {
        const wchar_t* path;
        BOOL leading;
        BOOL trailing;
        const wchar_t* result;
    } ends[] = {
        {L"", TRUE, FALSE, L""}, {L"a", TRUE, TRUE, L"\\a\\"}, {L"\\a\\", FALSE, FALSE, L"a"},
        {L"\\\\a\\\\", FALSE, FALSE, L"\\a\\"}, {L"\\a", TRUE, TRUE, L"\\a\\"},
    };
    // Each flag adds a missing backslash at its end or takes one away. Just one is removed, so a
    // doubled backslash leaves a single one, and an empty path stays empty even when a leading
    // backslash is asked for.
    for (const auto& c : ends) {
        CString path = c.path;
        NormalizePathEnds(path, c.leading, c.trailing);
        EXPECT_EQ(Utf8(c.result), Utf8(path)) << Utf8(c.path);
    }
}

TEST(StringHelpers, MakeLongPathPrefixesPathsLongerThan259Characters)
{
    // 3 + 256 = 259 characters is the longest path left as it is; one more letter brings the
    // prefix.
    CString path259 = L"C:\\" + CString(L'a', 256);
    CString path260 = path259 + L"b";
    // 15 + 250 = 265 characters. A share path takes the UNC form of the prefix in place of its own
    // two leading backslashes, which is why the expected value uses Mid(2).
    CString unc = L"\\\\server\\share\\" + CString(L'u', 250);
    const struct {
        CString path;
        CString longForm;
    } cases[] = {
        {path259, path259},
        {path260, L"\\\\?\\" + path260},
        {L"\\\\?\\" + path260, L"\\\\?\\" + path260},
        {unc, L"\\\\?\\UNC\\" + unc.Mid(2)},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(c.longForm), Utf8(MakeLongPath(c.path))) << c.path.GetLength() << " characters";
    CString out = L"prefix:";
    // The overload with an output argument appends to that string instead of replacing it.
    MakeLongPath(L"C:\\x", out);
    EXPECT_EQ("prefix:C:\\x", Utf8(out));
}

class FileHelperTest : public ::testing::Test {
protected:
    // Joins by plain concatenation, which relies on the temp folder's path ending in a backslash;
    // Path(L"") is therefore the folder with that backslash.
    CString Path(const wchar_t* relative) const { return CString(m_temp.Path().c_str()) + relative; }

    TempFolder m_temp;
    logtest::CapturedLog m_log;
};

TEST_F(FileHelperTest, ForceDeleteFileRemovesReadOnlyAndLongPathFiles)
{
    CString readOnly = Path(L"ro.txt");
    MakeFile(readOnly);
    SetFileAttributesW(readOnly, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The folder name of 200 characters plus a file name of 104 takes the path over the 259 limit
    // whatever the temp folder's length.
    CString deep = Path(L"") + CString(L'd', 200);
    MakeFolder(deep);
    CString deepFile = deep + L"\\" + CString(L'f', 100) + L".txt";
    MakeFile(deepFile);

    // A file that is already gone counts as deleted: the result is S_OK and nothing is logged.
    for (const CString& path : {readOnly, deepFile, Path(L"missing.txt")}) {
        EXPECT_EQ(S_OK, ForceDeleteFile(path)) << Utf8(path);
        EXPECT_FALSE(Exists(path));
    }
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(FileHelperTest, ForceDeleteFileFailsWhileTheFileIsHeldOpen)
{
    CString held = Path(L"held.txt");
    MakeFile(held);
    // Sharing is granted for reading but not for deletion, so the system refuses to delete the
    // file until this handle is closed.
    HANDLE file = CreateFileW(held, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(E_FAIL, ForceDeleteFile(held));
    CloseHandle(file);
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:!::PathFileExistsW(strLongPath)"));
}

// A copy that cannot open its source, or finds its destination taken, logs the check support
// searches for and leaves an existing destination as it was.
TEST_F(FileHelperTest, BlockCopyFileChecksBothHandles)
{
    MakeFile(Path(L"src.txt"));
    MakeFile(Path(L"taken.txt"));
    const struct {
        const wchar_t* source;
        const wchar_t* dest;
        const char* logged;
    } cases[] = {
        {L"missing.txt", L"new.txt", "ERROR_CHECK_BOOLEX:hSrc != INVALID_HANDLE_VALUE"},
        {L"src.txt", L"taken.txt", "ERROR_CHECK_BOOLEX:hDest != INVALID_HANDLE_VALUE"},
    };
    for (const auto& c : cases) {
        // Starts at 1 so that the 0 expected below proves the helper resets the count even when it
        // fails.
        ULONGLONG ullCopied = 1;
        EXPECT_EQ(E_FAIL, BlockCopyFile(Path(c.source), Path(c.dest), &ullCopied)) << c.logged;
        EXPECT_EQ(0u, ullCopied) << c.logged;
        EXPECT_TRUE(m_log.Contains(c.logged)) << c.logged;
    }
    // A missing source must not leave an empty destination behind.
    EXPECT_FALSE(Exists(Path(L"new.txt")));
}

TEST_F(FileHelperTest, DeleteFileToRecycleBinRefusesPathsOfMaxPathOrMore)
{
    // 3 + 257 = 260 characters, exactly MAX_PATH, the shortest length to be refused.
    CString tooLong = L"C:\\" + CString(L'x', MAX_PATH - 3);
    EXPECT_EQ(E_FAIL, DeleteFileToRecycleBin(tooLong));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:'\\0' == szPath[wcslen(szPath) + 1]L\"szFilePath = " +
                               Utf8(tooLong) + " \""));
}

// Under Wine the recycle bin is the Unix trash folder of $XDG_DATA_HOME: the deletion runs in a
// child process whose XDG_DATA_HOME lies in the test's temp folder, so nothing reaches the
// machine's own trash.
TEST_F(FileHelperTest, DeleteFileToRecycleBinMovesTheFileAway)
{
    typedef char*(CDECL * UnixNameProc)(LPCWSTR);
    // Wine's kernel32 exports this function and Windows does not, so a null pointer means real
    // Windows and the trash folder checks are skipped.
    auto unixName = reinterpret_cast<UnixNameProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    CString trash = Path(L"xdg");
    MakeFolder(trash);
    if (unixName) {
        char* unixTrash = unixName(trash);
        ASSERT_NE(nullptr, unixTrash);
        // Must be set before the child starts, since a process inherits its parent's environment
        // at creation.
        SetEnvironmentVariableA("XDG_DATA_HOME", unixTrash);
        // The returned name is allocated on the process heap and belongs to the caller.
        HeapFree(GetProcessHeap(), 0, unixTrash);
    }
    CString victim = Path(L"recycle_me.txt");
    MakeFile(victim);
    SetFileAttributesW(victim, FILE_ATTRIBUTE_READONLY);
    testsupport::ProcessResult child = testsupport::RunProcess(
        (L"\"" + testsupport::BinDir() + L"commonhlp_test.exe\" --recycle \"" + std::wstring(victim) + L"\"").c_str());
    // Cleared before the assertions, so that a failing one cannot leave the variable set for later
    // tests.
    SetEnvironmentVariableA("XDG_DATA_HOME", nullptr);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(0u, child.exitCode) << child.output;
    EXPECT_FALSE(Exists(victim));
    if (unixName) {
        EXPECT_TRUE(Exists(trash + L"\\Trash\\files\\recycle_me.txt"));
    }
}

// Every call of the walk, as "folder|name" relative to the walk's root, and directories marked "/".
struct Walk {
    // Must be set before the walk and end in a backslash, as reported folders do: with root "T\",
    // folder "T\A\" is recorded as "A\".
    CString root;
    std::vector<std::string> calls;
    size_t stopAfter = 0;  // 0: never stop

    static BOOL Record(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& data, LPVOID pUserData)
    {
        Walk* walk = static_cast<Walk*>(pUserData);
        CString folder(szFolder);
        std::string relative = folder.Left(walk->root.GetLength()) == walk->root
                                   ? Utf8(folder.Mid(walk->root.GetLength()))
                                   : "OUTSIDE:" + Utf8(folder);
        bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        walk->calls.push_back(relative + "|" + Utf8(szName) + (isDir ? "/" : ""));
        // The call that reaches the limit is recorded and then answers FALSE: with stopAfter 4,
        // three calls continue and the fourth stops the walk.
        return walk->stopAfter == 0 || walk->calls.size() < walk->stopAfter;
    }
};

// Gives the list's size when the call is not found, so "less than size" in the tests means present
// and "equal to size" means absent.
size_t Position(const std::vector<std::string>& calls, const std::string& call)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == call)
            return i;
    }
    return calls.size();
}

TEST_F(FileHelperTest, EnumFolderWalksBreadthFirstWithTrailingBackslashes)
{
    // Parents come before their children, because CreateDirectoryW makes only the last folder of a
    // path.
    for (const wchar_t* folder : {L"A", L"B", L"A\\AA", L"A\\System Volume Information", L"A\\AA\\AAA"})
        MakeFolder(Path(folder));
    for (const wchar_t* file : {L"f1", L"A\\a1", L"B\\b1", L"A\\AA\\aa1", L"A\\AA\\AAA\\deep"})
        MakeFile(Path(file));

    Walk walk;
    walk.root = Path(L"");
    // The root is passed without its final backslash here and with it below; reported folders end
    // in one either way.
    EXPECT_TRUE(EnumFolder(Path(L"").TrimRight(L'\\'), Walk::Record, &walk, TRUE, nullptr));
    std::vector<std::string> expected = {"|f1",        "|A/",          "|B/",     "A\\|a1",
                                         "A\\|AA/",    "A\\|System Volume Information/", "B\\|b1",
                                         "A\\AA\\|aa1", "A\\AA\\|AAA/", "A\\AA\\AAA\\|deep"};
    // Order within one level is left open, so the test checks the count and each entry's presence,
    // and then order only between levels.
    ASSERT_EQ(expected.size(), walk.calls.size()) << testing::PrintToString(walk.calls);
    for (const std::string& call : expected)
        EXPECT_LT(Position(walk.calls, call), walk.calls.size()) << call;
    // Each level before the next: a folder is reported before its contents.
    EXPECT_LT(Position(walk.calls, "|B/"), Position(walk.calls, "A\\|a1"));
    // A depth-first walk that entered A first would report aa1 before b1.
    EXPECT_LT(Position(walk.calls, "B\\|b1"), Position(walk.calls, "A\\AA\\|aa1"));
    EXPECT_LT(Position(walk.calls, "A\\AA\\|AAA/"), Position(walk.calls, "A\\AA\\AAA\\|deep"));

    Walk flat;
    flat.root = walk.root;
    EXPECT_TRUE(EnumFolder(Path(L""), Walk::Record, &flat, FALSE, nullptr));
    EXPECT_EQ(3u, flat.calls.size()) << testing::PrintToString(flat.calls);

    Walk stopped;
    stopped.root = walk.root;
    stopped.stopAfter = 4;
    EXPECT_FALSE(EnumFolder(Path(L""), Walk::Record, &stopped, TRUE, nullptr));
    EXPECT_EQ(4u, stopped.calls.size());
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(FileHelperTest, EnumFolderListsOverlongFoldersOnlyWhenAsked)
{
    CString parent = Path(L"") + CString(L'p', 150);
    // 150 + 1 + 120 = 271 characters below the temp folder, so this folder is overlong while its
    // parent's own name is not what makes it so.
    CString deep = parent + L"\\" + CString(L'q', 120);
    MakeFolder(parent);
    MakeFolder(deep);
    MakeFile(deep + L"\\inside.txt");

    Walk walk;
    walk.root = Path(L"");
    std::vector<CString> longPaths;
    // Given a list, the walk puts the overlong folder there and neither reports nor enters it, so
    // the only call is the one for its parent.
    EXPECT_TRUE(EnumFolder(Path(L""), Walk::Record, &walk, TRUE, &longPaths));
    ASSERT_EQ(1u, longPaths.size());
    EXPECT_EQ(Utf8(deep), Utf8(longPaths[0]));
    EXPECT_EQ(std::vector<std::string>({"|" + Utf8(CString(L'p', 150)) + "/"}), walk.calls);

    Walk entered;
    entered.root = walk.root;
    EXPECT_TRUE(EnumFolder(Path(L""), Walk::Record, &entered, TRUE, nullptr));
    EXPECT_EQ(3u, entered.calls.size()) << "without the list the deep folder is walked as well";
    EXPECT_EQ("|inside.txt", entered.calls.back().substr(entered.calls.back().find('|')));
}

TEST_F(FileHelperTest, EnumFolderSkipsSystemFoldersOnlyInADriveRoot)
{
    // The private test prefix's C: drive: the walk of its root is not recursive.
    const CString kSystemFolder = L"C:\\System Volume Information";
    // Remembers whether the folder is the test's own, so that one that was there already is not
    // removed.
    bool created = CreateDirectoryW(kSystemFolder, nullptr) != FALSE;
    Walk walk;
    walk.root = L"C:\\";
    EXPECT_TRUE(EnumFolder(L"C:\\", Walk::Record, &walk, FALSE, nullptr));
    if (created)
        RemoveDirectoryW(kSystemFolder);
    EXPECT_EQ(walk.calls.size(), Position(walk.calls, "|System Volume Information/"));
    // Shows that the root really was listed; without it the absence checked above would also hold
    // for a walk that found nothing.
    EXPECT_LT(Position(walk.calls, "|windows/"), walk.calls.size()) << testing::PrintToString(walk.calls);
    // Deeper down (see the breadth-first walk) a folder of that name is reported.
}

TEST_F(FileHelperTest, EnumFolderOfAMissingOrEmptyRoot)
{
    Walk walk;
    EXPECT_TRUE(EnumFolder(Path(L"missing"), Walk::Record, &walk, TRUE, nullptr));
    EXPECT_FALSE(EnumFolder(L"", Walk::Record, &walk, TRUE, nullptr)) << "the current folder is not walked";
    EXPECT_TRUE(walk.calls.empty());
    // The capture collects over both calls, so these are the records of the missing and the empty
    // root together, in order.
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: pathRoot.IsDirectory()", "*ASSERT*: pathCurNode.IsDirectory()",
                                        "*ASSERT*: pathRoot.IsDirectory()"}),
              m_log.Texts());
}

TEST_F(FileHelperTest, FindNewestFilesGivesTheGreatestNamesFirst)
{
    for (int day = 1; day <= 12; ++day) {
        CString name;
        // The day is padded to two digits, so that order by name is also order by date; unpadded,
        // "9" would sort after "12".
        name.Format(L"velta_2012_07_%02d.log", day);
        MakeFile(Path(name));
    }
    MakeFolder(Path(L"sub"));

    // The old entry must disappear: unlike SplitString, this helper replaces the list's contents.
    std::vector<CString> newest(1, CString(L"replaced"));
    EXPECT_TRUE(FindNewestFiles(Path(L""), 3, newest));
    EXPECT_EQ(std::vector<std::string>({Utf8(Path(L"velta_2012_07_12.log")), Utf8(Path(L"velta_2012_07_11.log")),
                                        Utf8(Path(L"velta_2012_07_10.log"))}),
              Utf8(newest));

    // A count of 0 means no limit: 12 logs and one folder make 13 entries, with "sub" last because
    // "s" sorts before "v".
    EXPECT_TRUE(FindNewestFiles(Path(L""), 0, newest));
    ASSERT_EQ(13u, newest.size());
    EXPECT_EQ(Utf8(Path(L"velta_2012_07_12.log")), Utf8(newest[0]));
    EXPECT_EQ(Utf8(Path(L"velta_2012_07_01.log")), Utf8(newest[11]));
    EXPECT_EQ(Utf8(Path(L"sub")), Utf8(newest.back())) << "every entry counts, sub-folders too";

    EXPECT_TRUE(FindNewestFiles(Path(L""), 20, newest));
    EXPECT_EQ(13u, newest.size()) << "fewer entries than asked for: all of them";
}

TEST_F(FileHelperTest, FindNewestFilesFailsWhenTheCallbackStops)
{
    MakeFile(Path(L"one.log"));
    std::vector<CString> newest;
    // Stands in for the optional callback and refuses the first entry; the stop must surface as a
    // failure with an empty list, not as a short result.
    auto refuse = [](LPCWSTR, LPCWSTR, const WIN32_FIND_DATAW&, LPVOID) -> BOOL { return FALSE; };
    EXPECT_FALSE(FindNewestFiles(Path(L""), 7, newest, refuse));
    EXPECT_TRUE(newest.empty());
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOL:bRet"));
}

}  // namespace

// The child side of DeleteFileToRecycleBinMovesTheFileAway: --recycle <path>
int RunRecycleChild(int argc, wchar_t** argv)
{
    // Needs exactly the program name, the switch and the path; a wrong argument count gives 1,
    // just as a failed deletion does.
    return argc == 3 && DeleteFileToRecycleBin(argv[2]) == S_OK ? 0 : 1;
}

int main(int argc, char** argv)
{
    // The recycle test launches its child by the name commonhlp_test.exe, so the program built
    // around this main must carry that name and keep the same switch.
    return logtest::RunTestsOrChild(argc, argv, L"--recycle", RunRecycleChild);
}

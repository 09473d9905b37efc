// CString/CStringA and the text conversions: the behaviours the program relies on.
#include "atltest.h"
#include "support/testsupport.h"

#include <atlconv.h>
#include <atlstr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shift_JIS (code page 932) and UTF-8 forms of L"日本語".
const char kNihongo932[] = "\x93\xfa\x96\x7b\x8c\xea";
// Three bytes for each character, 9 in all, against 6 in code page 932; a conversion that used the
// wrong page can't pass by length or by content.
const char kNihongoUtf8[] = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";

// Builds the long inputs of the tests below; a count of zero or less gives an empty string.
CStringW Repeat(const wchar_t* text, int times)
{
    CStringW result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// %s takes text of the same width as the format string and %S text of the other width, so both
// change meaning between CString and CStringA. %ls and %hs name the width outright and mean the
// same in either. Passing the wrong width is not caught by the type of the argument list.
TEST(CStringFormat, FollowsTheMicrosoftRulesForPercentS)
{
    CString s;
    s.Format(L"%s|%d|%S|%ls|%hs", L"日本", 42, "ab", L"cd", "ef");
    EXPECT_EQ(s, L"日本|42|ab|cd|ef");

    // 1023 / 1024.0 is 0.99902, which rounds to 1.00 at two decimals. %I64d is the Microsoft
    // spelling for a 64-bit argument.
    s.Format(L"%08x:%08x %I64d %.2fKB", 0xabcu, 1u, static_cast<__int64>(-5), 1023 / 1024.0);
    EXPECT_EQ(s, L"00000abc:00000001 -5 1.00KB");

    CStringA a;
    a.Format("%s=%d %S", "x", 3, L"wide");
    EXPECT_EQ(a, "x=3 wide");
}

TEST(CStringFormat, SizesTheResultAndAppends)
{
    const CString longText = Repeat(L"同", 5000);
    CString s;
    s.Format(L"[%s]", longText.GetString());
    // 5000 characters plus the two brackets: nothing is cut at a fixed buffer size.
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s, L"[" + longText + L"]");

    s = L"a";
    s.AppendFormat(L"%d%s", 7, L"b");
    EXPECT_EQ(s, L"a7b");

    // Arguments pointing into the string being formatted stay valid while it is rebuilt.
    s = L"ab";
    s.Format(L"%s-%s", s.GetString(), s.GetString());
    EXPECT_EQ(s, L"ab-ab");
    s.AppendFormat(L"+%s", s.GetString());
    EXPECT_EQ(s, L"ab-ab+ab-ab");
}

TEST(CStringCompare, CompareNoCaseAndOperators)
{
    struct Row {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    const Row rows[] = {
        {L"abc", L"ABC", 0},       {L"Velta.EXE", L"velta.exe", 0}, {L"a", L"B", -1},
        {L"b", L"A", 1},           {L"日本x", L"日本X", 0},          {L"", L"", 0},
        {L"abc", L"abcd", -1},     {L"-Open", L"-open", 0},
    };
    for (const Row& row : rows) {
        const int result = CString(row.a).CompareNoCase(row.b);
        // Only the sign is compared, because the size of a comparison result is not part of its
        // contract: 7 and 1 both become 1, and -3 becomes -1.
        EXPECT_EQ((result > 0) - (result < 0), row.sign) << testing::PrintToString(CString(row.a)) << " vs "
                                                          << testing::PrintToString(CString(row.b));
    }

    const CString s = L"abc";
    EXPECT_TRUE(s == L"abc");
    EXPECT_TRUE(L"abc" == s);
    // Unlike CompareNoCase, the operators tell upper from lower case.
    EXPECT_TRUE(s != CString(L"ABC"));
    EXPECT_TRUE(s < L"abd");
    EXPECT_TRUE(CString(L"x") == L'x');
    EXPECT_EQ(s.Compare(L"abc"), 0);
}

// Runs every row through both ways of ending a Tokenize loop, by index and by empty token; both
// must give the same list.
TEST(CStringTokenize, GivesEveryTokenOnceInBothLoopIdioms)
{
    struct Row {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<CString> tokens;
    };
    // The delimiters are a set of characters, not one separator string. Runs of them count as one
    // and leading or trailing ones yield nothing, so "a,,b," has two tokens. With no delimiters
    // the whole text is one token.
    const std::vector<Row> rows = {
        {L"%First Second#Third", L"% #", {L"First", L"Second", L"Third"}},
        {L"a,,b,", L",", {L"a", L"b"}},
        {L",,,", L",", {}},
        {L"", L",", {}},
        {L"abc", L"", {L"abc"}},
        {L"u1|D:\\A|f*u2|E:\\B|v", L"*", {L"u1|D:\\A|f", L"u2|E:\\B|v"}},
    };
    for (const Row& row : rows) {
        const CString text = row.text;
        SCOPED_TRACE(testing::PrintToString(text));

        // Until the index is -1.
        std::vector<CString> byIndex;
        int pos = 0;
        CString token = text.Tokenize(row.delimiters, pos);
        // Only a call that finds no token sets pos to -1. The call that returns the last token
        // does not, so the token is stored before the next call is made.
        while (pos != -1) {
            byIndex.push_back(token);
            token = text.Tokenize(row.delimiters, pos);
        }
        EXPECT_EQ(byIndex, row.tokens);
        EXPECT_TRUE(token.IsEmpty());

        // Until the token is empty.
        std::vector<CString> byToken;
        pos = 0;
        // Ending on an empty token works because Tokenize skips empty fields; the gap in "a,,b,"
        // does not stop the loop early.
        for (token = text.Tokenize(row.delimiters, pos); !token.IsEmpty(); token = text.Tokenize(row.delimiters, pos))
            byToken.push_back(token);
        EXPECT_EQ(byToken, row.tokens);
        EXPECT_EQ(pos, -1);
    }

    // After the last token the index points past the end, not at -1.
    int pos = 0;
    const CString text = L"a,b";
    text.Tokenize(L",", pos);
    EXPECT_EQ(text.Tokenize(L",", pos), L"b");
    // "b" ends at index 3, the length of the text, and the index is set one past that.
    EXPECT_EQ(pos, 4);
    // A negative start index is treated as finished.
    pos = -5;
    EXPECT_TRUE(text.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

TEST(CStringExtract, ClampsPositionsAndCounts)
{
    const CString s = L"0123456789";
    struct Row {
        CString actual;
        const wchar_t* expected;
    };
    // A negative start becomes 0 while the count is kept, so Mid(-2, 3) is "012". A count that
    // runs past the end is cut, so Mid(8, 5) is "89". A start beyond the length of 10, or a
    // negative count, gives an empty string.
    const Row rows[] = {
        {s.Mid(3), L"3456789"},    {s.Mid(3, 2), L"34"},  {s.Mid(-2, 3), L"012"}, {s.Mid(8, 5), L"89"},
        {s.Mid(11), L""},          {s.Mid(2, -1), L""},   {s.Left(3), L"012"},    {s.Left(-1), L""},
        {s.Left(99), L"0123456789"}, {s.Right(2), L"89"}, {s.Right(99), L"0123456789"}, {s.Right(-3), L""},
    };
    for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected);
}

TEST(CStringSearch, FindsFromTheStartOrTheEnd)
{
    const CString s = L"D:\\a\\b.txt";
    EXPECT_EQ(s.Find(L'\\'), 2);
    // The start position only limits the search; the result is still counted from the beginning of
    // the string.
    EXPECT_EQ(s.Find(L'\\', 3), 4);
    EXPECT_EQ(s.Find(L'\\', 5), -1);
    // A negative start finds nothing, although 'D' is at index 0; Mid would have moved such a
    // start to 0.
    EXPECT_EQ(s.Find(L'D', -1), -1);
    EXPECT_EQ(s.Find(L'x', 100), -1);
    EXPECT_EQ(s.Find(L"b.t"), 5);
    EXPECT_EQ(s.Find(L"a", 4), -1);
    EXPECT_EQ(s.ReverseFind(L'\\'), 4);
    EXPECT_EQ(s.ReverseFind(L'/'), -1);
    // Gives the earliest position of any character in the set: the backslash at 2 comes before the
    // dot at 6.
    EXPECT_EQ(s.FindOneOf(L".\\"), 2);
}

TEST(CStringEdit, ReplaceRemoveInsertDelete)
{
    CString s = L"ab-ab-ab";
    EXPECT_EQ(s.Replace(L"ab", L"xyz"), 3);
    EXPECT_EQ(s, L"xyz-xyz-xyz");
    // An empty search text matches nowhere and changes nothing.
    EXPECT_EQ(s.Replace(L"", L"q"), 0);
    // A null replacement removes the matches, as an empty one would.
    EXPECT_EQ(s.Replace(L"-", nullptr), 2);
    EXPECT_EQ(s, L"xyzxyzxyz");
    EXPECT_EQ(s.Replace(L'z', L'Z'), 3);
    EXPECT_EQ(s.Remove(L'x'), 3);
    EXPECT_EQ(s, L"yZyZyZ");
    // Insert returns the new length. Index 100 is moved to the end, so 6 characters become 7.
    EXPECT_EQ(s.Insert(100, L"!"), 7);
    EXPECT_EQ(s.Insert(0, L'<'), 8);
    EXPECT_EQ(s, L"<yZyZyZ!");
    // Delete also returns the new length: 8 - 4 leaves "<yZ!". The next call asks for 10
    // characters from index 3, removes the one that is there and returns 3.
    EXPECT_EQ(s.Delete(1, 4), 4);
    EXPECT_EQ(s.Delete(3, 10), 3);
    EXPECT_EQ(s, L"<yZ");
}

TEST(CStringEdit, TrimAndCase)
{
    CString s = L" \t 同期 x\r\n ";
    EXPECT_EQ(s.Trim(), L"同期 x");
    s = L"abXYba";
    // The argument is a set of characters to strip, not a prefix, and stripping stops at the first
    // character outside it. The "ba" at the other end is left for TrimRight.
    EXPECT_EQ(s.TrimLeft(L"ab"), L"XYba");
    EXPECT_EQ(s.TrimRight(L'a'), L"XYb");
    s = L"D:\\a\\\\";
    EXPECT_EQ(s.TrimRight(L'\\'), L"D:\\a");

    s = L"Velta.EXE 同期";
    EXPECT_EQ(s.MakeLower(), L"velta.exe 同期");
    EXPECT_EQ(s.MakeUpper(), L"VELTA.EXE 同期");
}

TEST(CStringBuffer, GetBufferAndReleaseBuffer)
{
    CString path;
    const DWORD length = GetModuleFileNameW(nullptr, path.GetBuffer(MAX_PATH), MAX_PATH);
    // The API wrote straight into the buffer, so the string does not know its length yet.
    // ReleaseBuffer finds it from the terminator and has to run before the string is used again.
    path.ReleaseBuffer();
    EXPECT_EQ(path.GetLength(), static_cast<int>(length));
    // Right returns a new string, so lowering its case leaves path as it was.
    EXPECT_EQ(path.Right(4).MakeLower(), L".exe");

    CString s = L"abc";
    wchar_t* p = s.GetBuffer(100);
    EXPECT_EQ(std::wstring(p), L"abc");  // the text is kept
    p[3] = L'd';
    // The write at index 3 replaced the old terminator, so a new one is needed for ReleaseBuffer
    // to find the end.
    p[4] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"abcd");
    s.GetBuffer();
    // With an explicit length no terminator is searched for; the text is cut to two characters.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, L"ab");

    // A buffer filled to its last character without a terminator ends there.
    CString full;
    wchar_t* q = full.GetBuffer(4);
    // Writes indexes 0 to 4, including the place kept for the terminator. ReleaseBuffer must stop
    // at the requested 4 characters and put the terminator back.
    for (int i = 0; i <= 4; ++i) q[i] = L'x';
    full.ReleaseBuffer();
    EXPECT_EQ(full, L"xxxx");

    CString sized;
    // Sets the length at once, so the three characters need neither a terminator nor a
    // ReleaseBuffer call.
    wchar_t* r = sized.GetBufferSetLength(3);
    r[0] = L'1';
    r[1] = L'2';
    r[2] = L'3';
    EXPECT_EQ(sized.GetLength(), 3);
    EXPECT_EQ(sized, L"123");

    // Copies are independent; a moved-from string is empty.
    CString copy = sized;
    // Writing through the copy must not reach sized, so GetBuffer has to give copy storage of its
    // own first.
    copy.GetBuffer()[0] = L'9';
    EXPECT_EQ(sized, L"123");
    CString moved = std::move(copy);
    EXPECT_EQ(moved, L"923");
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetString()[0], L'\0');

    // Appending a piece of itself.
    s = L"xy";
    s += s;
    // "xyxy" gains the two characters from index 1, "yx". The source lies inside the string, so
    // growing must not invalidate it before it is copied; SetString below has the same overlap
    // while shrinking.
    s.Append(s.GetString() + 1, 2);
    EXPECT_EQ(s, L"xyxyyx");
    s.SetString(s.GetString() + 2, 3);
    EXPECT_EQ(s, L"xyy");
}

TEST(CStringResource, LoadsFromTheCallingModule)
{
    // A value that no resource holds, so a failed load that altered the string would show.
    CString s = L"unchanged";
    EXPECT_TRUE(s.LoadString(100));
    EXPECT_EQ(s, L"同期フォルダー");

    s = L"unchanged";
    // String resources are stored in blocks of 16 ids. 101 shares the block 96 to 111 with the
    // existing 100, while 5000 falls in a block that is absent; the two failures take different
    // paths.
    EXPECT_FALSE(s.LoadString(101));  // missing in a block that exists
    EXPECT_FALSE(s.LoadString(5000));  // no such block
    EXPECT_EQ(s, L"unchanged");

    // MAKEINTRESOURCE packs the id into a pointer value, which the constructor must recognise and
    // load instead of reading it as text.
    const CString implicit(MAKEINTRESOURCEW(102));
    CString formatted;
    formatted.Format(implicit, L"同期");
    EXPECT_EQ(formatted, L"同期 を一時停止しました");

    const HINSTANCE self = GetModuleHandleW(nullptr);
    // Id 300 exists in two languages, and the explicit language picks the table whatever the
    // locale of the thread.
    EXPECT_TRUE(s.LoadString(self, 300, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
    EXPECT_EQ(s, L"Pause");
    EXPECT_TRUE(s.LoadString(self, 300, MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)));
    EXPECT_EQ(s, L"一時停止");

    CStringA narrow;
    EXPECT_TRUE(narrow.LoadString(100));
    EXPECT_EQ(narrow, CStringA(CW2A(L"同期フォルダー")));

    // Code inside a DLL reads the DLL's table, even though the program has the same id.
    const std::wstring dllPath = testsupport::BinDir() + L"platform_stringdll.dll";
    HMODULE dll = LoadLibraryW(dllPath.c_str());
    ASSERT_NE(dll, nullptr);
    typedef BOOL(__cdecl * LoadDllStringFn)(UINT, wchar_t*, int);
    // The DLL exports the function as extern "C", so its plain name is found. The cast is
    // unchecked: the typedef above has to repeat the exported signature exactly.
    const auto load = reinterpret_cast<LoadDllStringFn>(reinterpret_cast<void*>(GetProcAddress(dll, "LoadDllString")));
    ASSERT_NE(load, nullptr);
    wchar_t buffer[64] = {};
    EXPECT_TRUE(load(100, buffer, 64));
    EXPECT_EQ(std::wstring(buffer), L"DLLの文字列");

    // A binary may name another module for its resources (the program's own choice, not the DLL's).
    struct ResourceModule {
        explicit ResourceModule(HINSTANCE h) { ATL::_AtlBaseModule.SetResourceInstance(h); }
        // NULL ends the redirection when the scope closes; the load after the block confirms that
        // strings come from the program again.
        ~ResourceModule() { ATL::_AtlBaseModule.SetResourceInstance(NULL); }
    };
    {
        ResourceModule named(dll);
        EXPECT_TRUE(s.LoadString(100));
        EXPECT_EQ(s, L"DLLの文字列");
    }
    EXPECT_TRUE(s.LoadString(100));
    EXPECT_EQ(s, L"同期フォルダー");
    // Released only after the block above has ended, so the resource module never names an
    // unloaded DLL.
    FreeLibrary(dll);
}

TEST(CStringConversion, GoesThroughCodePage932)
{
    // The expected bytes hold only under this code page, so the test stops here rather than report
    // every conversion as wrong.
    ASSERT_EQ(GetACP(), 932u) << "the tests run under the Japanese locale";

    const CStringA narrow(L"日本語abc");
    EXPECT_EQ(narrow, CStringA(kNihongo932) + "abc");
    // The length counts bytes: three characters of 2 bytes each plus "abc". The wide string below
    // counts 6 for the same text.
    EXPECT_EQ(narrow.GetLength(), 9);

    const CStringW wide(narrow);
    EXPECT_EQ(wide, L"日本語abc");
    EXPECT_EQ(wide.GetLength(), 6);

    // A trail byte equal to '\' stays part of its character.
    EXPECT_EQ(CStringW("\x83\x5c\x5c"), L"ソ\\");
    // Counted forms convert exactly the given units, embedded zeros included.
    const CStringW counted("\x93\xfa\0\x96\x7b", 5);
    // Five bytes become three characters: 2 bytes, the single zero, and 2 bytes again.
    EXPECT_EQ(counted.GetLength(), 3);
    EXPECT_EQ(counted[1], L'\0');
    EXPECT_EQ(counted[2], L'本');
    // The count is in units of the source, so 3 wide characters turn into 4 bytes.
    EXPECT_EQ(CStringA(L"ab日本", 3), "ab\x93\xfa");

    CStringW assigned;
    assigned = narrow;
    assigned += "!";
    EXPECT_EQ(assigned, L"日本語abc!");

    // A BSTR is wide, so the narrow text is converted here. The caller owns the result and has to
    // free it.
    BSTR bstr = narrow.AllocSysString();
    EXPECT_EQ(std::wstring(bstr, SysStringLen(bstr)), L"日本語abc");
    SysFreeString(bstr);
}

TEST(Conversion, ClassesUseTheGivenCodePage)
{
    // The converter is a temporary that owns its text, so the pointer is good only until the end
    // of this statement.
    EXPECT_STREQ(CW2A(L"日本語"), kNihongo932);
    EXPECT_STREQ(CW2A(L"日本語", CP_UTF8), kNihongoUtf8);
    EXPECT_EQ(std::wstring(CA2W(kNihongoUtf8, CP_UTF8)), L"日本語");
    EXPECT_EQ(std::wstring(CA2W(kNihongo932)), L"日本語");
    // Null stays null and does not turn into an empty string.
    EXPECT_EQ(static_cast<char*>(CW2A(nullptr)), nullptr);
    EXPECT_EQ(static_cast<wchar_t*>(CA2W(nullptr)), nullptr);

    // Longer than the inline buffer: 300 characters become 900 UTF-8 bytes.
    const CStringW longText = Repeat(L"日本語", 100);
    // Given a name because the converted text is used in two later statements.
    const CW2A utf8(longText, CP_UTF8);
    EXPECT_EQ(strlen(utf8), 900u);
    EXPECT_EQ(CStringW(CA2W(utf8, CP_UTF8)), longText);

    EXPECT_EQ(std::wstring(CW2T(L"abc")), L"abc");
    EXPECT_EQ(std::wstring(CT2W(L"abc")), L"abc");
    EXPECT_STREQ(CT2A(L"日本語"), kNihongo932);
}

TEST(Conversion, MacrosSizeTheirBuffersForTheCodePage)
{
    // The conversion macros depend on what this declares, so it has to come before them in the
    // same function.
    USES_CONVERSION;
    EXPECT_STREQ(W2A(L"日本語"), kNihongo932);
    EXPECT_EQ(std::wstring(A2W(kNihongo932)), L"日本語");
    EXPECT_EQ(std::wstring(A2W_CP(kNihongoUtf8, CP_UTF8)), L"日本語");
    EXPECT_EQ(W2A(static_cast<LPCWSTR>(nullptr)), nullptr);

    // Three bytes per character in UTF-8: a fixed "twice the length" buffer would cut this.
    const CStringW longText = Repeat(L"日本語", 100);
    EXPECT_EQ(strlen(W2A_CP(longText, CP_UTF8)), 900u);
    EXPECT_EQ(std::wstring(T2W(L"t")), L"t");
}

}  // namespace

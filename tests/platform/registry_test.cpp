// CRegKey round trips in the real registry, under a key of this test process only.
#include "atltest.h"

#include <atlbase.h>
#include <atlstr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parent of the key that each test works in. TearDown deletes only the child named by m_name, so
// the parent itself stays behind under HKEY_CURRENT_USER.
const wchar_t kParent[] = L"Software\\TessalyTest";

// Gives each test a fresh, empty key opened as m_key. gtest builds a new fixture object for every
// test, and TearDown removes the key with all it holds, so no value written by one test can be
// seen by the next.
class CRegKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart, and the tick count
        // tells apart runs that get the same id. Two tests within one tick would share a name,
        // which works because the first key is deleted before the second is created.
        m_name.Format(L"atl_registry_%lu_%lu", GetCurrentProcessId(), GetTickCount());
        m_path = CString(kParent) + L"\\" + m_name;
        // A fatal failure here skips the test body, but gtest still runs TearDown.
        ASSERT_EQ(m_key.Create(HKEY_CURRENT_USER, m_path), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The handle has to go first: Windows only marks a key for deletion while a handle to it
        // is open.
        m_key.Close();
        CRegKey parent;
        ASSERT_EQ(parent.Open(HKEY_CURRENT_USER, kParent), ERROR_SUCCESS);
        // Deletes subkeys as well, such as the "a" and "z" trees that a test may leave; a plain
        // key deletion refuses a key that has subkeys.
        EXPECT_EQ(parent.RecurseDeleteKey(m_name), ERROR_SUCCESS);
        CRegKey gone;
        EXPECT_EQ(gone.Open(HKEY_CURRENT_USER, m_path, KEY_READ), ERROR_FILE_NOT_FOUND);
    }

    // The value read back through a buffer of the given size (in characters).
    LONG Query(const wchar_t* name, ULONG chars, CString* text, ULONG* stored)
    {
        // The extra element keeps data() a real pointer when chars is 0, so that call tests a
        // buffer without room and not the size query that a null pointer asks for. The '#' filling
        // differs from a terminator, so zeros found later were written by the call.
        std::vector<wchar_t> buffer(chars + 1, L'#');
        *stored = chars;
        // stored goes in as the capacity in characters and comes back as the count written,
        // terminator included: "abcd" with capacity 5 gives 5.
        const LONG result = m_key.QueryStringValue(name, buffer.data(), stored);
        *text = (result == ERROR_SUCCESS) ? CString(buffer.data()) : CString();
        return result;
    }

    CString m_name;
    CString m_path;
    CRegKey m_key;
};

TEST_F(CRegKeyTest, StringsRoundTrip)
{
    // 3 + 1000 = 1003 characters, so the stored count must be 1004, well inside the 2000 offered
    // below.
    const CString longPath = L"D:\\" + CString(L'長', 1000);
    struct Row {
        const wchar_t* name;
        CString value;
    };
    // A null name addresses the key's unnamed default value. The empty string is stored as its
    // terminator alone and must report a count of 1.
    const Row rows[] = {
        {L"UserName", L"山田太郎"}, {L"Empty", L""}, {L"SyncRoot", longPath}, {nullptr, L"default value"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(m_key.SetStringValue(row.name, row.value), ERROR_SUCCESS);
        CString text;
        ULONG stored = 0;
        EXPECT_EQ(Query(row.name, 2000, &text, &stored), ERROR_SUCCESS);
        EXPECT_EQ(text, row.value);
        EXPECT_EQ(stored, static_cast<ULONG>(row.value.GetLength() + 1));
    }

    ASSERT_EQ(m_key.SetStringValue(L"Expand", L"%TEMP%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
    CString text;
    ULONG stored = 0;
    EXPECT_EQ(Query(L"Expand", 50, &text, &stored), ERROR_SUCCESS);
    EXPECT_EQ(text, L"%TEMP%\\x");  // returned as stored, not expanded
}

TEST_F(CRegKeyTest, StringBufferSizesAndTypes)
{
    ASSERT_EQ(m_key.SetStringValue(L"Name", L"abcd"), ERROR_SUCCESS);
    ASSERT_EQ(m_key.SetDWORDValue(L"Number", 7), ERROR_SUCCESS);
    CString text;
    ULONG stored = 0;

    EXPECT_EQ(Query(L"Name", 5, &text, &stored), ERROR_SUCCESS);  // exactly the text and its terminator
    EXPECT_EQ(text, L"abcd");
    // One character short. The call fails as a whole and sets the count to 0, so a caller can't
    // take the needed size from a failed read.
    EXPECT_EQ(Query(L"Name", 4, &text, &stored), ERROR_MORE_DATA);
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(Query(L"Name", 0, &text, &stored), ERROR_MORE_DATA);
    // A number is refused for its type, although the buffer would be large enough.
    EXPECT_EQ(Query(L"Number", 50, &text, &stored), ERROR_INVALID_DATA);
    EXPECT_EQ(Query(L"Missing", 50, &text, &stored), ERROR_FILE_NOT_FOUND);

    ULONG size = 0;  // a size query: no buffer
    EXPECT_EQ(m_key.QueryStringValue(L"Name", nullptr, &size), ERROR_SUCCESS);
    // A lower bound only: four characters and the terminator need 5, and a larger answer is
    // accepted.
    EXPECT_GE(size, 5u);
}

TEST_F(CRegKeyTest, StringsStoredWithoutTerminatorComeBackTerminated)
{
    // The registry keeps the bytes it is given, so writing these 6 bytes through the raw API
    // yields a string value that has no terminator, which SetStringValue would have added.
    const wchar_t raw[] = {L'a', L'b', L'c'};
    ASSERT_EQ(RegSetValueExW(m_key, L"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof(raw)),
              ERROR_SUCCESS);
    CString text;
    ULONG stored = 0;
    EXPECT_EQ(Query(L"Raw", 10, &text, &stored), ERROR_SUCCESS);
    EXPECT_EQ(text, L"abc");
    // Three stored characters plus the terminator that the query adds.
    EXPECT_EQ(stored, 4u);
    EXPECT_EQ(Query(L"Raw", 3, &text, &stored), ERROR_MORE_DATA);  // no room for the terminator

    // Three units with neither the end of the last string nor the end of the list. The query has
    // to add both zeros, which makes 5.
    const wchar_t rawList[] = {L'a', 0, L'b'};
    ASSERT_EQ(RegSetValueExW(m_key, L"RawList", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(rawList),
                             sizeof(rawList)),
              ERROR_SUCCESS);
    wchar_t list[10];
    ULONG chars = 10;
    EXPECT_EQ(m_key.QueryMultiStringValue(L"RawList", list, &chars), ERROR_SUCCESS);
    EXPECT_EQ(chars, 5u);
    // Built with an explicit count, since a comparison that stops at the first zero would see only
    // "a".
    EXPECT_EQ(std::wstring(list, chars), std::wstring(L"a\0b\0\0", 5));
}

TEST_F(CRegKeyTest, NumbersBinaryAndListsRoundTrip)
{
    ASSERT_EQ(m_key.SetDWORDValue(L"Dword", 0xfedcba98), ERROR_SUCCESS);
    ASSERT_EQ(m_key.SetQWORDValue(L"Qword", 0x0123456789abcdefULL), ERROR_SUCCESS);
    const BYTE bytes[] = {0, 1, 2, 0xff};
    ASSERT_EQ(m_key.SetBinaryValue(L"Binary", bytes, sizeof(bytes)), ERROR_SUCCESS);
    // The count expected below is 7: "one" and its zero make 4, the second string and its zero 2,
    // and the closing zero 1.
    ASSERT_EQ(m_key.SetMultiStringValue(L"List", L"one\0二\0\0"), ERROR_SUCCESS);
    // With the zero that the compiler adds, this literal is two zeros, which is also what the
    // query must return for a list without strings.
    ASSERT_EQ(m_key.SetMultiStringValue(L"EmptyList", L"\0"), ERROR_SUCCESS);

    DWORD dw = 0;
    EXPECT_EQ(m_key.QueryDWORDValue(L"Dword", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 0xfedcba98u);
    ULONGLONG qw = 0;
    EXPECT_EQ(m_key.QueryQWORDValue(L"Qword", qw), ERROR_SUCCESS);
    EXPECT_EQ(qw, 0x0123456789abcdefULL);
    // Eight stored bytes do not fit a DWORD. Only failure is required here, while the opposite
    // mismatch on the next line must give one exact code.
    EXPECT_NE(m_key.QueryDWORDValue(L"Qword", dw), ERROR_SUCCESS);
    EXPECT_EQ(m_key.QueryQWORDValue(L"Dword", qw), ERROR_INVALID_DATA);

    BYTE read[8] = {};
    ULONG size = sizeof(read);
    EXPECT_EQ(m_key.QueryBinaryValue(L"Binary", read, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), size), std::string("\0\1\2\xff", 4));
    // The successful read lowered size to 4, so the full capacity has to be set again.
    size = sizeof(read);
    EXPECT_EQ(m_key.QueryBinaryValue(L"Dword", read, &size), ERROR_INVALID_DATA);

    wchar_t list[20];
    ULONG chars = 20;
    EXPECT_EQ(m_key.QueryMultiStringValue(L"List", list, &chars), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(list, chars), std::wstring(L"one\0二\0\0", 7));
    chars = 20;
    EXPECT_EQ(m_key.QueryMultiStringValue(L"EmptyList", list, &chars), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(list, chars), std::wstring(L"\0\0", 2));

    EXPECT_EQ(m_key.DeleteValue(L"Dword"), ERROR_SUCCESS);
    EXPECT_EQ(m_key.QueryDWORDValue(L"Dword", dw), ERROR_FILE_NOT_FOUND);
}

TEST_F(CRegKeyTest, KeysCreateOpenEnumerateAndDelete)
{
    CRegKey child;
    DWORD disposition = 0;
    // Creates the missing levels "a" and "b" on the way to "c". The same call repeated below must
    // find the key and report it as opened.
    ASSERT_EQ(child.Create(m_key, L"a\\b\\c", nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                           &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(child.SetStringValue(L"v", L"x"), ERROR_SUCCESS);
    ASSERT_EQ(child.Create(m_key, L"a\\b\\c", nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                           &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    // A failed open keeps the key that was open.
    HKEY before = child;
    EXPECT_EQ(child.Open(m_key, L"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(static_cast<HKEY>(child), before);

    CRegKey second;
    ASSERT_EQ(second.Create(m_key, L"z"), ERROR_SUCCESS);
    std::vector<CString> names;
    // Only direct children are listed, so "b" and "c" do not appear. length is both capacity and
    // result and is therefore reset on each pass; the first failing index ends the loop.
    for (DWORD i = 0;; ++i) {
        wchar_t name[64];
        DWORD length = 64;
        if (m_key.EnumKey(i, name, &length) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<CString>{L"a", L"z"}));

    // In the registry API an empty subkey name means the key itself, so accepting it would wipe
    // everything below m_key.
    EXPECT_EQ(m_key.RecurseDeleteKey(L""), ERROR_INVALID_PARAMETER);  // never the key's own contents
    EXPECT_EQ(m_key.RecurseDeleteKey(nullptr), ERROR_INVALID_PARAMETER);
    // child still has a\b\c open at this point, and the deletion is expected to succeed all the
    // same.
    EXPECT_EQ(m_key.RecurseDeleteKey(L"a"), ERROR_SUCCESS);
    CRegKey gone;
    EXPECT_EQ(gone.Open(m_key, L"a"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone.Open(m_key, L"z"), ERROR_SUCCESS);
}

TEST_F(CRegKeyTest, OwnsItsHandle)
{
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, m_path), ERROR_SUCCESS);
    CRegKey moved(std::move(key));
    EXPECT_EQ(static_cast<HKEY>(key), nullptr);
    ASSERT_NE(static_cast<HKEY>(moved), nullptr);

    // Detach hands the raw handle over without closing it. Closing the emptied object is then a
    // successful no-op, and attached becomes the single owner that closes the handle at the end of
    // the test.
    HKEY raw = moved.Detach();
    EXPECT_EQ(moved.m_hKey, nullptr);
    EXPECT_EQ(moved.Close(), ERROR_SUCCESS);
    CRegKey attached;
    attached.Attach(raw);
    EXPECT_EQ(attached.SetDWORDValue(L"x", 1), ERROR_SUCCESS);
}

}  // namespace

// The account history in the registry ("HistoryBindPath", "RecycleHistory", "LoginType") against
// a HKEY_CURRENT_USER of the test's own, with real folders and files in a temp folder: the values
// before and after, and what happens on disk.
#include "enginesession.h"
#include "loglines.h"

#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

std::string U(const CString& text) { return logtest::Utf8(text); }
std::string U(const std::wstring& text) { return logtest::Utf8(text.c_str()); }

const wchar_t kHistory[] = L"HistoryBindPath";
const wchar_t kRecycle[] = L"RecycleHistory";
const wchar_t kLoginType[] = L"LoginType";

std::string Value(LPCWSTR szName) { return U(GetRegString(szName, L"<missing>", FALSE)); }
void Put(LPCWSTR szName, const std::wstring& value) { ASSERT_EQ(S_OK, SetRegString(szName, value.c_str())); }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolder(const std::wstring& path) { CreateDirectoryW(path.c_str(), nullptr); }

void MakeFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

// A folder binding as the engine leaves it: the folder with its ".velta" holding a database.
std::wstring MakeBoundFolder(const TempFolder& temp, const std::wstring& name)
{
    MakeFolder(temp / name);
    MakeFolder(temp / (name + L"\\.velta"));
    MakeFile(temp / (name + L"\\.velta\\state.db"));
    MakeFile(temp / (name + L"\\report.docx"));
    return temp / name;
}

class AccountHistoryTest : public ::testing::Test {
protected:
    std::vector<std::string> Lines() { return LogLines(m_log, 0, TraceLines::DropAll); }

    UserKeyOverride m_userKey;
    TempFolder m_temp;
    logtest::CapturedLog m_log;
    CZornahelper m_gateway;  // no engine: these operations work on the registry and the disk only
};

TEST_F(AccountHistoryTest, RemovingAnAccountRecyclesItsEngineFolderAndRemembersTheRecord)
{
    std::wstring a = MakeBoundFolder(m_temp, L"A");
    std::wstring doc = MakeBoundFolder(m_temp, L"Doc");
    std::wstring image = m_temp / L"B.vdi";
    MakeFile(image);
    Put(kHistory, L"u1|" + a + L"|f**u2|" + image + L"|v*u9|two*u1|" + doc + L"|f");
    Put(kRecycle, L"u0|D:\\Old|f*u1|D:\\Older|f");

    EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u1", FALSE));

    // The other account stays; the malformed record, the empty one and u1's second record go.
    EXPECT_EQ(U(L"u2|" + image + L"|v"), Value(kHistory));
    EXPECT_EQ(U(L"u0|D:\\Old|f*u1|" + a + L"|f"), Value(kRecycle));
    // Only the engine's folder of the removed binding goes; the user's files stay.
    EXPECT_FALSE(Exists(a + L"\\.velta"));
    EXPECT_TRUE(Exists(a + L"\\report.docx"));
    EXPECT_TRUE(Exists(doc + L"\\.velta\\state.db"));
    EXPECT_TRUE(Exists(image));
    EXPECT_EQ(std::vector<std::string>({
                  U(L"I historyBindPath = u1|" + a + L"|f**u2|" + image + L"|v*u9|two*u1|" + doc + L"|f "),
                  "E *ASSERT*: 0",
                  U(L"I new historyBindPath = u2|" + image + L"|v "),
              }),
              Lines());
}

TEST_F(AccountHistoryTest, AnUnknownIdChangesNothing)
{
    std::wstring a = MakeBoundFolder(m_temp, L"A");
    const std::wstring history = L"u1|" + a + L"|f";
    const std::vector<std::wstring> unknown = {L"U1", L"u2", L""};
    for (const std::wstring& id : unknown) {
        SCOPED_TRACE(U(id));
        Put(kHistory, history);
        EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(id.c_str(), TRUE));
        EXPECT_EQ(U(history), Value(kHistory));
        EXPECT_EQ("<missing>", Value(kRecycle));
        EXPECT_TRUE(Exists(a + L"\\.velta\\state.db"));
    }
    // A record without a kind is no record to remove either.
    Put(kHistory, L"u1|" + a + L"|");
    EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", FALSE));
    EXPECT_EQ(U(L"u1|" + a + L"|"), Value(kHistory));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80004005: hr"));
}

TEST_F(AccountHistoryTest, RemovingWithTheLocalDataDeletesTheFolderOrTheImage)
{
    std::wstring a = MakeBoundFolder(m_temp, L"A");
    std::wstring image = m_temp / L"disk{u2}.vdi";
    MakeFile(image);
    Put(kHistory, L"u1|" + a + L"\\|f*u2|" + image + L"|v");

    EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u1", TRUE));
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(image));
    EXPECT_EQ(U(L"u2|" + image + L"|v"), Value(kHistory));

    EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u2", TRUE));
    EXPECT_FALSE(Exists(image));
    EXPECT_EQ("", Value(kHistory));
    // Removed with their data: nothing to remember.
    EXPECT_EQ("<missing>", Value(kRecycle));
}

// What the gateway asked to remove, instead of removing it: the cases below would, without their
// checks, hand the shell paths that reach far outside the binding (under Wine a recursive delete
// of "C:" does not stop at the current folder), so the test never lets a request through.
std::vector<std::string> g_removals;
HRESULT RecordRecycle(LPCWSTR szPath)
{
    g_removals.push_back("recycle " + U(std::wstring(szPath)));
    return S_OK;
}
HRESULT RecordDelete(LPCWSTR szPath)
{
    g_removals.push_back("delete " + U(std::wstring(szPath)));
    return S_OK;
}

// A stored path is outside input. "C:\" without its backslash is "C:", the current folder of C:;
// a relative, a non-canonical or a wildcard path names something else than the binding. None of
// them may be moved or deleted.
TEST_F(AccountHistoryTest, StoredPathsThatAreNotAFolderOfTheirOwnAreNeverTouched)
{
    const FileRemoval recorder = {RecordRecycle, RecordDelete};
    m_gateway.SetFileRemoval(&recorder);
    struct Case {
        const wchar_t* path;
        const wchar_t* kind;
        BOOL bDelete;
    };
    const Case cases[] = {
        {L"C:\\", L"f", TRUE},
        {L"C:", L"f", TRUE},
        {L"C:", L"f", FALSE},
        {L"\\\\server\\share\\", L"f", TRUE},
        {L".", L"f", TRUE},
        {L".", L"f", FALSE},
        {L"Tessaly", L"f", TRUE},
        {L"disk{u1}.vdi", L"v", TRUE},
        {L"\\Tessaly", L"f", TRUE},
        {L"D:\\Tessaly\\..", L"f", TRUE},
        {L"D:\\Tessaly\\..", L"f", FALSE},
        {L"D:\\Tessaly\\.\\A", L"f", TRUE},
        {L"D:\\Tessaly?", L"f", TRUE},
        {L"D:\\Tessaly?", L"f", FALSE},
        {L"\\\\?\\D:\\Tessaly", L"f", TRUE},
        {L"D:\\.Tessaly\\disk{u1}.vdi\\..\\..\\Windows", L"v", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(std::wstring(c.path)) + " " + U(std::wstring(c.kind)) + (c.bDelete ? " delete" : " keep"));
        g_removals.clear();
        Put(kHistory, std::wstring(L"u1|") + c.path + L"|" + c.kind + L"*u2|D:\\B|f");
        EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", c.bDelete));
        EXPECT_EQ("u2|D:\\B|f", Value(kHistory));
        EXPECT_EQ(std::vector<std::string>(), g_removals);
    }
    // An image path that names a folder is not deleted as a file.
    g_removals.clear();
    Put(kHistory, L"u1|" + m_temp.Path() + L"|v");
    EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", TRUE));
    EXPECT_EQ(std::vector<std::string>(), g_removals);

    // What is asked for proper paths: a drive root bound as a whole keeps its backslash, so that
    // its own ".velta" is meant; a folder loses its trailing backslash.
    const struct {
        const wchar_t* path;
        const wchar_t* kind;
        BOOL bDelete;
        const char* removal;
    } proper[] = {
        {L"E:\\", L"f", FALSE, "recycle E:\\.velta"},
        {L"D:\\Tessaly\\", L"f", FALSE, "recycle D:\\Tessaly\\.velta"},
        {L"D:\\Tessaly\\", L"f", TRUE, "recycle D:\\Tessaly"},
        {L"\\\\server\\share\\Tessaly", L"f", TRUE, "recycle \\\\server\\share\\Tessaly"},
        {L"D:\\.Tessaly\\disk{u1}.vdi", L"v", TRUE, "delete D:\\.Tessaly\\disk{u1}.vdi"},
    };
    for (const auto& c : proper) {
        SCOPED_TRACE(c.removal);
        g_removals.clear();
        Put(kHistory, std::wstring(L"u1|") + c.path + L"|" + c.kind);
        EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u1", c.bDelete));
        EXPECT_EQ(std::vector<std::string>({c.removal}), g_removals);
    }
}

TEST_F(AccountHistoryTest, RecycledRecordReplacesTheUsersRecordsOrIsAppended)
{
    struct Case {
        const wchar_t* before;
        const char* after;
    };
    const Case cases[] = {
        {L"", "u1|A|f"},
        {L"u0|a|f*u1|b|f*x|y", "u0|a|f*u1|A|f"},
        {L"u0|a|f**U1|b|f", "u0|a|f*U1|b|f*u1|A|f"},
        {L"u1|b|f*u2|c|v*u1|d|f", "u1|A|f*u2|c|v*u1|A|f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(std::wstring(c.before)));
        Put(kRecycle, c.before);
        EXPECT_EQ(S_OK, m_gateway._AddRecycleUser(L"u1", L"u1|A|f"));
        EXPECT_EQ(c.after, Value(kRecycle));
    }
    EXPECT_EQ(std::vector<std::string>({"E *ASSERT*: 0"}), Lines());
}

TEST_F(AccountHistoryTest, OldUserIdRecordsAreDroppedOrMovedToTheNewId)
{
    auto prepare = [] {
        Put(kLoginType, L"u1|qq|1*u2|mail|2");
        Put(kRecycle, L"U1|D:\\a|f*u2|D:\\b|f");
        Put(kHistory, L"u1|D:\\c|f*u3|D:\\d|v");
    };
    prepare();
    EXPECT_EQ(S_OK, m_gateway.DelOldUIDInfo(L"u1"));
    EXPECT_EQ("u2|mail|2", Value(kLoginType));
    EXPECT_EQ("u2|D:\\b|f", Value(kRecycle));
    EXPECT_EQ("u3|D:\\d|v", Value(kHistory));

    prepare();
    EXPECT_EQ(S_OK, m_gateway.ChangeOldUidInfoToNew(L"u1", L"w1"));
    EXPECT_EQ("u2|mail|2*w1|qq|1|", Value(kLoginType));
    EXPECT_EQ("w1|D:\\a|f*u2|D:\\b|f", Value(kRecycle));
    EXPECT_EQ("w1|D:\\c|f*u3|D:\\d|v", Value(kHistory));
}

// The disk list's entries: a folder only when the engine knows its account, a virtual disk with
// the id of its image name; paths with doubled backslashes; appended to what the list holds.
TEST(AccountHistoryEngineTest, HistoryBindInfosForTheDiskList)
{
    UserKeyOverride userKey;
    EngineSession session(R"({"account": {"userName": "demo@example.com", "userId": "10001",
                                          "bindPath": "C:\\Tessaly", "loggedIn": true}})");
    ASSERT_EQ(S_OK, session.Bind());
    Put(kHistory, L"10001|C:\\Tessaly|f*10002|D:\\Other|f*10003|D:\\.Tessaly\\disk{ab12}.vdi|V*x|y*"
                  L"10004|c:\\tessaly|f|extra");
    std::vector<CBindInfo> infos(1);
    EXPECT_EQ(S_OK, session.Gateway().GetHistoryBindInfos(infos));
    std::vector<std::string> rows;
    for (const CBindInfo& info : infos)
        rows.push_back(U(info.strUserName) + "," + U(info.strType) + "," + U(info.strUserId) + "," + U(info.strPath));
    EXPECT_EQ(std::vector<std::string>({
                  ",,,",
                  "demo@example.com,f,10001,C:\\\\Tessaly",
                  "ab12,V,10003,D:\\\\.Tessaly\\\\disk{ab12}.vdi",
                  "demo@example.com,f,10004,c:\\\\tessaly",
              }),
              rows);
}

}  // namespace

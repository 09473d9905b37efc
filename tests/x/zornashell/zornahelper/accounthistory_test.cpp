// The account history in the registry ("HistoryBindPath", "RecycleHistory", "LoginType") against
// a HKEY_CURRENT_USER of the test's own, with real folders and files in a temp folder: the values
// before and after, and what happens on disk.
#include "enginesession.h"
#include "loglines.h"

#include "common/filehlper.h"
#include "support/testsupport.h"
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

// Stands between the gateway and the disk in every test here. It records each request as
// "attributes <path>", "recycle <path>" or "delete <path>". A request for a path inside the test's
// own temp folder goes on to the program's own functions; any other is only recorded, and unless
// the test asked for recording only, it fails the test. Without it a wrong path in a stored record
// reaches the real recycle bin: under Wine "C:" or "." can name the folder the tests run from, and
// Z: is the machine's whole file system.
class GuardedRemover : public IFileRemover {
public:
    explicit GuardedRemover(const std::wstring& root) : m_root(root) {}

    // Outside paths are what the test is about: record them without failing.
    void RecordOnly() { m_bRecordOnly = true; }
    std::vector<std::string> Take()
    {
        std::vector<std::string> requests;
        requests.swap(m_requests);
        return requests;
    }

    void SetNormalAttributes(LPCWSTR szPath) override
    {
        Handle("attributes", szPath, [szPath] {
            SetFileAttributesW(szPath, FILE_ATTRIBUTE_NORMAL);
            return S_OK;
        });
    }
    HRESULT ToRecycleBin(LPCWSTR szPath) override
    {
        return Handle("recycle", szPath, [szPath] { return DeleteFileToRecycleBin(szPath); });
    }
    HRESULT Delete(LPCWSTR szPath) override
    {
        return Handle("delete", szPath, [szPath] { return ForceDeleteFile(szPath); });
    }

private:
    template <typename Real>
    HRESULT Handle(const char* szWhat, LPCWSTR szPath, Real real)
    {
        const std::wstring path(szPath ? szPath : L"");
        m_requests.push_back(std::string(szWhat) + " " + U(path));
        if (IsInsideRoot(path))
            return real();
        if (!m_bRecordOnly)
            ADD_FAILURE() << "the gateway asked to touch " << U(path) << ", outside the test's folder";
        return S_OK;
    }

    // Below the root by plain names only: nothing that the file functions would read as another
    // folder ("..", ".", trailing dots or blanks, '/', wildcards, streams).
    bool IsInsideRoot(const std::wstring& path) const
    {
        if (path.size() <= m_root.size() || _wcsnicmp(path.c_str(), m_root.c_str(), m_root.size()) != 0)
            return false;
        const std::wstring rest = path.substr(m_root.size()) + L"\\";
        size_t start = 0;
        for (size_t end = rest.find(L'\\'); end != std::wstring::npos; end = rest.find(L'\\', start)) {
            const std::wstring name = rest.substr(start, end - start);
            if (name.empty() || name.back() == L'.' || name.back() == L' '
                || name.find_first_of(L"/:*?<>|\"") != std::wstring::npos)
                return false;
            start = end + 1;
        }
        return true;
    }

    const std::wstring m_root;  // with its trailing backslash
    bool m_bRecordOnly = false;
    std::vector<std::string> m_requests;
};

class AccountHistoryTest : public ::testing::Test {
protected:
    AccountHistoryTest() { m_gateway.SetFileRemover(&m_remover); }

    std::vector<std::string> Lines() { return LogLines(m_log, 0, TraceLines::DropAll); }

    UserKeyOverride m_userKey;
    TempFolder m_temp;
    logtest::CapturedLog m_log;
    GuardedRemover m_remover{m_temp.Path()};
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
    EXPECT_EQ(std::vector<std::string>({"attributes " + U(a), "recycle " + U(a + L"\\.velta")}), m_remover.Take());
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
    EXPECT_EQ(std::vector<std::string>(), m_remover.Take());
    // A record without a kind is no record to remove either.
    Put(kHistory, L"u1|" + a + L"|");
    EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", FALSE));
    EXPECT_EQ(U(L"u1|" + a + L"|"), Value(kHistory));
    EXPECT_EQ(std::vector<std::string>(), m_remover.Take());
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80004005: hr"));
}

TEST_F(AccountHistoryTest, RemovingWithTheLocalDataDeletesTheFolderOrTheImage)
{
    std::wstring a = MakeBoundFolder(m_temp, L"A");
    std::wstring image = m_temp / L"disk{u2}.vdi";
    MakeFile(image);
    Put(kHistory, L"u1|" + a + L"\\|f*u2|" + image + L"|v");

    EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u1", TRUE));
    EXPECT_EQ(std::vector<std::string>({"recycle " + U(a)}), m_remover.Take());
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(image));
    EXPECT_EQ(U(L"u2|" + image + L"|v"), Value(kHistory));

    EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u2", TRUE));
    EXPECT_EQ(std::vector<std::string>({"delete " + U(image)}), m_remover.Take());
    EXPECT_FALSE(Exists(image));
    EXPECT_EQ("", Value(kHistory));
    // Removed with their data: nothing to remember.
    EXPECT_EQ("<missing>", Value(kRecycle));
}

// A stored path is outside input. "C:\" without its backslash is "C:", the current folder of C:;
// a relative, a non-canonical or a wildcard path names something else than the binding. None of
// them may be moved or deleted.
TEST_F(AccountHistoryTest, StoredPathsThatAreNotAFolderOfTheirOwnAreNeverTouched)
{
    m_remover.RecordOnly();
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
        // What the file functions shorten to the drive root or its parent folder.
        {L"D:\\...", L"f", TRUE},
        {L"D:\\Tessaly\\. ", L"f", TRUE},
        {L"D:\\Tessaly/..", L"f", TRUE},
        {L"D:\\Tessaly/../..", L"f", FALSE},
        {L"D:\\\\Tessaly", L"f", TRUE},
        {L"D:\\Tessaly:stream", L"f", TRUE},
        {L"1:\\Tessaly", L"f", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(std::wstring(c.path)) + " " + U(std::wstring(c.kind)) + (c.bDelete ? " delete" : " keep"));
        Put(kHistory, std::wstring(L"u1|") + c.path + L"|" + c.kind + L"*u2|D:\\B|f");
        EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", c.bDelete));
        EXPECT_EQ("u2|D:\\B|f", Value(kHistory));
        EXPECT_EQ(std::vector<std::string>(), m_remover.Take());
    }
    // An image path that names a folder is not deleted as a file.
    Put(kHistory, L"u1|" + m_temp.Path() + L"|v");
    EXPECT_EQ(E_FAIL, m_gateway.RemoveUserRegInfo(L"u1", TRUE));
    EXPECT_EQ(std::vector<std::string>(), m_remover.Take());

    // What is asked for proper paths: a drive root bound as a whole keeps its backslash, so that
    // its own ".velta" is meant; a folder loses its trailing backslash.
    const struct {
        const wchar_t* path;
        const wchar_t* kind;
        BOOL bDelete;
        std::vector<std::string> requests;
    } proper[] = {
        {L"E:\\", L"f", FALSE, {"attributes E:\\", "recycle E:\\.velta"}},
        {L"D:\\Tessaly\\", L"f", FALSE, {"attributes D:\\Tessaly", "recycle D:\\Tessaly\\.velta"}},
        {L"D:\\Tessaly\\", L"f", TRUE, {"recycle D:\\Tessaly"}},
        {L"\\\\server\\share\\Tessaly", L"f", TRUE, {"recycle \\\\server\\share\\Tessaly"}},
        {L"D:\\.Tessaly\\disk{u1}.vdi", L"v", TRUE, {"delete D:\\.Tessaly\\disk{u1}.vdi"}},
        {L"D:\\.Tessaly\\disk{u1}.vdi", L"v", FALSE, {}},
    };
    for (const auto& c : proper) {
        SCOPED_TRACE(U(std::wstring(c.path)) + (c.bDelete ? " delete" : " keep"));
        Put(kHistory, std::wstring(L"u1|") + c.path + L"|" + c.kind);
        EXPECT_EQ(S_OK, m_gateway.RemoveUserRegInfo(L"u1", c.bDelete));
        EXPECT_EQ(c.requests, m_remover.Take());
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
    TempFolder temp;
    GuardedRemover remover(temp.Path());  // listing removes nothing
    session.Gateway().SetFileRemover(&remover);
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
    EXPECT_EQ(std::vector<std::string>(), remover.Take());
}

}  // namespace

// The main window's helpers that need no window: signed links, encodings, path tests, the client
// version, the usage line, the syncing tooltip and the restart's command line.
#include "appcoretest.h"

#include "dlg/maindlg.h"
#include "dlg/ssourl.h"
#include "mainwndhlp.h"
#include "recordtree/recordtree.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using appcoretest::Utf8;

namespace {

// Non-ASCII text is encoded byte by byte as UTF-8 with upper-case hex, so U+00E9 becomes %C3%A9. A
// space becomes %20, not a plus sign, and a literal plus is itself escaped.
TEST(SsoEncodingTest, UrlEncodeKeepsOnlyTheUnreservedCharacters)
{
    struct Row {
        const wchar_t* text;
        const char* encoded;
    };
    const Row rows[] = {
        {L"a b/c", "a%20b%2Fc"},
        {L"Az09-._~", "Az09-._~"},
        {L"?&=+#!*'()", "%3F%26%3D%2B%23%21%2A%27%28%29"},
        {L"\u00e9", "%C3%A9"},
        {L"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.encoded, std::string(UrlEncode(row.text).GetString())) << Utf8(row.text);
}

// One leftover byte gives two padding signs, two give one, and a multiple of three gives none. The
// two longer rows also reach "+" and "/", the characters that UrlEncode must escape when the
// result goes into a link.
TEST(SsoEncodingTest, Base64OfEveryTailLength)
{
    struct Row {
        const char* bytes;
        const char* encoded;
    };
    // The backslash in "?\?>" keeps the compiler from reading a trigraph; the string still holds
    // two question marks.
    const Row rows[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"demo>>?~", "ZGVtbz4+P34="},
                        {"tok~~?\?>", "dG9rfn4/Pz4="}};
    for (const Row& row : rows)
        EXPECT_EQ(row.encoded, std::string(Base64Encode(reinterpret_cast<const BYTE*>(row.bytes), strlen(row.bytes))));
}

TEST(MainWndHelperTest, PathsUnderTheSyncFolder)
{
    struct Row {
        const wchar_t* path;
        const wchar_t* folder;
        BOOL trailing;
        BOOL under;
    };
    // Letter case is ignored, but a match must end at a path separator, so D:\Sync2\a is not under
    // D:\Sync although the text begins the same.
    const Row rows[] = {{L"D:\\Sync", L"d:\\sync\\", TRUE, TRUE},   {L"D:\\Sync", L"d:\\sync\\", FALSE, FALSE},
                        {L"D:\\Sync2\\a", L"D:\\Sync", TRUE, FALSE}, {L"D:\\SYNC\\a\\b", L"d:\\sync", FALSE, TRUE},
                        {L"D:\\Syn", L"D:\\Sync", TRUE, FALSE}};
    for (const Row& row : rows)
        EXPECT_EQ(row.under, IsPathUnder(row.path, row.folder, row.trailing)) << Utf8(row.path) << " " << Utf8(row.folder);
}

class MainWndSettingsTest : public appcoretest::AppCoreTest {
protected:
    // The root path is set on the shared CConfig instance, not on the fixture, so the destructor
    // has to reset it or later tests would keep pointing at this test's temporary folder.
    MainWndSettingsTest() { CConfig::Instance().SetRootPath(m_temp.Path().c_str()); }
    ~MainWndSettingsTest() override { CConfig::Instance().SetRootPath(L""); }
};

// The root itself gives a single backslash, and a path below it keeps its own letter case after
// the root is cut off. A path outside comes back whole, including the sibling D:\Tessaly2.
TEST_F(MainWndSettingsTest, SyncRelativePaths)
{
    SetRegString(L"SyncRoot", L"D:\\Tessaly");
    EXPECT_EQ("\\", Utf8(GetSyncRelativePath(L"D:\\Tessaly").GetString()));
    EXPECT_EQ("\\docs\\a.txt", Utf8(GetSyncRelativePath(L"d:\\tessaly\\docs\\a.txt").GetString()));
    EXPECT_EQ("E:\\x", Utf8(GetSyncRelativePath(L"E:\\x").GetString()));
    EXPECT_EQ("D:\\Tessaly2\\a", Utf8(GetSyncRelativePath(L"D:\\Tessaly2\\a").GetString()));
}

// The assertions of the helpers, in the words support searches the log for.
TEST_F(MainWndSettingsTest, AssertionTexts)
{
    // The second row depends on SyncRoot not being set in this test. Each helper has to return
    // after logging its assertion, or the rows after it would not run.
    const struct {
        const char* text;
        std::function<void()> action;
    } rows[] = {
        {"*ASSERT*: !IsStrEmpty(szKey)", [] { GetHklmString(L"", L"default", FALSE); }},
        {"*ASSERT*: !IsStrEmpty((LPCWSTR)pathSyncRoot)", [] { GetSyncRelativePath(L"D:\\a.txt"); }},
        {"*ASSERT*: !RecordTree.IsEmpty()", [] { RecordTreeToKV(CRecordTree(L"r"), L'&', L'='); }},
        {"*ASSERT*: !IsStrEmpty(RecordTree[i].Key)",
         [] {
             CRecordTree tree(L"");
             tree.AddItem(L"", L"v");
             RecordTreeToKV(tree, L'&', L'=');
         }},
    };
    for (const auto& row : rows) {
        // The log accumulates over the rows, so the text must be absent before the action for its
        // presence afterwards to prove anything.
        EXPECT_FALSE(m_log.Contains(row.text)) << row.text;
        row.action();
        EXPECT_TRUE(m_log.Contains(row.text)) << row.text;
    }
}

TEST_F(MainWndSettingsTest, IsentParameterAndUsageLine)
{
    // The link is changed in place. One that already has a query gets "&isent=1"; one without gets
    // "/?isent=1".
    CString strLink = L"https://x.example/services/?type=msg";
    AppendIsentParam(strLink);
    EXPECT_EQ("https://x.example/services/?type=msg", Utf8(strLink.GetString()));  // the flag is off
    SetRegDword(L"isent", 1);
    AppendIsentParam(strLink);
    EXPECT_EQ("https://x.example/services/?type=msg&isent=1", Utf8(strLink.GetString()));
    strLink = L"https://x.example/home";
    AppendIsentParam(strLink);
    EXPECT_EQ("https://x.example/home/?isent=1", Utf8(strLink.GetString()));

    // The arguments are used bytes, then total bytes. Two zeros mean the figures are not there
    // yet; a zero total with some usage must show 0.0% without dividing by it. In the last row
    // 1288490189 / 1073741824 is 1.20 and 1.20 of 5.00 is 24.0%.
    EXPECT_EQ("空き領域を計算しています...", Utf8(FormatSpaceText(0, 0).GetString()));
    EXPECT_EQ("1.00GB/0.00GB 使用領域0.0%", Utf8(FormatSpaceText(1073741824.0, 0).GetString()));
    EXPECT_EQ("1.20GB/5.00GB 使用領域24.0%", Utf8(FormatSpaceText(1288490189.0, 5368709120.0).GetString()));
}

TEST_F(MainWndSettingsTest, ClientVersionComparesTheNumbers)
{
    // No engine library is loaded here: the library's version is the default 1.0.0.0.
    struct Row {
        const wchar_t* configured;
        const char* result;
    };
    const Row rows[] = {{L"", "1.0.0.0"}, {L"10.0.0.0", "10.0.0.0"}, {L"0.9.9.9", "1.0.0.0"},
                        {L"1.0.0.10", "1.0.0.10"}, {L"not a version", "1.0.0.0"}};
    for (const Row& row : rows) {
        // Each row overwrites the same ini key, so GetClientVersion has to read it afresh on every
        // call.
        WritePrivateProfileStringW(L"Velta", L"ProgramVersion", row.configured, CConfig::Instance().GetIniPath());
        EXPECT_EQ(row.result, Utf8(GetClientVersion().GetString())) << Utf8(row.configured);
    }
}

// ---- The syncing tooltip ----

struct Transfer {
    double done;
    // In KB per second: two transfers of 512 add up to 1.00MB/S.
    double speed;
};

// Fills the transfer slots from index 0 without a bounds check, so a row may not list more
// transfers than Transfers has room for.
std::unique_ptr<ZornaState> SyncState(int nUp, int nDown, long long llRemain, int nExtra,
                                      std::initializer_list<Transfer> transfers)
{
    std::unique_ptr<ZornaState> pState(new ZornaState);
    pState->eType = ZNST_Sync;
    pState->Sync.nUploadCount = nUp;
    pState->Sync.nDownloadCount = nDown;
    pState->Sync.llRemainBytes = llRemain;
    pState->Sync.nExtraSeconds = nExtra;
    int i = 0;
    for (const Transfer& transfer : transfers) {
        pState->Sync.Transfers[i].bActive = 1;
        pState->Sync.Transfers[i].dDone = transfer.done;
        pState->Sync.Transfers[i].dSpeed = transfer.speed;
        ++i;
    }
    return pState;
}

// The time left is the remaining bytes divided by the summed speed: 10485760 bytes are 10240 KB,
// which at 1024 KB per second take 10 seconds.
TEST(SyncTooltipTest, CountTimeAndSpeed)
{
    struct Row {
        std::unique_ptr<ZornaState> state;
        const char* tip;
    };
    // The rows sit on the limits. Exactly 86400 seconds still reads as 24 hours, with the zero
    // minutes left out, while 90000 reads as a day or more. A speed of 5 shows as "< 5 KB/S", 1000
    // stays in KB and 1500 becomes 1.46MB/S. Extra seconds of -1 drop the time altogether.
    Row rows[] = {
        {SyncState(3, 2, 10485760, 0, {{0, 512}, {0, 512}}),
         "5個のファイルを同期しています(↑3 ↓2) 残り時間:10秒, スピード: 1.00MB/S"},
        {SyncState(0, 4, 1000, 0, {}), "4個のファイルをダウンロードしています 残り時間:4秒, スピード: < 5 KB/S"},
        {SyncState(1, 0, 90000LL * 1024 * 5, 0, {{0, 5}}),
         "1個のファイルをアップロードしています 残り時間:1日以上, スピード: < 5 KB/S"},
        {SyncState(1, 0, 86400LL * 1024 * 5, 0, {{0, 5}}),
         "1個のファイルをアップロードしています 残り時間:24時間0秒, スピード: < 5 KB/S"},
        {SyncState(1, 0, 3725LL * 1024 * 1000, 0, {{0, 1000}}),
         "1個のファイルをアップロードしています 残り時間:1時間2分5秒, スピード: 1000.0KB/S"},
        {SyncState(1, 0, 1024, -1, {{0, 1500}}), "1個のファイルをアップロードしています, スピード: 1.46MB/S"},
        {SyncState(0, 0, 0, 0, {}), "同期しています...\n詳細を表示"},
        // Figures the engine got wrong: no division by zero, no wrap-around, no negative time.
        {SyncState(1, 0, 0x7FFFFFFFFFFFFFFFLL, 0, {{0, 0.5}, {0, 0.6}}),
         "1個のファイルをアップロードしています 残り時間:1日以上, スピード: < 5 KB/S"},
        {SyncState(1, 0, 0, 0, {{1e12, 100}}), "1個のファイルをアップロードしています, スピード: 100.0KB/S"},
    };
    for (Row& row : rows)
        EXPECT_EQ(row.tip, Utf8(CMainDlg::MakeSyncTooltip(*row.state).GetString()));
}

// The arguments are split at spaces and quoted one by one, the leading space adds no empty
// argument, and the program path stays whole despite its own space.
TEST(RestartClientTest, EveryArgumentIsQuoted)
{
    struct Row {
        const wchar_t* args;
        const char* commandLine;
    };
    // In the last row the inner quote is escaped and the final backslash doubled; a single one
    // would escape the closing quote when Windows programs split the command line. The %2F passes
    // through undecoded.
    const Row rows[] = {
        {L" -CleanLast a%2F b Clear", "\"C:\\P F\\velta.exe\" \"-CleanLast\" \"a%2F\" \"b\" \"Clear\""},
        {L"", "\"C:\\P F\\velta.exe\""},
        {L"x\"y z\\", "\"C:\\P F\\velta.exe\" \"x\\\"y\" \"z\\\\\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.commandLine, Utf8(MakeRestartCommandLine(L"C:\\P F\\velta.exe", row.args).GetString()));
}

}  // namespace

// The file-filter dialog run modally against the engine stand-in: adding and removing extensions
// (the rules of the edit), what OK writes (folder entries unchanged, nothing when nothing changed
// or when the list could not be read).
#include "dlg/optiondlg/setfilterfiledlg.h"

#include "enginesession.h"
#include "modalrun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A JSON member without enclosing braces: Start places it between its own "{" and the "filters"
// member.
const char kAccount[] = R"("account": {"userName": "demo@example.com", "userId": "10001", "loggedIn": true})";

class SetFilterFileDlgTest : public ::testing::Test {
protected:
    // filters is a complete JSON array, while replies is only the inside of an object. Without
    // replies the scenario ends in "replies": {}. The return type is void because ASSERT_EQ needs
    // it.
    void Start(const std::string& filters, const std::string& replies = "")
    {
        m_session.reset(new EngineSession(std::string("{") + kAccount + R"(, "filters": )" + filters +
                                          R"(, "replies": {)" + replies + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    // Returns the dialog's modal result. wClose is the command that ends the dialog once script
    // has run.
    INT_PTR Run(std::function<void(HWND)> script, WORD wClose = CSetFilterFileDlg::kWrite)
    {
        CSetFilterFileDlg dlg(m_session->Gateway());
        dlg.SetMessageSink([this](LPCWSTR szText, int) { m_messages.push_back(szText); });
        // The closing command is posted, not sent, so it waits in the queue until the script has
        // returned and its checks on the open dialog are done.
        return modalrun::Run(dlg, [&dlg, script, wClose] {
            script(dlg);
            ::PostMessageW(dlg, WM_COMMAND, wClose, 0);
        });
    }
    // SendMessageW returns only after the command is handled, so a test can check the list, the
    // edit and the messages right away.
    static void Add(HWND hDlg, LPCWSTR szText)
    {
        ::SetDlgItemTextW(hDlg, CSetFilterFileDlg::kExtension, szText);
        ::SendMessageW(hDlg, WM_COMMAND, CSetFilterFileDlg::kAdd, 0);
    }
    static void Remove(HWND hDlg, int nIndex)
    {
        ::SendDlgItemMessageW(hDlg, CSetFilterFileDlg::kList, LB_SETCURSEL, nIndex, 0);
        ::SendMessageW(hDlg, WM_COMMAND, CSetFilterFileDlg::kRemove, 0);
    }
    static std::vector<std::wstring> Shown(HWND hDlg)
    {
        std::vector<std::wstring> items;
        const int nCount = static_cast<int>(::SendDlgItemMessageW(hDlg, CSetFilterFileDlg::kList, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i) {
            // LB_GETTEXT takes no buffer length, so patterns used here must fit in 63 characters
            // plus the terminator.
            wchar_t sz[64] = {};
            ::SendDlgItemMessageW(hDlg, CSetFilterFileDlg::kList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(sz));
            items.push_back(sz);
        }
        return items;
    }
    static int Selection(HWND hDlg)
    {
        // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
        return static_cast<int>(::SendDlgItemMessageW(hDlg, CSetFilterFileDlg::kList, LB_GETCURSEL, 0, 0));
    }
    static std::wstring EditText(HWND hDlg)
    {
        wchar_t sz[64] = {};
        ::GetDlgItemTextW(hDlg, CSetFilterFileDlg::kExtension, sz, 64);
        return sz;
    }
    // The first argument of each SetFilterList call, in call order; an empty result means that the
    // dialog wrote no list.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> lists;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == "SetFilterList")
                lists.push_back(call["args"][0].asString());
        return lists;
    }
    std::vector<std::string> Names() const { return m_session->Names("adapter"); }

    std::unique_ptr<EngineSession> m_session;
    std::vector<std::wstring> m_messages;
};

const wchar_t kDuplicate[] = L"同じファイル形式がすでに追加されています。";

TEST_F(SetFilterFileDlgTest, AddingExtensionsFollowsTheEditsRules)
{
    // The rows build on each other in one open dialog, so their order matters. "  TXT " is
    // trimmed, lower-cased and prefixed to "*.txt", then placed on top, not sorted in; the second
    // row is a duplicate only because of the first.
    struct Row {
        LPCWSTR szTyped;
        std::vector<std::wstring> shown;  // after the addition, top first
        bool bDuplicate;
        LPCWSTR szEditAfter;
    } rows[] = {
        {L"  TXT ", {L"*.txt", L"*.bak", L"*.TMP"}, false, L""},
        {L"TXT", {L"*.txt", L"*.bak", L"*.TMP"}, true, L"TXT"},   // already there
        {L"tmp", {L"*.txt", L"*.bak", L"*.TMP"}, true, L"tmp"},   // compared without case
        {L"*.log", {L"*.*.log", L"*.txt", L"*.bak", L"*.TMP"}, false, L""},  // the prefix is fixed
        {L"   ", {L"*.*.log", L"*.txt", L"*.bak", L"*.TMP"}, false, L""},     // nothing typed
    };
    // The raw string keeps the backslashes doubled for JSON, so the folder entry is read as
    // \Docs\A.
    Start(R"(["\\Docs\\A", "*.bak", "*.TMP"])");
    Run(
        [&](HWND hDlg) {
            // Only the patterns are shown, sorted as the list box sorts (without case).
            EXPECT_EQ(std::vector<std::wstring>({L"*.bak", L"*.TMP"}), Shown(hDlg));
            for (const Row& row : rows) {
                // Messages pile up over the whole run; clearing them lets each row see only its
                // own.
                m_messages.clear();
                Add(hDlg, row.szTyped);
                EXPECT_EQ(row.shown, Shown(hDlg)) << row.szTyped;
                EXPECT_EQ(row.bDuplicate ? std::vector<std::wstring>({kDuplicate}) : std::vector<std::wstring>(),
                          m_messages)
                    << row.szTyped;
                // An accepted or blank entry empties the edit, while a refused duplicate stays
                // there as typed.
                EXPECT_EQ(row.szEditAfter, EditText(hDlg)) << row.szTyped;
            }
        },
        IDCANCEL);
    EXPECT_TRUE(Written().empty()) << "cancel writes nothing";
}

TEST_F(SetFilterFileDlgTest, OkWritesTheFolderEntriesUnchangedBesideThePatterns)
{
    Start(R"(["\\Docs\\A", "\\共有されたファイル\\x", "*.bak"])");
    EXPECT_EQ(IDOK, Run([&](HWND hDlg) {
        Add(hDlg, L"psd");
        // "*.psd" went in at index 0 and pushed "*.bak" down to 1.
        Remove(hDlg, 1);  // *.bak
    }));
    // Patterns come first, then the folders in the order they were read, joined by "|".
    EXPECT_EQ(std::vector<std::string>({u8"*.psd|\\Docs\\A|\\共有されたファイル\\x"}), Written());
    const std::vector<std::string> names = Names();
    const std::vector<std::string> expectedTail = {"SetFilterList", "ApplyFilterList", "SetFilterSet", "ReportAction"};
    // Stepping back four from the end below needs at least four calls.
    ASSERT_GE(names.size(), expectedTail.size());
    EXPECT_EQ(expectedTail, std::vector<std::string>(names.end() - 4, names.end()));
    for (const Json::Value& call : m_session->Calls("adapter")) {
        if (call["name"] == "ReportAction")
            EXPECT_EQ("balloon", call["args"][0].asString());
    }
}

TEST_F(SetFilterFileDlgTest, AddingThenRemovingThePatternWritesNothing)
{
    Start(R"(["\\Docs\\A", "*.bak"])");
    EXPECT_EQ(IDOK, Run([&](HWND hDlg) {
        Add(hDlg, L"tmp");
        // The addition sits at index 0, so removing it leaves just "*.bak", the list as it was
        // read.
        Remove(hDlg, 0);
    }));
    EXPECT_TRUE(Written().empty());
    for (const std::string& name : Names())
        EXPECT_NE("ApplyFilterList", name);
}

TEST_F(SetFilterFileDlgTest, RemovingSelectsTheItemNowAtThatPlace)
{
    Start(R"(["*.a", "*.b", "*.c"])");
    Run(
        [&](HWND hDlg) {
            Remove(hDlg, 2);
            EXPECT_EQ(1, Selection(hDlg)) << "the last removed: the new last";
            // With "*.a" and "*.b" left, removing index 0 moves "*.b" up into the selected place.
            Remove(hDlg, 0);
            EXPECT_EQ(std::vector<std::wstring>({L"*.b"}), Shown(hDlg));
            EXPECT_EQ(0, Selection(hDlg));
            Remove(hDlg, 0);
            EXPECT_EQ(-1, Selection(hDlg)) << "the only one removed: no selection";
            ::SendMessageW(hDlg, WM_COMMAND, CSetFilterFileDlg::kRemove, 0);  // nothing selected: nothing
        },
        IDCANCEL);
}

TEST_F(SetFilterFileDlgTest, AFailedReadWritesNothingAndSaysSo)
{
    // The scenario does hold a pattern, so the empty list checked below comes from the failed
    // GetFilterList.
    Start(R"(["\\Docs\\A", "*.bak"])", R"("GetFilterList": {"hr": "E_FAIL"})");
    EXPECT_EQ(IDOK, Run([&](HWND hDlg) {
        EXPECT_TRUE(Shown(hDlg).empty());
        Add(hDlg, L"tmp");
    }));
    EXPECT_TRUE(Written().empty());
    // Exactly one message is expected: adding "tmp" raised none of its own, and the dialog still
    // ended with IDOK.
    EXPECT_EQ(std::vector<std::wstring>({L"同期の除外設定を読み込めなかったため、変更は保存されませんでした。"}), m_messages);
}

}  // namespace

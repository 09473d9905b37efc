// The previous-versions dialog against the engine stand-in: the rows in version order beside the
// local file, the buttons following a click on the list, a download under a new name through the
// save-dialog seam, and a restore that asks first, reports a failure and keeps the dialog open.
#include "dlg/historyversdlg.h"

#include "enginesession.h"
#include "loglines.h"
#include "platform/atltest.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "common/filehlper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// UTF-8 lets the results be compared with the u8 literals below and read in a failure message.
std::string U(const CString& text) { return logtest::Utf8(text); }

// The user's answers, and what was asked.
class CScriptedPrompts : public IHistoryVersPrompts {
public:
    // An empty m_strSavePath plays a cancelled save dialog. The suggestion is recorded first, so
    // cancelled calls count in m_vecSuggested too.
    BOOL ChooseSavePath(HWND, LPCWSTR szSuggested, CString& strPath) override
    {
        m_vecSuggested.push_back(szSuggested);
        strPath = m_strSavePath;
        return !m_strSavePath.IsEmpty();
    }
    BOOL ConfirmRestore(HWND, LPCWSTR szText) override
    {
        m_vecQuestions.push_back(szText);
        return m_bAgree;
    }
    void ShowMessage(HWND, LPCWSTR szText) override { m_vecMessages.push_back(szText); }

    CString m_strSavePath;
    // The default answer is No, so a test that expects a restore has to set this to TRUE first.
    BOOL m_bAgree = FALSE;
    std::vector<CString> m_vecSuggested;
    std::vector<CString> m_vecQuestions;
    std::vector<CString> m_vecMessages;
};

class HistoryVersDlgTest : public ::testing::Test {
protected:
    // versions: the engine's records; saveHr: the answer of SaveHistoryVersion.
    void Open(const std::vector<std::string>& versions, const char* szSaveHr = "S_OK")
    {
        // The local file holds the five bytes "local", which lets a test prove that a refused
        // restore left it untouched.
        m_strFile = (m_folder.Path() + L"report.docx").c_str();
        HANDLE hFile = CreateFileW(m_strFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        DWORD dw = 0;
        WriteFile(hFile, "local", 5, &dw, nullptr);
        CloseHandle(hFile);
        Json::Value scenario;
        // Each record is name|time|number. With no versions the loop adds nothing, so the scenario
        // has no reply for GetHistoryVersions at all.
        for (const std::string& version : versions)
            scenario["replies"]["GetHistoryVersions"]["list"].append(version);
        scenario["replies"]["SaveHistoryVersion"]["hr"] = szSaveHr;
        m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
        ASSERT_EQ(S_OK, m_session->Bind());
        m_dlg.reset(new CHistoryVersDlg(m_session->Gateway(), &m_prompts));
        // The dialog takes one string, an id and the full path of the local file with a star
        // between them.
        ASSERT_TRUE(m_dlg->Create(m_owner, CString(L"fid-7*") + m_strFile) != NULL);
        // The loader's result arrives as a posted message.
        for (int i = 0; i < 2000 && m_dlg->m_list.GetItemCount() == 0; ++i) {
            // The posted result is handled only while messages are pumped. The wait ends with the
            // first row, or after 2000 rounds of at least 5 ms, about 10 s.
            uitest::PumpMessages();
            Sleep(5);
        }
        // The local file has a row even when there are no versions, so an empty list here means
        // that the load never finished.
        ASSERT_GT(m_dlg->m_list.GetItemCount(), 0);
    }
    void TearDown() override
    {
        // The window goes before its object, and both go before the session and the prompts that
        // the dialog was given.
        if (m_dlg && m_dlg->IsWindow())
            m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    // A click on a row (-1: on no row).
    void Click(int nRow)
    {
        // Index -1 applies the change to every row, so this clears the old selection and leaves
        // none when nRow is -1. The NM_CLICK sent afterwards tells the dialog, as a mouse click
        // would.
        m_dlg->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        if (nRow >= 0)
            m_dlg->m_list.SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED);
        NMHDR nmh = {m_dlg->m_list, CHistoryVersDlg::IDC_VERSIONS, static_cast<UINT>(NM_CLICK)};
        m_dlg->SendMessage(WM_NOTIFY, CHistoryVersDlg::IDC_VERSIONS, reinterpret_cast<LPARAM>(&nmh));
    }
    // Sent, not posted: the handler and its prompts have finished when this returns. It also
    // reaches the handler of a disabled button.
    void Command(int nId) { m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }
    bool Enabled(int nId) { return ::IsWindowEnabled(m_dlg->GetDlgItem(nId)) != FALSE; }
    std::vector<std::string> Row(int nRow)
    {
        std::vector<std::string> cells;
        // The three columns are the file name, the time and the version.
        for (int i = 0; i < 3; ++i) {
            CString strText;
            m_dlg->m_list.GetItemText(nRow, i, strText);
            cells.push_back(U(strText));
        }
        return cells;
    }
    // The arguments of each save the engine was asked for, in call order: local file, target path,
    // version number. An empty result proves that nothing was saved or restored.
    std::vector<Json::Value> Saves() const
    {
        std::vector<Json::Value> saves;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == "SaveHistoryVersion")
                saves.push_back(call["args"]);
        return saves;
    }
    std::string Status()
    {
        CString strText;
        m_dlg->GetDlgItemText(CHistoryVersDlg::IDC_STATUS, strText);
        return U(strText);
    }

    testsupport::TempFolder m_folder;
    CString m_strFile;
    atltest::TopWindow m_owner;
    CScriptedPrompts m_prompts;
    std::unique_ptr<EngineSession> m_session;
    std::unique_ptr<CHistoryVersDlg> m_dlg;
};

TEST_F(HistoryVersDlgTest, VersionsAreListedByNumberBelowTheLocalFile)
{
    Open({"report.docx|2012-07-16 10:20:30|3", "report.docx|2012-07-20 08:00:00|10", "report.docx|2012-07-01 09:00:00|2",
          "broken|record"});
    // Three good records and the local file make four rows.
    ASSERT_EQ(4, m_dlg->m_list.GetItemCount()) << "the malformed record is left out";
    EXPECT_EQ("report.docx", Row(0)[0]);
    // A time such as 2012-07-20 08:00:00 has 10 + 1 + 8 = 19 characters. The value itself depends
    // on when the test runs, so only its length is checked.
    EXPECT_EQ(19u, Row(0)[1].size()) << Row(0)[1] << ": local time without its fraction";
    EXPECT_EQ(u8"現在のバージョン", Row(0)[2]);
    // The order is by number, newest first: 3, 10, 2 become 10, 3, 2. Sorted as text, 10 would
    // come after 3 and 2.
    EXPECT_EQ("10", Row(1)[2]);
    EXPECT_EQ("3", Row(2)[2]);
    EXPECT_EQ("2", Row(3)[2]);
    EXPECT_EQ("2012-07-20 08:00:00", Row(1)[1]);
    // Position 0 means that the status starts with this line; what follows is left open.
    EXPECT_EQ(0u, Status().find(u8"選択するファイル：\n")) << Status();

    EXPECT_EQ(std::vector<Json::Value>(), Saves());
    EXPECT_FALSE(Enabled(CHistoryVersDlg::IDC_DOWNLOAD)) << "until a version is clicked";
    Click(2);
    EXPECT_TRUE(Enabled(CHistoryVersDlg::IDC_DOWNLOAD));
    EXPECT_TRUE(Enabled(CHistoryVersDlg::IDC_RESTORE));
    Click(0);
    EXPECT_FALSE(Enabled(CHistoryVersDlg::IDC_DOWNLOAD)) << "the local file is no version";
    EXPECT_FALSE(Enabled(CHistoryVersDlg::IDC_RESTORE));

    // The handlers check the selection themselves.
    Command(CHistoryVersDlg::IDC_RESTORE);
    // Row 0 is still selected and the button is disabled, yet the command gets through. The
    // handler must answer with a message and must not reach the restore question.
    ASSERT_EQ(1u, m_prompts.m_vecMessages.size());
    EXPECT_EQ(u8"バージョンを選択してください。", U(m_prompts.m_vecMessages[0]));
    EXPECT_TRUE(m_prompts.m_vecQuestions.empty());
}

TEST_F(HistoryVersDlgTest, WithoutServerVersionsOnlyTheLocalFileShows)
{
    Open({});
    EXPECT_EQ(1, m_dlg->m_list.GetItemCount());
    // The expected path is shortened with the same helper because the temporary folder's path
    // differs from run to run.
    EXPECT_EQ(U(CompactFileName(m_strFile, 32, 5)) + u8"\n今週は変更箇所がありません。", Status());
    EXPECT_FALSE(Enabled(CHistoryVersDlg::IDC_DOWNLOAD));
}

TEST_F(HistoryVersDlgTest, DownloadSavesTheVersionUnderTheChosenName)
{
    Open({"report.docx|2012-07-16 10:20:30|3"});
    Click(1);
    Command(CHistoryVersDlg::IDC_DOWNLOAD);  // cancelled
    // m_strSavePath is still empty, so the prompt reported a cancel and no save may reach the
    // engine.
    EXPECT_TRUE(Saves().empty());

    m_prompts.m_strSavePath = (m_folder.Path() + L"old.docx").c_str();
    Command(CHistoryVersDlg::IDC_DOWNLOAD);
    // Two suggestions, as the cancelled try was recorded too; index 1 belongs to the second.
    ASSERT_EQ(2u, m_prompts.m_vecSuggested.size());
    // The colons of 10:20:30 become dashes, since a Windows file name cannot contain a colon.
    EXPECT_EQ(u8"report(時間変更 2012-07-16 10-20-30).docx", U(m_prompts.m_vecSuggested[1]));
    std::vector<Json::Value> saves = Saves();
    ASSERT_EQ(1u, saves.size());
    EXPECT_EQ(Args({U(m_strFile), U(m_prompts.m_strSavePath), "3"}), saves[0]);
    // The end result stays at -1 until the dialog ends; a successful restore makes it 1.
    EXPECT_EQ(-1, m_dlg->GetEndResult()) << "the dialog stays open";
    EXPECT_TRUE(m_prompts.m_vecMessages.empty());
}

TEST_F(HistoryVersDlgTest, RestoreAsksFirstAndReportsAFailure)
{
    Open({"report.docx|2012-07-16 10:20:30|3"}, "E_FAIL");
    Click(1);
    Command(CHistoryVersDlg::IDC_RESTORE);
    // m_bAgree is still FALSE here, so this first question is answered No.
    ASSERT_EQ(1u, m_prompts.m_vecQuestions.size());
    EXPECT_NE(std::string::npos, U(m_prompts.m_vecQuestions[0]).find("report.docx"));
    EXPECT_TRUE(Saves().empty()) << "answered No: nothing written";
    EXPECT_EQ("local", testsupport::ReadFileBytes(static_cast<LPCWSTR>(m_strFile)));

    m_prompts.m_bAgree = TRUE;
    Command(CHistoryVersDlg::IDC_RESTORE);
    std::vector<Json::Value> saves = Saves();
    ASSERT_EQ(1u, saves.size());
    // A restore is the same engine call as a download, with the local file as both source and
    // target.
    EXPECT_EQ(Args({U(m_strFile), U(m_strFile), "3"}), saves[0]) << "over the local file";
    // This counts both tries, so the refused one showed no message and the failed one showed
    // exactly one.
    ASSERT_EQ(1u, m_prompts.m_vecMessages.size());
    EXPECT_EQ(-1, m_dlg->GetEndResult()) << "a failure keeps the dialog open";
    for (const veltatest::AppCall& call : m_session->App().Calls())
        EXPECT_NE("ShowBalloon", call.name) << "no success balloon";
}

TEST_F(HistoryVersDlgTest, ASuccessfulRestoreShowsTheBalloonAndEnds)
{
    Open({"report.docx|2012-07-16 10:20:30|3"});
    m_prompts.m_bAgree = TRUE;
    Click(1);
    Command(CHistoryVersDlg::IDC_RESTORE);
    EXPECT_EQ(1u, Saves().size());
    EXPECT_EQ(1, m_dlg->GetEndResult());
    std::vector<veltatest::AppCall> balloons;
    for (const veltatest::AppCall& call : m_session->App().Calls())
        if (call.name == "ShowBalloon")
            balloons.push_back(call);
    ASSERT_EQ(1u, balloons.size());
    // Only the start of the arguments is compared; the text after the last bar may vary.
    EXPECT_EQ(0u, balloons[0].args.find(L"0|Tessaly - バージョン履歴|履歴バージョンをローカルに元に戻す|"))
        << U(balloons[0].args.c_str());
}

// The engine still reading the versions when the user closes: the window goes at once and the late
// list is dropped.
TEST_F(HistoryVersDlgTest, ClosingDuringASlowEngineCallReturnsAtOnce)
{
    // The event has to exist before the engine is asked to wait on its name. It is manual-reset,
    // so once set it stays set and a wait that starts late passes too.
    const HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, L"TessalyTestHoldVersions");
    ASSERT_TRUE(hRelease != NULL);
    Json::Value scenario;
    scenario["replies"]["GetHistoryVersions"]["list"].append("a.docx|2012-07-16 10:20:30|2");
    scenario["replies"]["GetHistoryVersions"]["holdEvent"] = "TessalyTestHoldVersions";
    m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
    ASSERT_EQ(S_OK, m_session->Bind());
    m_dlg.reset(new CHistoryVersDlg(m_session->Gateway(), &m_prompts));
    ASSERT_TRUE(m_dlg->Create(m_owner, CString(L"fid-7*") + (m_folder.Path() + L"a.docx").c_str()) != NULL);
    // Waits until the engine is really inside the held call; closing earlier would not test a
    // close during a call.
    for (int i = 0; i < 2000 && m_session->Calls("held").empty(); ++i)
        Sleep(5);
    ASSERT_EQ(1u, m_session->Calls("held").size());

    // Counts the version requests in the adapter log. It is 0 while the call is held and 1 after
    // the release, so it shows whether the engine has answered.
    auto answered = [this] {
        size_t n = 0;
        for (const Json::Value& call : m_session->Calls("adapter"))
            n += call["name"] == "GetHistoryVersions" ? 1 : 0;
        return n;
    };
    m_dlg->DestroyWindow();
    // The event is set only below, so a count of 0 here shows that DestroyWindow returned while
    // the call was still held.
    EXPECT_EQ(0u, answered()) << "closing waited for the engine";

    ::SetEvent(hRelease);
    for (int i = 0; i < 2000 && answered() == 0; ++i)
        Sleep(5);
    EXPECT_EQ(1u, answered());
    // Gives a result posted late the chance to be delivered after the window is gone, which must
    // do no harm.
    uitest::PumpMessages();
    ::CloseHandle(hRelease);
}

TEST(HistoryVersions, SortingAndSuggestedNames)
{
    // Stars end the records and bars part the fields. The third field is compared as a number,
    // highest first, and the star at the end adds no empty record.
    EXPECT_EQ(std::vector<CString>({L"b|t|10", L"a|t|3", L"c|t|2"}), CHistoryVersDlg::SortVersions(L"a|t|3*b|t|10*c|t|2*"));
    EXPECT_EQ(std::vector<CString>(), CHistoryVersDlg::SortVersions(L""));
    // The time goes before the last dot of the file name, so a.tar.gz keeps .gz at its end. A name
    // without a dot gets it at the end.
    const struct {
        const wchar_t* path;
        const wchar_t* time;
        const char* name;
    } cases[] = {
        {L"C:\\s\\report.docx", L"2012-07-16 10-20-30", u8"report(時間変更 2012-07-16 10-20-30).docx"},
        {L"C:\\s\\README", L"t", u8"README(時間変更 t)"},
        {L"C:\\s.d\\a.tar.gz", L"t", u8"a.tar(時間変更 t).gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, U(CHistoryVersDlg::SuggestName(c.path, c.time))) << U(c.path);
}

}  // namespace

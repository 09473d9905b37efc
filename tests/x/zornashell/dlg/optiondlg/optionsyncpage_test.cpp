// The sync page: the current folder and the space it takes, and moving the folder: a real copy
// between temp folders, a copy that fails or is cancelled midway, folders inside one another,
// files still syncing.
#include "optionsheettest.h"


namespace {

// Moves the sync folder with real files in temp folders and checks the messages shown, the files
// copied and the command line of the restart. SyncPageTest fills the current folder and stores it
// as SyncRoot; Move then opens the sync page and presses its move button. The folder chooser and
// the program starter are replaced for each Move, so no dialog opens and no program runs. The copy
// itself is real unless a test sets its own file operation, which must be done after Start, as
// Start makes a new sheet.
void WriteFile(const std::wstring& path, size_t nBytes)
{
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    const std::string data(nBytes, 'x');
    DWORD dwWritten = 0;
    ::WriteFile(hFile, data.data(), static_cast<DWORD>(data.size()), &dwWritten, nullptr);
    ::CloseHandle(hFile);
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const wchar_t kMoved[] = L">同期フォルダの変更が完了しました。Tessalyを再起動します。";
const wchar_t kWarning[] =
    L"すべてのファイルの保存先を新しい同期フォルダに変更します。変更が完了するまでTessalyのファイルを開かないでください。";

class SyncPageTest : public OptionSheetTest {
protected:
    void SetUp() override
    {
        OptionSheetTest::SetUp();
        ::CreateDirectoryW((m_sync / L"Docs").c_str(), nullptr);
        // 2 MB here and 1 MB in the subfolder make the 3.00MB the size test waits for, so the
        // count has to include subfolders.
        WriteFile(m_sync / L"a.bin", 2 * 1024 * 1024);
        WriteFile(m_sync / L"Docs\\b.bin", 1024 * 1024);
        // Must be stored before a test opens the page, since this is the folder the page shows and
        // moves from.
        SetRegString(L"SyncRoot", m_sync.Path().c_str());
    }
    // Runs the sync page with the chooser answering the folders in turn (then cancelling), and
    // the script after the move command.
    void Move(std::vector<std::wstring> choices, std::function<void(COptionSheet&)> after = nullptr)
    {
        // The lambda owns its copy of the list and uses it up; once it is empty the answer is a
        // cancel.
        m_sheet->SyncPage().SetFolderChooser([this, choices](HWND, CString& strFolder) mutable {
            // Counts the cancelling call too: two refused folders give 3.
            ++m_nChoices;
            if (choices.empty())
                return false;
            strFolder = choices.front().c_str();
            choices.erase(choices.begin());
            return true;
        });
        m_sheet->SyncPage().SetProgramStarter([this](LPCWSTR szCommandLine) {
            m_started.push_back(szCommandLine);
            return TRUE;
        });
        Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
            // The whole move runs within this click, so the second script sees the page as the
            // move left it.
            Click(sheet.SyncPage(), COptPageSync::kMove);
            if (after)
                after(sheet);
        });
    }
    // Counts over the whole engine session, not since the last Move.
    size_t Calls(const char* szName) const
    {
        size_t n = 0;
        for (const std::string& name : m_session->Names("adapter"))
            n += name == szName ? 1 : 0;
        return n;
    }

    testsupport::TempFolder m_sync;
    testsupport::TempFolder m_target;
    int m_nChoices = 0;
    std::vector<std::wstring> m_started;
};

TEST_F(SyncPageTest, ShowsTheCurrentFolderAndTheSpaceItsFilesTake)
{
    Start();
    Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.SyncPage();
        EXPECT_EQ(m_sync.Path(), ItemText(hPage, COptPageSync::kPath));
        // The size may come after the page is shown, so the test pumps messages until the text is
        // right or the wait gives up.
        EXPECT_TRUE(modalrun::PumpUntil([&] { return ItemText(hPage, COptPageSync::kSize) == L"使用領域 3.00MB"; }))
            << testsupport::Utf8(ItemText(hPage, COptPageSync::kSize));
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hPage, COptPageSync::kMove)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageSync::kSelective)));
    });
}

TEST_F(SyncPageTest, LoggedOutShowsNoFolderAndNoMove)
{
    Start("", false);
    Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.SyncPage();
        // SetUp has stored a folder, yet without a login the page must not show it.
        EXPECT_EQ(L"", ItemText(hPage, COptPageSync::kPath));
        // Lets pending messages run first, so that the text checked is the one that stays.
        uitest::PumpMessages();
        EXPECT_EQ(L"*Tessalyの右メニューを通じてログインしてください", ItemText(hPage, COptPageSync::kSize));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hPage, COptPageSync::kMove)));
    });
}

TEST_F(SyncPageTest, MoveCopiesEveryFileThenRestartsOnTheNewFolder)
{
    Start();
    const std::wstring target = m_target.Path();  // with its trailing backslash
    Move({target});
    // The warning comes before the copy and the completion message after it.
    EXPECT_EQ((std::vector<std::wstring>{kWarning, kMoved}), Texts());
    EXPECT_TRUE(Exists(m_target / L"a.bin"));
    EXPECT_TRUE(Exists(m_target / L"Docs\\b.bin"));
    EXPECT_TRUE(Exists(m_sync / L"a.bin")) << "the old folder keeps its files";
    ASSERT_EQ(1u, m_started.size());
    EXPECT_EQ(L" -ChangeDir \"" + target + L"\\\"", m_started[0]) << "the closing quote stays a quote";
    EXPECT_EQ(1u, Calls("ReportAction"));
    bool bExit = false;
    // Looks for the exit state among the calls, so other calls and other states may come before or
    // after it.
    for (const Json::Value& call : m_session->Calls("adapter"))
        bExit = bExit || (call["name"] == "SetCurState" && call["args"][0] == "ZNST_Exit");
    EXPECT_TRUE(bExit) << "the running program ends";
}

TEST_F(SyncPageTest, AFailedOrCancelledCopyKeepsTheOldFolderAndDoesNotRestart)
{
    // Either sign alone means failure: the first row returns 0 but is marked aborted, and the last
    // returns an error without being marked.
    struct Row {
        int nResult;
        BOOL bAborted;
    } const rows[] = {{0, TRUE}, {ERROR_CANCELLED, TRUE}, {7, TRUE}, {0x75, FALSE}};
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nResult);
        m_messages.clear();
        m_started.clear();
        // The lambda refers to this row, so it is valid only within this pass; the next pass
        // replaces it.
        m_sheet->SyncPage().SetFileOperation([&row](SHFILEOPSTRUCTW& op) {
            op.fAnyOperationsAborted = row.bAborted;
            return row.nResult;
        });
        Move({m_target.Path()}, [](COptionSheet& sheet) {
            // The move button must be usable again after a failure.
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet.SyncPage(), COptPageSync::kMove)));
        });
        // The warning first, then the failure text that names the folder still in use.
        ASSERT_EQ(2u, m_messages.size());
        EXPECT_EQ(L"同期フォルダの移動中に問題が発生しました。引き続き" + m_sync.Path() + L"をTessalyの同期フォルダに使用します。",
                  m_messages[1].text);
        EXPECT_TRUE(m_started.empty());
    }
    // The engine is started once, so this covers all the rows.
    EXPECT_EQ(0u, Calls("ReportAction"));
}

TEST_F(SyncPageTest, RefusesNestedFoldersAndAsksBeforeUsingAFullOne)
{
    const std::wstring nested = m_sync / L"Docs";
    const std::wstring kNested =
        L"指定可能な同期フォルダは元の同期フォルダ以外のフォルダです。他のフォルダを選択してください";
    Start();
    // Inside the current folder, then the folder that holds it: both refused; the browser opens
    // again each time until the user cancels.
    const std::wstring parent = m_sync.Path().substr(0, m_sync.Path().rfind(L'\\', m_sync.Path().size() - 2));
    Move({nested, parent});
    // Two refused folders and the final cancel.
    EXPECT_EQ(3, m_nChoices);
    EXPECT_EQ((std::vector<std::wstring>{kNested, kNested}), Texts());
    EXPECT_TRUE(m_started.empty());

    // A folder with files: the question; No reopens the browser.
    WriteFile(m_target / L"old.txt", 10);
    m_messages.clear();
    // The counter adds up over Move calls, so it is reset before the next one.
    m_nChoices = 0;
    // The answer to every message from here on, not just to the question.
    m_nAnswer = IDNO;
    Move({m_target.Path()});
    // The full folder, then the cancel when the chooser opens again.
    EXPECT_EQ(2, m_nChoices);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST), m_messages[0].uStyle);
    EXPECT_FALSE(Exists(m_target / L"a.bin"));

    // The current folder again: nothing moves and nothing is said.
    m_messages.clear();
    Move({m_sync.Path()});
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(Exists(m_target / L"a.bin"));
}

// The chosen folder by what it is, not by how its path is spelt: the current folder under another
// name moves nothing; a folder inside it or above it, by any name, is refused, since the copy
// would write into what it reads.
TEST_F(SyncPageTest, OtherNamesOfTheCurrentFolderOrOfAFolderInsideItAreNeverCopiedInto)
{
    const std::wstring strCurrent = m_sync.Path();
    const std::wstring strParent = strCurrent.substr(0, strCurrent.rfind(L'\\', strCurrent.size() - 2) + 1);
    ::CreateDirectoryW((m_sync / L"Empty").c_str(), nullptr);
    const std::wstring strSibling = strCurrent.substr(0, strCurrent.size() - 1) + L"2";  // shares its prefix
    ::CreateDirectoryW(strSibling.c_str(), nullptr);
    wchar_t szShort[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameW(strCurrent.c_str(), szShort, MAX_PATH));
    const std::wstring strShort = szShort;
    // If the volume makes no short names, both spellings are the same and the short-name rows
    // would prove nothing, so the test stops here.
    ASSERT_NE(0, _wcsicmp(strShort.c_str(), strCurrent.c_str())) << "the folder has a short name of its own";
    testsupport::TempFolder links;
    const testsupport::FolderLink toCurrent(links / L"tocurrent", strCurrent);
    // Leads to an empty folder, so the question about a folder with files cannot come up and the
    // refusal must be due to where it lies.
    const testsupport::FolderLink intoCurrent(links / L"intocurrent", m_sync / L"Empty");
    const testsupport::FolderLink toParent(links / L"toparent", strParent);
    ASSERT_TRUE(toCurrent.Made() && intoCurrent.Made() && toParent.Made()) << toCurrent.Kind();

    // What the choice leads to: kStays shows no message, kRefused shows the nested-folder message,
    // and kCopied shows the warning, makes one copy and restarts.
    enum Outcome { kStays, kRefused, kCopied };
    const struct {
        const char* szWhat;
        std::wstring strChosen;
        Outcome outcome;
    } rows[] = {
        {"its short name", strShort, kStays},
        {"a link to it", links / L"tocurrent", kStays},
        {"a folder inside its short name", strShort + L"Empty", kRefused},
        {"a link to an empty folder inside it", links / L"intocurrent", kRefused},
        {"a folder inside a link to it", links / L"tocurrent\\Empty", kRefused},
        {"a link to the folder above it", links / L"toparent", kRefused},
        {"a plain empty folder", m_target.Path(), kCopied},
        {"a folder whose name begins with its name", strSibling, kCopied},
    };
    const std::wstring kNested =
        L"指定可能な同期フォルダは元の同期フォルダ以外のフォルダです。他のフォルダを選択してください";
    Start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.szWhat);
        m_messages.clear();
        m_started.clear();
        std::vector<std::wstring> copies;
        // Notes the destination and reports success without copying, so the target folders stay
        // empty and the current one is untouched.
        m_sheet->SyncPage().SetFileOperation([&copies](SHFILEOPSTRUCTW& op) {
            copies.push_back(op.pTo);
            return 0;
        });
        Move({row.strChosen});
        switch (row.outcome) {
        case kStays:
            EXPECT_TRUE(m_messages.empty()) << testsupport::Utf8(m_messages.empty() ? L"" : m_messages[0].text);
            break;
        case kRefused:
            EXPECT_EQ(std::vector<std::wstring>{kNested}, Texts());
            break;
        case kCopied:
            EXPECT_EQ((std::vector<std::wstring>{kWarning, kMoved}), Texts());
            break;
        }
        // Counted apart from the messages, so a copy started without any message would still fail
        // the row.
        EXPECT_EQ(row.outcome == kCopied ? 1u : 0u, copies.size());
        EXPECT_EQ(row.outcome == kCopied ? 1u : 0u, m_started.size());
    }
}

TEST_F(SyncPageTest, NothingMovesWhileFilesAreStillSyncing)
{
    // The engine answers that not every file is synced yet.
    Start(R"("IsAllFileSynced": {"result": 0})");
    Move({m_target.Path()});
    // The refusal has to come before the chooser opens, not after a folder is picked.
    EXPECT_EQ(0, m_nChoices);
    EXPECT_EQ((std::vector<std::wstring>{L">ファイルの同期が完了した後に同期フォルダ移動の変更をしてください。"}), Texts());
}

}  // namespace

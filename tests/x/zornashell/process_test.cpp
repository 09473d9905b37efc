// Whole-process tests: the test build of the entry point (velta_testentry.exe, copied under a name
// of its own per test together with the libraries it loads) started as the user, a shortcut or the
// program itself would start it, with the engine stand-in serving the first instance's pipe.
#include "appcoretest.h"
#include "oneshotswitch.h"
#include "processhlp.h"

#include <json/json.h>
#include <shlobj.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

using appcoretest::RegNumber;
using appcoretest::RegPutNumber;
using appcoretest::RegPutText;
using appcoretest::RegText;
using appcoretest::Utf8;

namespace {

// Each single wait gets this bound anew, so a test with several waits can take several times as
// long before it fails.
constexpr DWORD kBoundMs = 60000;  // a bound for what must happen, never a measure

// Sets the environment of the programs a test starts; restored at the end of the test.
class Environment {
public:
    // Changes the test process's own environment, which a child copies when it is created. A value
    // must therefore be set before the start it is meant for; a program that is already running
    // doesn't see it.
    void Set(const wchar_t* szName, const std::wstring& strValue)
    {
        m_names.push_back(szName);
        SetEnvironmentVariableW(szName, strValue.c_str());
    }
    ~Environment()
    {
        // A null value deletes the variable, so the next test's programs don't inherit this test's
        // names. A name set twice is listed twice, and its second deletion finds nothing to
        // remove.
        for (const std::wstring& name : m_names)
            SetEnvironmentVariableW(name.c_str(), nullptr);
    }

private:
    std::vector<std::wstring> m_names;
};

// A started program that the test ends itself.
class Running {
public:
    // Starts the program and returns at once. If the start fails, the handle stays null and the id
    // 0: ExitCode() then gives 0xFFFFFFFF and the destructor has nothing to do.
    explicit Running(const std::wstring& strCommand)
    {
        // CreateProcessW may write into its command line, so it gets a modifiable copy with its
        // own terminating zero.
        std::vector<wchar_t> line(strCommand.begin(), strCommand.end());
        line.push_back(L'\0');
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            // Only the process handle is kept. While it is open, the exit code stays readable
            // after the end and Windows doesn't give the process id to another process.
            CloseHandle(pi.hThread);
            m_hProcess = pi.hProcess;
            m_dwId = pi.dwProcessId;
        }
    }
    ~Running()
    {
        if (!m_hProcess)
            return;
        // A wait of 0 only asks whether the process has ended. One left running by a failed check
        // is terminated, and since TerminateProcess returns before the process is gone, a second
        // wait follows, so that its files are no longer in use when the fixture's folder is
        // removed.
        if (WaitForSingleObject(m_hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(m_hProcess, 99);
            WaitForSingleObject(m_hProcess, kBoundMs);
        }
        CloseHandle(m_hProcess);
    }
    // A copy would end the same process and close the same handle a second time.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    DWORD Id() const { return m_dwId; }
    // The exit code once it has ended within the bound; 0xFFFFFFFF when it has not.
    DWORD ExitCode() const
    {
        // This value stays both when the program never started and when the wait runs out, so a
        // test that expects 0 fails in either case.
        DWORD dwCode = 0xFFFFFFFF;
        if (m_hProcess && WaitForSingleObject(m_hProcess, kBoundMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_hProcess, &dwCode);
        return dwCode;
    }
    // Asks its main window to close, as another start's "-exit" does.
    void Close() const { PostCloseToMainWindow(m_dwId); }

private:
    HANDLE m_hProcess = nullptr;
    DWORD m_dwId = 0;
};

// Gives each test its own program copy, pipe, mutex, user key and log files, and hands their names
// to the started programs through the environment. The programs report back through records.log,
// which holds a line per record behind the process id, and through calls.log for the engine's
// exports; the tests judge the runs by these, the registry and the exit codes.
class WholeProcessTest : public ::testing::Test {
protected:
    // The event resets itself and starts unset, so one signal ends one wait. It is created under
    // the name that the programs get in TESSALY_TEST_NEIGHBOUR_EVENT. The scenario starts as
    // logged in; a test that needs another one calls Scenario() before its start.
    WholeProcessTest()
        : m_strName(testsupport::UniqueName(L"velta") + L".exe"),
          m_strPipe(testsupport::UniqueName(L"tessaly_test_pipe")),
          m_strEvent(testsupport::UniqueName(L"tessaly_test_records")),
          m_hRecords(CreateEventW(nullptr, FALSE, FALSE, m_strEvent.c_str()))
    {
        CreateDirectoryW((m_temp / L"bin").c_str(), nullptr);
        for (const wchar_t* szName : {L"velta.dll", L"zornatool.dll", L"veltashellext.dll"})
            CopyFileW((testsupport::BinDir() + szName).c_str(), (m_temp / L"bin\\" + szName).c_str(), FALSE);
        CopyFileW((testsupport::BinDir() + L"velta_testentry.exe").c_str(), Exe().c_str(), FALSE);
        m_env.Set(L"TESSALY_TEST_HKCU", m_user.Name());
        m_env.Set(L"TESSALY_TEST_PIPE", m_strPipe);
        m_env.Set(L"TESSALY_TEST_MUTEX", testsupport::UniqueName(L"tessaly_test_mutex"));
        m_env.Set(L"TESSALY_TEST_NEIGHBOUR_LOG", m_temp / L"records.log");
        m_env.Set(L"TESSALY_TEST_NEIGHBOUR_EVENT", m_strEvent);
        m_env.Set(L"TESSALY_SHELLEXT_LOG", m_temp / L"shellext.log");
        m_env.Set(L"VELTA_SCENARIO", m_temp / L"scenario.json");
        m_env.Set(L"VELTA_CALLLOG", m_temp / L"calls.log");
        Scenario(true);
    }
    // After this body the members go in reverse order: first the environment variables, then the
    // folder, then the user key.
    ~WholeProcessTest() override { CloseHandle(m_hRecords); }

    std::wstring Exe() const { return m_temp / (L"bin\\" + m_strName); }
    // Puts the configuration folder in front of the switches, so "-exit" becomes:
    // "...\bin\<name>.exe" -d "...\Cfg" -exit. The quotes keep paths with spaces in one argument.
    std::wstring Command(const std::wstring& strArgs) const
    {
        return L"\"" + Exe() + L"\" -d \"" + (m_temp / L"Cfg") + L"\" " + strArgs;
    }
    // The engine stand-in logs in at start (or not) and then tells the main window, which marks
    // the first instance as ready.
    void Scenario(bool bLogin)
    {
        // Replaces the whole file. The pipe's name goes into the JSON text unescaped, so it must
        // hold no quote or backslash. The ReStartTimer30min call listed here is what StartFirst()
        // waits for.
        appcoretest::WriteTextFile(m_temp / L"scenario.json",
                                   "{\"pipe\": {\"name\": \"" + Utf8(m_strPipe) + "\"}, \"tryLogin\": {\"hr\": \"S_OK\", \"login\": " +
                                       (bLogin ? "true" : "false") +
                                       ", \"appCalls\": [{\"call\": \"ReStartTimer30min\"}]}}");
    }
    // Unlike Running, this returns only when the program has ended or the bound has passed, so it
    // suits starts that hand over their switches and leave.
    testsupport::ProcessResult Start(const std::wstring& strArgs)
    {
        return testsupport::RunProcess(Command(strArgs), kBoundMs);
    }

    // The records of one process, in order, without its id.
    std::vector<std::string> Records(DWORD dwProcessId) const
    {
        std::vector<std::string> records;
        // The space after the id keeps process 12 from also matching the lines of process 123.
        std::wstring strPrefix = std::to_wstring(dwProcessId) + L" ";
        for (const std::wstring& line : neighbours::ReadLogFile(m_temp / L"records.log")) {
            if (line.compare(0, strPrefix.size(), strPrefix) == 0)
                records.push_back(Utf8(line.substr(strPrefix.size())));
        }
        return records;
    }
    // The match is on the beginning only: "Ole" finds both OleInitialize and OleUninitialize.
    std::vector<std::string> RecordsStartingWith(DWORD dwProcessId, const std::string& prefix) const
    {
        std::vector<std::string> matching;
        for (const std::string& record : Records(dwProcessId)) {
            if (record.compare(0, prefix.size(), prefix) == 0)
                matching.push_back(record);
        }
        return matching;
    }
    // Waits (within the bound) until the process has recorded n entries starting with prefix.
    bool WaitForRecords(DWORD dwProcessId, const std::string& prefix, size_t n) const
    {
        // The event is shared by all started programs, and several signals can merge into one, so
        // a signal only prompts another count of the log. Counting comes before waiting: a record
        // already there needs no signal, and one signalled between the count and the wait leaves
        // the event set.
        while (RecordsStartingWith(dwProcessId, prefix).size() < n) {
            if (WaitForSingleObject(m_hRecords, kBoundMs) != WAIT_OBJECT_0)
                return false;
        }
        return true;
    }
    // A first instance that has started the engine, logged in (or not) and is ready.
    std::unique_ptr<Running> StartFirst(const std::wstring& strArgs = L"")
    {
        // A failed wait is noted with EXPECT_TRUE, because ASSERT_TRUE can't be used in a function
        // that returns a value. The caller gets the process in either case.
        std::unique_ptr<Running> first(new Running(Command(strArgs)));
        EXPECT_TRUE(WaitForRecords(first->Id(), "CMainDlg::ReStartTimer30min", 1));
        return first;
    }
    // The command line each start handed to the engine stand-in's export, in the order of the
    // starts: the last argument that InitZorna and TryLogin received.
    std::vector<std::string> EngineCommandLines(const char* szExport) const
    {
        std::vector<std::string> lines;
        std::istringstream log(testsupport::ReadFileBytes(m_temp / L"calls.log"));
        std::string line;
        while (std::getline(log, line)) {
            Json::Value record;
            // Lines that aren't JSON and records of other kinds or exports are passed over.
            if (Json::Reader().parse(line, record) && record["kind"] == "export" && record["name"] == szExport)
                lines.push_back(record["args"][record["args"].size() - 1].asString());
        }
        return lines;
    }
    // Each item gets its own semicolon, the last one too: {"a", "b"} becomes "a;b;", and an empty
    // list gives an empty text.
    std::string Joined(const std::vector<std::string>& items) const
    {
        std::string text;
        for (const std::string& item : items)
            text += item + ";";
        return text;
    }

    // The order of these members matters: m_hRecords is created from m_strEvent and must stay
    // below it, and m_env comes last so that its variables go before the folder and key they name.
    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
    std::wstring m_strName;
    std::wstring m_strPipe;
    std::wstring m_strEvent;
    HANDLE m_hRecords;
    Environment m_env;
};

TEST_F(WholeProcessTest, SecondStartsForwardTheirSwitchesAndExitEndsTheFirstInOrder)
{
    // Each forwarded switch ends in a semicolon, so the number of semicolons is the number of
    // messages the first instance must receive.
    struct Row {
        const wchar_t* args;
        std::string forwarded;
    };
    // "-OPEN" arrives as "-Open", so case doesn't matter. "-autobind" leaves out "-ShowTray", and
    // "-Register" isn't passed on while logged in.
    const Row loggedIn[] = {{L"", "-ShowTray;-LoginOpen;"},
                            {L"-autobind", "-LoginOpen;"},
                            {L"-OPEN", "-ShowTray;-Open;"},
                            {L"-Register", "-ShowTray;"}};
    // Without a login, "-Open" is dropped and only the tray switch arrives; of "-Login -Register"
    // only "-Login" is passed on.
    const Row loggedOut[] = {{L"-Open", "-ShowTray;"}, {L"-Login -Register", "-ShowTray;-Login;"}};
    for (bool bLogin : {true, false}) {
        Scenario(bLogin);
        std::unique_ptr<Running> first = StartFirst();
        size_t nForwarded = 0;
        std::string expected;
        for (const Row& row : bLogin ? std::vector<Row>(std::begin(loggedIn), std::end(loggedIn))
                                     : std::vector<Row>(std::begin(loggedOut), std::end(loggedOut))) {
            testsupport::ProcessResult second = Start(row.args);
            ASSERT_TRUE(second.finished);
            EXPECT_EQ(0u, second.exitCode) << Utf8(row.args);
            // The count runs on over the rows because the log keeps the earlier messages: logged
            // in, it goes 2, 3, 5, 6. Waiting for it after each row keeps the messages of two
            // starts from mixing.
            nForwarded += static_cast<size_t>(std::count(row.forwarded.begin(), row.forwarded.end(), ';'));
            expected += row.forwarded;
            ASSERT_TRUE(WaitForRecords(first->Id(), "WM_MAIN_CMDLINE ", nForwarded)) << Utf8(row.args);
        }
        // Comparing the whole sequence also shows a message too many or in the wrong order. The 16
        // characters cut off are "WM_MAIN_CMDLINE" and its space.
        std::string arrived;
        for (const std::string& record : RecordsStartingWith(first->Id(), "WM_MAIN_CMDLINE "))
            arrived += record.substr(16) + ";";
        EXPECT_EQ(expected, arrived) << "login " << bLogin;

        // "-exit": the first instance is asked to close and shuts down in order. OLE is the main
        // thread's first step and its last, after every window has gone.
        testsupport::ProcessResult exitStart = Start(L"-exit");
        EXPECT_EQ(0u, exitStart.exitCode);
        // ExitCode() waits for the end of the process, so the records read next include its last
        // one.
        EXPECT_EQ(0u, first->ExitCode());
        std::vector<std::string> records = Records(first->Id());
        // The minimum keeps the range inside the list if fewer than six records exist; the
        // comparison then fails with the records shown.
        std::vector<std::string> tail(records.end() - std::min<size_t>(records.size(), 6), records.end());
        EXPECT_EQ("WM_CLOSE;CMainDlg::CloseAllWindows;CMainDlg::PrepareExit;CMainDlg::UnInit;"
                  "CMainDlg::DestroyMainWindow;OleUninitialize;",
                  Joined(tail));
        EXPECT_EQ("OleInitialize 0", records.front());
        EXPECT_EQ(2u, RecordsStartingWith(first->Id(), "Ole").size()) << "once each";
    }
    EXPECT_NE(std::string::npos, testsupport::ReadFileBytes(m_temp / L"calls.log").find("\"UnInitZorna\""));
}

TEST_F(WholeProcessTest, TheEngineGetsTheCommandLineAfterTheProgramNameAsItCame)
{
    // A plain start finds its configuration folder in the registry.
    RegPutText(L"Software\\Velta", L"ConfigPath", (m_temp / L"Cfg").c_str());
    // The two spaces before "-AutoRun" are deliberate: a command line taken apart and joined again
    // would lose one of them.
    const std::wstring strSwitches = L"-d \"" + (m_temp / L"Cfg") + L"\"  -AutoRun -silent";
    for (const std::wstring& strArgs : {std::wstring(), strSwitches}) {
        // Built by hand because Command() would add "-d" to the plain start as well. Without
        // switches nothing follows the closing quote, not even a space.
        Running first(L"\"" + Exe() + L"\"" + (strArgs.empty() ? L"" : L" " + strArgs));
        ASSERT_TRUE(WaitForRecords(first.Id(), "CMainDlg::ReStartTimer30min", 1)) << Utf8(strArgs);
        first.Close();
        EXPECT_EQ(0u, first.ExitCode());
    }
    // Both starts add to the same calls.log, so each export must have exactly one entry per start,
    // in this order.
    const std::vector<std::string> expected = {"", Utf8(strSwitches)};
    EXPECT_EQ(expected, EngineCommandLines("InitZorna"));
    EXPECT_EQ(expected, EngineCommandLines("TryLogin"));
}

TEST_F(WholeProcessTest, ExitWithoutAnInstanceStartsNothing)
{
    testsupport::ProcessResult result = Start(L"-exit");
    EXPECT_EQ(0u, result.exitCode);
    // The quotes around "b c" are gone in the record checked below, which has the arguments joined
    // by single spaces.
    result = Start(L"-SendTo a \"b c\"");
    EXPECT_EQ(0u, result.exitCode);
    EXPECT_EQ("", testsupport::ReadFileBytes(m_temp / L"calls.log"));  // the engine never started
    // Besides the main thread's OLE, the one record is the send-to dialog's.
    std::vector<std::wstring> lines;
    // Reads the lines of both starts, whatever their process id. The space before "Ole" ties the
    // match to the text after the id.
    for (const std::wstring& line : neighbours::ReadLogFile(m_temp / L"records.log")) {
        if (line.find(L" Ole") == std::wstring::npos)
            lines.push_back(line);
    }
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"CSendToDlg::Run -d "));
    EXPECT_NE(std::wstring::npos, lines[0].find(L" -SendTo a b c"));
    // Nothing of the configuration was set up either.
    EXPECT_EQ("<missing>", RegText(L"Software\\Velta", L"ConfigPath"));
}

TEST_F(WholeProcessTest, ShowRegPageMarksTheFlagAndTheStartGoesOn)
{
    std::unique_ptr<Running> first = StartFirst(L"-ShowRegPage -silent");
    EXPECT_EQ(1u, RegNumber(L"Software\\Velta", L"ShowRegPageFlag"));
    EXPECT_EQ(Utf8(m_temp / L"Cfg"), RegText(L"Software\\Velta", L"ConfigPath"));
    std::wstring strBin = m_temp / L"bin";
    EXPECT_EQ(Utf8(strBin), RegText(L"Software\\Velta", L"BinPath"));
    // Record 0 is OleInitialize, so the silent mode must be set directly after it, before anything
    // else is recorded. If there is no second record, at() throws and the test fails.
    EXPECT_EQ("CMainDlg::SetSilent", Records(first->Id()).at(1));
    first->Close();
    EXPECT_EQ(0u, first->ExitCode());
}

TEST_F(WholeProcessTest, RestartEndsAnOldInstanceThatDoesNotEndAndStartsInItsPlace)
{
    std::unique_ptr<Running> old = StartFirst();
    // Set after the old instance started, so only the restarting one inherits it. With a wait of 0
    // it doesn't give the old instance time to end by itself.
    m_env.Set(L"TESSALY_TEST_RESTART_WAIT_MS", L"0");
    Running restarted(Command(L"-Restart " + std::to_wstring(old->Id())));
    // The test never closes the old instance itself, so its orderly end must come from the
    // restarting one.
    EXPECT_EQ(0u, old->ExitCode());  // asked to close: it shut down in order
    // An orderly end leaves six records, from WM_CLOSE to OleUninitialize, so WM_CLOSE is the
    // sixth from the end.
    EXPECT_EQ("WM_CLOSE", Records(old->Id()).at(Records(old->Id()).size() - 6));
    ASSERT_TRUE(WaitForRecords(restarted.Id(), "CMainDlg::ReStartTimer30min", 1));
    restarted.Close();
    EXPECT_EQ(0u, restarted.ExitCode());
}

TEST_F(WholeProcessTest, RestartWaitsForTheOldInstanceToEnd)
{
    std::unique_ptr<Running> old = StartFirst();
    // No wait is set here, so the program's own one applies, and the old instance is closed by the
    // test while the new one waits.
    Running restarted(Command(L"-Restart " + std::to_wstring(old->Id())));
    old->Close();
    EXPECT_EQ(0u, old->ExitCode());
    ASSERT_TRUE(WaitForRecords(restarted.Id(), "CMainDlg::ReStartTimer30min", 1));
    EXPECT_TRUE(RecordsStartingWith(restarted.Id(), "WM_MAIN_CMDLINE").empty());  // a first instance
    restarted.Close();
    EXPECT_EQ(0u, restarted.ExitCode());
}

TEST_F(WholeProcessTest, ChangeDirWaitsForTheInstanceThenSetsFolderShortcutAndPlacesBar)
{
    const wchar_t kBar[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
    CreateDirectoryW((m_temp / L"SendTo").c_str(), nullptr);
    CreateDirectoryW((m_temp / L"NewSync").c_str(), nullptr);
    RegPutText(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"SendTo",
               (m_temp / L"SendTo").c_str());
    // Fills places 0 to 3 with numbers, which leaves place4 as the one entry that holds a folder
    // path.
    for (DWORD i = 0; i < 4; ++i)
        RegPutNumber(kBar, (L"place" + std::to_wstring(i)).c_str(), i);
    RegPutText(kBar, L"place4", L"C:\\Users");
    RegPutNumber(L"Software\\Velta", L"DiskType", 2);
    RegPutText(L"Software\\Velta", L"UserName", L"user");  // a complete login record stays
    RegPutText(L"Software\\Velta", L"UserId", L"10001");

    std::unique_ptr<Running> old = StartFirst();
    // velta.exe of the shortcut: in "BinPath", which the running instance wrote.
    appcoretest::WriteTextFile(m_temp / L"bin\\velta.exe", "MZ");
    // Started while the old instance still runs; it becomes ready only after the Close() that
    // follows.
    Running changer(Command(L"-ChangeDir \"" + (m_temp / L"NewSync") + L"\""));
    old->Close();
    EXPECT_EQ(0u, old->ExitCode());
    ASSERT_TRUE(WaitForRecords(changer.Id(), "CMainDlg::ReStartTimer30min", 1));

    // The whole log is compared, so the shell extension must have been told of the new folder
    // exactly once.
    EXPECT_EQ("SetBindData " + Utf8(m_temp / L"NewSync") + "\n", testsupport::ReadFileBytes(m_temp / L"shellext.log"));
    EXPECT_EQ(Utf8(m_temp / L"NewSync"), RegText(L"Software\\Velta", L"SyncRoot"));
    EXPECT_EQ(Utf8(m_temp / L"NewSync"), RegText(kBar, L"place4"));
    // The path that place4 held is kept beside the index 4, so the replaced entry can be
    // identified and its former value found.
    EXPECT_EQ("C:\\Users", RegText(kBar, L"VeltaReplaceValue"));
    EXPECT_EQ(4u, RegNumber(kBar, L"VeltaValueIndex"));
    std::wstring strArgs;
    // The inner block releases both COM pointers before CoUninitialize(); releasing them
    // afterwards would call into a library that may already be unloaded.
    CoInitialize(nullptr);
    {
        CComPtr<IShellLinkW> spLink;
        CComPtr<IPersistFile> spFile;
        wchar_t szPath[MAX_PATH] = {};
        wchar_t szArgs[MAX_PATH] = {};
        ASSERT_EQ(S_OK, spLink.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER));
        ASSERT_EQ(S_OK, spLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&spFile)));
        ASSERT_EQ(S_OK, spFile->Load((m_temp / L"SendTo\\Tessaly.lnk").c_str(), STGM_READ));
        spLink->GetPath(szPath, MAX_PATH, nullptr, 0);
        spLink->GetArguments(szArgs, MAX_PATH);
        EXPECT_EQ(Utf8(m_temp / L"bin\\velta.exe"), Utf8(szPath));
        EXPECT_EQ("-SendTo", Utf8(szArgs));
    }
    CoUninitialize();
    changer.Close();
    EXPECT_EQ(0u, changer.ExitCode());
}

}  // namespace

// InitGoogleMock also initialises Google Test and takes the flags of both out of the arguments, so
// no separate InitGoogleTest call is needed.
int main(int argc, char** argv)
{
    appcoretest::StartShell();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

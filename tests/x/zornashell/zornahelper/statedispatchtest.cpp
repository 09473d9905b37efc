#include "statedispatchtest.h"

#include "commandlineoption.h"
#include "threadmanage/asynccaller.h"

namespace statetest {

namespace {

constexpr int kPumpCount = 100;

// The update step's wait: recorded in order with everything else, never slept.
VOID WINAPI RecordSleep(DWORD dwMilliseconds)
{
    neighbours::Record(L"Sleep " + std::to_wstring(dwMilliseconds));
}

// Explorer as the sync folder's opening sees it: no window shows the folder yet, so it is
// opened with the shell; recorded as "Explorer <path>".
HRESULT NoFolderWindow(LPCITEMIDLIST, HWND*)
{
    return S_FALSE;
}

HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT)
{
    neighbours::Record(L"Explorer " + std::wstring(szFile ? szFile : L"(null)"));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // above 32: success
}

HRESULT RecordSelect(LPCITEMIDLIST)
{
    neighbours::Record(L"Explorer select");
    return S_OK;
}

void NoActivate(HWND, int) {}

}  // namespace

void RecordingReciver::OnStateChanged(const ZornaState* pZornaState)
{
    neighbours::Record(L"Reciver " + m_strName + L" " + std::to_wstring(pZornaState->eType));
    if (onCall)
        onCall();
}

StateDispatchTest::StateDispatchTest() : m_strShellExtLog(m_temp / L"shellext.log")
{
    m_shell = {&NoFolderWindow, &RecordOpen, &RecordSelect, &NoActivate};
    SetExplorerShell(&m_shell);
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", m_strShellExtLog.c_str());
    g_CmdLineOption.Parse(L"velta.exe");
    m_app.onExitApp = [] {
        neighbours::Record(L"IShellApp::ExitApp");
        return S_OK;
    };
    m_mainDlg.CreateMainWindow(&m_app);
}

StateDispatchTest::~StateDispatchTest()
{
    Stop();
    m_mainDlg.DestroyMainWindow();
    // The quit message the window's end posts belongs to no loop here.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    g_CmdLineOption.Parse(L"");
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", nullptr);
    SetExplorerShell(nullptr);
}

void StateDispatchTest::Start(const std::string& timeline, const std::string& extra)
{
    Stop();
    // The old files first: their end clears the variables that name them.
    m_pFiles.reset();
    m_pFiles.reset(new veltatest::CStandInFiles);
    m_pFiles->SetScenario(R"({"pipe": {"serve": false}, "timeline": )" + timeline + (extra.empty() ? "" : ", ") +
                          extra + "}");
    std::wstring strConfig = m_pFiles->Folder() + L"config\\";
    CreateDirectoryW(strConfig.c_str(), nullptr);
    m_pGateway.reset(new CZornahelper);
    m_pGateway->SetStartupInfo(strConfig.c_str(), L"velta.exe");
    ASSERT_EQ(S_OK, m_pGateway->Init(&m_app));
    ASSERT_EQ(S_OK, m_pGateway->SetMainWnd(m_mainDlg.m_hWnd));
    ASSERT_TRUE(m_pGateway->IsInited());
    m_pThreads.reset(new CThreadManage);
    m_pThreads->Init(2);
    m_pDispatch.reset(new CZornaStateDispatch(&m_mainDlg, *m_pGateway, *m_pThreads));
    m_pDispatch->SetSleepFunc(&RecordSleep);
    neighbours::Clear();
}

void StateDispatchTest::StartUnbound()
{
    Stop();
    m_pGateway.reset(new CZornahelper);
    m_pThreads.reset(new CThreadManage);
    m_pThreads->Init(2);
    m_pDispatch.reset(new CZornaStateDispatch(&m_mainDlg, *m_pGateway, *m_pThreads));
    neighbours::Clear();
}

void StateDispatchTest::Stop()
{
    // The dispatcher first (it waits for its award check), then the pool, then the engine. The
    // balloons' contexts go with it: they point at it.
    m_pDispatch.reset();
    neighbours::ClearBalloonContexts();
    if (m_pThreads)
        m_pThreads->TerminateAll();
    m_pThreads.reset();
    if (m_pGateway && m_pGateway->IsInited())
        m_pGateway->UnInit();
    m_pGateway.reset();
}

HRESULT StateDispatchTest::Tick()
{
    m_nMark = neighbours::Entries().size();
    return m_pDispatch->Poll();
}

std::vector<std::string> StateDispatchTest::Calls() const
{
    std::vector<std::wstring> entries = neighbours::Entries();
    std::vector<std::string> calls;
    for (size_t i = m_nMark; i < entries.size(); ++i) {
        if (entries[i].compare(0, 30, L"CMainDlg::NotifyStateListener ") != 0)
            calls.push_back(appcoretest::Utf8(entries[i]));
    }
    return calls;
}

void StateDispatchTest::Pump()
{
    PumpMessages(nullptr, kPumpCount);
}

int StateDispatchTest::Answer(size_t nContext, int nResult)
{
    std::vector<CBalloonContext*> contexts = neighbours::BalloonContexts();
    EXPECT_LT(nContext, contexts.size());
    if (nContext >= contexts.size())
        return -1;
    m_nMark = neighbours::Entries().size();
    int nRet = contexts[nContext]->OnResult(nResult, 0, 0);
    Pump();
    return nRet;
}

bool StateDispatchTest::WaitAwardCheck(UINT nCheck)
{
    // The dispatcher's pool runs nothing else: its jobs are the award checks, numbered from 1.
    return m_pThreads->WaitTask(nCheck, kWaitMs) != FALSE;
}

std::vector<Json::Value> StateDispatchTest::EngineCalls(const char* szKind, const char* szName) const
{
    return m_pFiles ? m_pFiles->CallLog(szKind, szName) : std::vector<Json::Value>();
}

void StateDispatchTest::SetSyncRoot(const std::wstring& strPath)
{
    appcoretest::RegPutText(L"Software\\Velta", L"SyncRoot", strPath.c_str());
}

}  // namespace statetest

// The state dispatcher's tests: a gateway bound to the stand-in engine velta.dll playing a timeline
// of state records, the test implementations of the main window (a real hidden window) and of the
// balloon manager, and a thread pool of the test's own for the award check. Each tick is one call
// of Poll, as timer 1 makes it; what the neighbours were asked during it is read back in order.
#pragma once

#include "appcoretest.h"
#include "fakeshellapp.h"
#include "outside/velta/veltastandin.h"

#include "balloon/balloonmanager.h"
#include "dlg/maindlg.h"
#include "threadmanage/threadmanage.h"
#include "zornahelper/zornastatedispatch.h"
#include "zornashell_hlp.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace statetest {

// The string table's texts as the neighbours receive them (UTF-8 here).
constexpr char kTipInitializing[] = "初期化しています...お待ちください";
constexpr char kTipLogining[] = "Tessalyにログインしています";
constexpr char kTipIndexing[] = "ファイルを更新しています";
constexpr char kPleaseLogin[] = "ログインしてください";
constexpr char kTipConnecting[] = "サーバーに接続中です...";
constexpr char kTipSynced[] = "Tessalyの同期が完了しました。";
constexpr char kTipMaintenance[] = "サーバーメンテナンス中です...";
constexpr char kTipPaused[] = "同期を一時停止しました。";
constexpr char kTipOffline[] = "インターネットに接続されていないため、Tessalyは同期できません。";

// A receiver that records "Reciver <name> <type>"; onCall runs inside the call.
class RecordingReciver : public IZornaStateReciver {
public:
    explicit RecordingReciver(const wchar_t* szName) : m_strName(szName) {}
    void OnStateChanged(const ZornaState* pZornaState) override;
    std::function<void()> onCall;

private:
    std::wstring m_strName;
};

class StateDispatchTest : public appcoretest::AppCoreTest {
protected:
    static constexpr DWORD kWaitMs = 30000;  // a bound for what must happen, never a measure

    StateDispatchTest();
    ~StateDispatchTest() override;

    // Binds a gateway of its own to the stand-in playing the timeline (a JSON array; extra: further
    // members of the scenario, such as "account" or "replies") and makes the dispatcher. A second
    // call ends the first session.
    void Start(const std::string& timeline, const std::string& extra = std::string());
    // The dispatcher with a gateway that is never bound.
    void StartUnbound();
    void Stop();

    // One tick of the state timer: Poll's result. Calls() then holds what the neighbours were
    // asked during it.
    HRESULT Tick();
    // The entries since the last tick began, UTF-8, without the state listener's (one per tick,
    // checked on its own).
    std::vector<std::string> Calls() const;
    // Handles the main window's posted messages.
    void Pump();
    // The nth balloon context (0 first) answered as the user would.
    int Answer(size_t nContext, int nResult);
    // Waits until the nth award check (1 first) has ended.
    bool WaitAwardCheck(UINT nCheck);

    // The stand-in's call log: the calls of one kind ("adapter", "export") and name.
    std::vector<Json::Value> EngineCalls(const char* szKind, const char* szName) const;

    // The sync folder the user has chosen (none until set).
    void SetSyncRoot(const std::wstring& strPath);

    std::unique_ptr<veltatest::CStandInFiles> m_pFiles;
    GatewayShellApp m_app;
    std::unique_ptr<CZornahelper> m_pGateway;
    std::unique_ptr<CThreadManage> m_pThreads;
    CMainDlg m_mainDlg;
    std::unique_ptr<CZornaStateDispatch> m_pDispatch;
    ExplorerShell m_shell;
    std::wstring m_strShellExtLog;

private:
    size_t m_nMark = 0;
};

}  // namespace statetest

/*
 * Lets balloon tests run a message loop, play a JSON scenario through an engine and see which
 * windows are up. Values built with Record and Array go into a scenario, which CEngine turns into
 * text with Json before its gateway starts. CNotifyWindow passes balloon requests to the manager
 * or records them, which for posted messages happens only while the owning thread pumps.
 * OwnedVisibleWindows likewise sees only the calling thread's windows, so tests pump and search on
 * the thread that made them.
 */
#include "balloontest.h"

namespace balloontest {

std::string Utf8(const wchar_t* text)
{
    return logtest::Utf8(text ? text : L"");
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD dwBoundMs)
{
    // The unsigned subtraction below stays right when the tick count wraps. The condition is
    // tested before the bound, so it gets at least one try even with a bound of 0.
    const DWORD dwStart = GetTickCount();
    for (;;) {
        Pump();
        if (condition())
            return true;
        if (GetTickCount() - dwStart > dwBoundMs)
            return false;
        // Waking after 10 ms at the latest lets the loop notice a condition that another thread
        // fulfils without sending a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

Json::Value Record(const char* szName, const char* szPath, const char* szAction, const char* szTime, double dSize,
                   int bUpload)
{
    Json::Value record;
    record["name"] = szName;
    record["path"] = szPath;
    record["action"] = szAction;
    record["time"] = szTime;
    record["size"] = dSize;
    record["upload"] = bUpload;
    return record;
}

Json::Value Array(std::initializer_list<Json::Value> values)
{
    // Typed as an array from the start, so that an empty list gives [] and not null.
    Json::Value array(Json::arrayValue);
    for (const Json::Value& value : values)
        array.append(value);
    return array;
}

std::string Json(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

HRESULT CEngine::CApp::AddRecentRecord(const RecentSyncRecord* pRecord)
{
    if (m_engine.onRecord)
        m_engine.onRecord(pRecord);
    return CFakeShellApp::AddRecentRecord(pRecord);
}

CEngine::CEngine(const Json::Value& scenario) : m_app(*this)
{
    Json::Value full = scenario;
    // Set on a copy after the scenario's own values, so it overrides whatever the test wrote
    // there.
    full["pipe"]["serve"] = false;
    m_files.SetScenario(Json(full));
    const std::wstring strConfig = m_files.Folder() + L"config\\";
    CreateDirectoryW(strConfig.c_str(), nullptr);
    m_gateway.SetStartupInfo(strConfig.c_str(), L"velta.exe");
    EXPECT_EQ(S_OK, m_gateway.Init(&m_app));
    EXPECT_EQ(S_OK, m_gateway.SetMainWnd(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234))));
}

CEngine::~CEngine()
{
    // The engine's threads stop before the application object goes.
    m_gateway.UnInit();
}

CNotifyWindow::CNotifyWindow()
{
    Create(nullptr, CRect(0, 0, 10, 10), L"BalloonTestNotify");
}

CNotifyWindow::~CNotifyWindow()
{
    // The window procedure works through this object, so the window has to go first.
    if (IsWindow())
        DestroyWindow();
}

LRESULT CNotifyWindow::OnPrivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (uMsg == WM_MAIN_SHOWBALLOON && m_pManager)
        return m_pManager->OnBalloonRequest(uMsg, wParam, lParam);
    // Without a manager, a balloon request is recorded here like the other messages.
    m_messages.push_back({uMsg, wParam});
    return 0;
}

LRESULT CNotifyWindow::OnCommand(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    m_messages.push_back({uMsg, wParam});
    return 0;
}

namespace {

struct OwnedSearch {
    HWND hOwner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOwned(HWND hWnd, LPARAM lParam)
{
    OwnedSearch* pSearch = reinterpret_cast<OwnedSearch*>(lParam);
    if (GetWindow(hWnd, GW_OWNER) == pSearch->hOwner && IsWindowVisible(hWnd))
        pSearch->found.push_back(hWnd);
    // TRUE keeps the enumeration going, so that several balloons of one owner are all found.
    return TRUE;
}

}  // namespace

std::vector<HWND> OwnedVisibleWindows(HWND hOwner)
{
    OwnedSearch search = {hOwner, {}};
    EnumThreadWindows(GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::unique_ptr<atltest::PixelCanvas> PrintClient(HWND hWnd)
{
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    std::unique_ptr<atltest::PixelCanvas> pCanvas(new atltest::PixelCanvas(rc.right, rc.bottom, RGB(0, 0, 0)));
    SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pCanvas->Dc()), PRF_CLIENT);
    return pCanvas;
}

}  // namespace balloontest

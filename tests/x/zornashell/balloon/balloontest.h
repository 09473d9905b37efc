// Shared pieces of the balloons' tests: a fixture with HKEY_CURRENT_USER, the log and GDI+ of its
// own; the engine stand-in bound to a gateway of the test's own; a notify window that hands the
// balloon manager its requests and records the rest; pictures read back from a window.
#pragma once

#include "logtestsupport.h"
#include "outside/velta/fakeshellapp.h"
#include "platform/atltest.h"
#include "outside/velta/veltastandin.h"
#include "support/testsupport.h"

#include "balloon/balloonmanager.h"
#include "dlg/mainwndmsg.h"
#include "skingui/gdiplusstartup.h"
#include "zornahelper/zornahelper.h"

#include <atlbase.h>
#include <atlstr.h>
#include <atltypes.h>
#include <atlwin.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace balloontest {

constexpr DWORD kBoundMs = 20000;  // a bound for what must happen, never a measure

std::string Utf8(const wchar_t* text);
inline std::string Utf8(const CString& text)
{
    return Utf8(text.GetString());
}

// Dispatches the thread's waiting messages.
void Pump();
// Pumps until the condition holds; false when the bound passed first.
bool PumpUntil(const std::function<bool()>& condition, DWORD dwBoundMs = kBoundMs);

// A sync activity record as the scenario writes it.
Json::Value Record(const char* szName, const char* szPath, const char* szAction = "", const char* szTime = "",
                   double dSize = 0, int bUpload = 0);
// A JSON array of values.
Json::Value Array(std::initializer_list<Json::Value> values);
std::string Json(const Json::Value& value);

// The stand-in velta.dll playing a scenario, bound to a gateway of the test's own. The engine's
// AddRecentRecord calls go to onRecord (on the engine's threads).
class CEngine {
public:
    explicit CEngine(const Json::Value& scenario);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    CZornahelper& Gateway() { return m_gateway; }
    std::vector<Json::Value> Calls(const char* szName) const { return m_files.CallLog("adapter", szName); }

    std::function<void(const RecentSyncRecord*)> onRecord;

private:
    class CApp : public veltatest::CFakeShellApp {
    public:
        explicit CApp(CEngine& engine) : m_engine(engine) {}
        HRESULT STDMETHODCALLTYPE AddRecentRecord(const RecentSyncRecord* pRecord) override;

    private:
        CEngine& m_engine;
    };

    veltatest::CStandInFiles m_files;
    CApp m_app;
    CZornahelper m_gateway;
};

// A hidden top-level window that stands for the main window: WM_MAIN_SHOWBALLOON goes to the
// manager it is given, everything else sent or posted to it is recorded (message, wParam).
class CNotifyWindow : public CWindowImpl<CNotifyWindow, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>> {
public:
    CNotifyWindow();
    ~CNotifyWindow() override;

    BEGIN_MSG_MAP(CNotifyWindow)
        MESSAGE_RANGE_HANDLER(WM_USER, WM_USER + 100, OnPrivate)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    struct Message {
        UINT uMsg;
        WPARAM wParam;
    };
    std::vector<Message> m_messages;
    CBalloonManager* m_pManager = nullptr;

private:
    LRESULT OnPrivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};

// The visible windows of this thread owned by hOwner.
std::vector<HWND> OwnedVisibleWindows(HWND hOwner);

// A window's client area as WM_PRINTCLIENT paints it.
std::unique_ptr<atltest::PixelCanvas> PrintClient(HWND hWnd);

// HKEY_CURRENT_USER, the log and GDI+ of the test's own. The trace level (the captured log) keeps
// every line.
class BalloonTest : public ::testing::Test {
protected:
    testsupport::UserKeyOverride m_user;
    logtest::CapturedLog m_log;
    CGdiPlusStartup m_gdiplus;
};

}  // namespace balloontest

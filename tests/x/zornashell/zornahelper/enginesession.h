// A gateway bound to the stand-in engine velta.dll beside the test program. The scenario the
// engine plays and the call log it writes live in the stand-in's temp folder; the log of the
// program goes to a temp folder too.
#pragma once

#include "zornahelper/zornahelper.h"

#include "fakeshellapp.h"
#include "logtestsupport.h"
#include "outside/velta/veltastandin.h"

#include <json/json.h>

#include <initializer_list>
#include <string>
#include <vector>

class EngineSession {
public:
    // scenario: the scenario file's JSON text.
    explicit EngineSession(const std::string& scenario);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Init, then SetMainWnd (which waits for the init thread): the engine is bound afterwards.
    HRESULT Bind();

    CZornahelper& Gateway() { return m_gateway; }
    GatewayShellApp& App() { return m_app; }
    logtest::CapturedLog& Log() { return m_log; }
    std::wstring ConfigPath() const { return m_files.Folder() + L"config\\"; }

    // The engine's call log in the order written; optionally of one kind ("export", "adapter",
    // "app", "tool").
    std::vector<Json::Value> Calls(const char* szKind = nullptr) const { return m_files.CallLog(szKind); }
    std::vector<std::string> Names(const char* szKind) const;

    static HWND MainWnd() { return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)); }
    // What the program hands on: the command line after the program name.
    static constexpr wchar_t kCmdLine[] = L"-AutoRun";

private:
    veltatest::CStandInFiles m_files;
    logtest::CapturedLog m_log;
    GatewayShellApp m_app;
    CZornahelper m_gateway;
};

// A JSON array of arguments written inline: Args({1, "a", nullptr}).
Json::Value Args(std::initializer_list<Json::Value> values);

// A gateway bound to the stand-in engine velta.dll beside the test program. The scenario the
// engine plays and the call log it writes live in a temp folder of the session, named to the
// engine through its environment variables; the log of the program goes there too.
#pragma once

#include "zornahelper/zornahelper.h"

#include "fakeshellapp.h"
#include "logtestsupport.h"
#include "support/testsupport.h"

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
    FakeShellApp& App() { return m_app; }
    logtest::CapturedLog& Log() { return m_log; }
    const testsupport::TempFolder& Folder() const { return m_temp; }

    // The engine's call log, one record a line, in the order written; optionally of one kind
    // ("export", "adapter", "app", "tool").
    std::vector<Json::Value> Calls(const char* szKind = nullptr) const;
    // The names of the records of one kind, in order.
    std::vector<std::string> Names(const char* szKind) const;
    // The last adapter record, or null.
    Json::Value LastAdapterCall() const;

    static HWND MainWnd() { return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)); }
    static constexpr wchar_t kCmdLine[] = L"velta.exe -AutoRun";

private:
    testsupport::TempFolder m_temp;
    logtest::CapturedLog m_log;
    FakeShellApp m_app;
    CZornahelper m_gateway;
};

// An owned kernel handle (events, threads) of a test.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h = nullptr) : m_h(h) {}
    ~ScopedHandle() { Reset(nullptr); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    void Reset(HANDLE h)
    {
        if (m_h)
            CloseHandle(m_h);
        m_h = h;
    }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// A JSON array of arguments written inline: Args({1, "a", nullptr}).
Json::Value Args(std::initializer_list<Json::Value> values);

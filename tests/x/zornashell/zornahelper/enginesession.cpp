/*
 * Prepares a gateway and its scenario before any engine call, binds it on request and shuts it
 * down on destruction.
 */
#include "enginesession.h"

EngineSession::EngineSession(const std::string& scenario)
{
    m_files.SetScenario(scenario);
    CreateDirectoryW(ConfigPath().c_str(), nullptr);
    m_gateway.SetStartupInfo(ConfigPath().c_str(), kCmdLine);
}

EngineSession::~EngineSession()
{
    // The engine's worker stops before the application object goes.
    m_gateway.UnInit();
}

HRESULT EngineSession::Bind()
{
    HRESULT hr = m_gateway.Init(&m_app);
    // Init succeeds even when the engine's own start fails on its thread; that failure surfaces
    // here.
    if (SUCCEEDED(hr))
        hr = m_gateway.SetMainWnd(MainWnd());
    return hr;
}

std::vector<std::string> EngineSession::Names(const char* szKind) const
{
    std::vector<std::string> names;
    // A record without a name yields an empty string, so positions still match Calls.
    for (const Json::Value& record : Calls(szKind))
        names.push_back(record["name"].asString());
    return names;
}

Json::Value Args(std::initializer_list<Json::Value> values)
{
    Json::Value array(Json::arrayValue);
    for (const Json::Value& value : values)
        array.append(value);
    return array;
}

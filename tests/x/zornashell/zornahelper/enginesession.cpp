#include "enginesession.h"

#include <sstream>

namespace {

constexpr wchar_t kScenarioVariable[] = L"VELTA_SCENARIO";
constexpr wchar_t kCallLogVariable[] = L"VELTA_CALLLOG";

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

EngineSession::EngineSession(const std::string& scenario)
{
    WriteFileBytes(m_temp / L"scenario.json", scenario);
    SetEnvironmentVariableW(kScenarioVariable, (m_temp / L"scenario.json").c_str());
    SetEnvironmentVariableW(kCallLogVariable, (m_temp / L"calls.log").c_str());
    CreateDirectoryW((m_temp / L"config").c_str(), nullptr);
    m_gateway.SetStartupInfo((m_temp / L"config\\").c_str(), kCmdLine);
}

EngineSession::~EngineSession()
{
    // The engine's worker stops before the application object goes.
    m_gateway.UnInit();
    SetEnvironmentVariableW(kScenarioVariable, nullptr);
    SetEnvironmentVariableW(kCallLogVariable, nullptr);
}

HRESULT EngineSession::Bind()
{
    HRESULT hr = m_gateway.Init(&m_app);
    if (SUCCEEDED(hr))
        hr = m_gateway.SetMainWnd(MainWnd());
    return hr;
}

std::vector<Json::Value> EngineSession::Calls(const char* szKind) const
{
    std::vector<Json::Value> records;
    std::istringstream file(testsupport::ReadFileBytes(m_temp / L"calls.log"));
    std::string line;
    Json::CharReaderBuilder builder;
    while (std::getline(file, line)) {
        Json::Value record;
        std::string errors;
        std::istringstream stream(line);
        if (!Json::parseFromStream(builder, stream, &record, &errors))
            record = Json::Value("unreadable: " + line);
        if (!szKind || (record.isObject() && record["kind"].asString() == szKind))
            records.push_back(record);
    }
    return records;
}

std::vector<std::string> EngineSession::Names(const char* szKind) const
{
    std::vector<std::string> names;
    for (const Json::Value& record : Calls(szKind))
        names.push_back(record["name"].asString());
    return names;
}

Json::Value EngineSession::LastAdapterCall() const
{
    std::vector<Json::Value> calls = Calls("adapter");
    return calls.empty() ? Json::Value() : calls.back();
}

Json::Value Args(std::initializer_list<Json::Value> values)
{
    Json::Value array(Json::arrayValue);
    for (const Json::Value& value : values)
        array.append(value);
    return array;
}

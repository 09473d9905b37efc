/*
 * Connects the tests with the engine DLL and with the two files they exchange with it. Velta()
 * loads the library and finds its exports on first use. A CStandInFiles object names the log in an
 * environment variable, SetScenario writes a scenario and names it in another, and CallLog reads
 * back what was logged. A scenario has to be set before the export that should follow it is
 * called.
 */
#include "veltastandin.h"

#include <memory>
#include <sstream>

namespace veltatest {

const VeltaExports& Velta()
{
    // Runs once per process. A failed load is remembered too and not tried again. The library is
    // not freed here, so the pointers stay usable.
    static const VeltaExports s_exports = [] {
        VeltaExports e;
        e.hModule = LoadLibraryW((testsupport::BinDir() + kZornaLibraryName).c_str());
        if (!e.hModule)
            return e;
        // Through void*: GetProcAddress's own function type is not the export's.
        auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(e.hModule, name)); };
        e.pfnInitZorna = reinterpret_cast<PFN_InitZorna>(find(kInitZornaExport));
        e.pfnUnInitZorna = reinterpret_cast<PFN_UnInitZorna>(find(kUnInitZornaExport));
        e.pfnUpdateZorna = reinterpret_cast<PFN_UpdateZorna>(find(kUpdateZornaExport));
        e.pfnTryLogin = reinterpret_cast<PFN_TryLogin>(find(kTryLoginExport));
        e.pfnEnvRebuildAfterUpdate = reinterpret_cast<PFN_EnvRebuildAfterUpdate>(find(kEnvRebuildAfterUpdateExport));
        e.pfnShowCrashReport = reinterpret_cast<PFN_ShowCrashReport>(find(kShowCrashReportExport));
        e.pfnPopupDisk = reinterpret_cast<PFN_PopupDisk>(find(kPopupDiskExport));
        e.pfnDoUacPrivilege = reinterpret_cast<PFN_DoUacPrivilege>(find(kDoUacPrivilegeExport));
        return e;
    }();
    return s_exports;
}

CStandInFiles::CStandInFiles()
{
    SetEnvironmentVariableW(L"VELTA_CALLLOG", (m_temp / L"calllog.jsonl").c_str());
    // Starts without a scenario, even if the process was started with one.
    SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
}

CStandInFiles::~CStandInFiles()
{
    SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
}

void CStandInFiles::SetScenario(const std::string& json)
{
    const std::wstring path = m_temp / L"scenario.json";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, json.data(), static_cast<DWORD>(json.size()), &written, nullptr);
        // The file is opened without sharing, so it has to be closed before anyone else can read
        // it.
        CloseHandle(file);
    }
    SetEnvironmentVariableW(L"VELTA_SCENARIO", path.c_str());
}

// A null kind or name matches every record. The whole file is read again on each call, and the
// records keep the order of its lines.
std::vector<Json::Value> CStandInFiles::CallLog(const char* kind, const char* name) const
{
    std::vector<Json::Value> records;
    std::istringstream lines(testsupport::ReadFileBytes(m_temp / L"calllog.jsonl"));
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (std::string line; std::getline(lines, line);) {
        Json::Value record;
        // Lines that are not complete JSON are skipped and do not fail the test.
        if (!reader->parse(line.data(), line.data() + line.size(), &record, nullptr))
            continue;
        if (kind && record["kind"].asString() != kind)
            continue;
        if (name && record["name"].asString() != name)
            continue;
        records.push_back(record);
    }
    return records;
}

}  // namespace veltatest

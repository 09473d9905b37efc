// Helpers for tests against the engine stand-in velta.dll: its exports, loaded by full path from
// the test's own folder, and a temp folder holding a scenario file and the call log, named through
// VELTA_SCENARIO and VELTA_CALLLOG while the object lives.
#pragma once

#include "support/testsupport.h"
#include "zornahelper/zornaexports.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace veltatest {

struct VeltaExports {
    HMODULE hModule = nullptr;
    PFN_InitZorna pfnInitZorna = nullptr;
    PFN_UnInitZorna pfnUnInitZorna = nullptr;
    PFN_UpdateZorna pfnUpdateZorna = nullptr;
    PFN_TryLogin pfnTryLogin = nullptr;
    PFN_EnvRebuildAfterUpdate pfnEnvRebuildAfterUpdate = nullptr;
    PFN_ShowCrashReport pfnShowCrashReport = nullptr;
    PFN_PopupDisk pfnPopupDisk = nullptr;
    PFN_DoUacPrivilege pfnDoUacPrivilege = nullptr;
};

// Loaded once per process and never freed, as the program keeps it: the engine's worker thread
// may outlive a test's last call.
const VeltaExports& Velta();

class CStandInFiles {
public:
    CStandInFiles();
    ~CStandInFiles();
    CStandInFiles(const CStandInFiles&) = delete;
    CStandInFiles& operator=(const CStandInFiles&) = delete;

    // Writes the scenario (JSON text) and points VELTA_SCENARIO at it.
    void SetScenario(const std::string& json);
    const std::wstring& Folder() const { return m_temp.Path(); }

    // The call log's records in order; with a kind (and a name), only those.
    std::vector<Json::Value> CallLog(const char* kind = nullptr, const char* name = nullptr) const;

private:
    testsupport::TempFolder m_temp;
};

}  // namespace veltatest

// Loading the engine library: a missing library or export stops Init at that step with its check
// line, no init thread is started, and the exports found before it stay set.
#include "zornahelper/zornahelper.h"

#include "outside/velta/fakeshellapp.h"
#include "loglines.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GatewayBinding, MissingLibraryOrExportStopsInitAtThatStep)
{
    const std::string kInitFailed = "W ERROR_CHECK_COM hr = 80004005: hr";
    struct Case {
        const char* folder;  // under bin/partialengine/, or none at all
        std::string check;
        HRESULT hrUnInit;    // the library's own answer once UnInitZorna was found before the stop
    } cases[] = {
        {"nolibrary", "W ERROR_CHECK_BOOLEX:m_hMod", E_FAIL},
        {"InitZorna", "W ERROR_CHECK_BOOLEX:m_pfnInitZorna", E_FAIL},
        {"UnInitZorna", "W ERROR_CHECK_BOOLEX:m_pfnTermZorna", E_FAIL},
        {"EnvRebuildAfterUpdate", "W ERROR_CHECK_BOOLEX:m_pfnEnvRebuldAfterUpdate", E_NOTIMPL},
        {"TryLogin", "W ERROR_CHECK_BOOLEX:m_pfnTryLogin", E_NOTIMPL},
        {"UpdateZorna", "W ERROR_CHECK_BOOLEX:m_pfnUpdateZorna", E_NOTIMPL},
    };
    for (const Case& c : cases) {
        logtest::CapturedLog log;
        veltatest::CFakeShellApp app;
        CZornahelper gateway;
        std::wstring folder = testsupport::BinDir() + L"partialengine\\";
        folder += std::wstring(c.folder, c.folder + strlen(c.folder)) + L"\\";
        gateway.SetEngineFolder(folder.c_str());

        EXPECT_EQ(E_FAIL, gateway.Init(&app)) << c.folder;
        EXPECT_EQ((std::vector<std::string>{c.check, kInitFailed}), LogLines(log)) << c.folder;
        EXPECT_FALSE(log.Contains("CTraceStack In, CZornahelper::_StartInitZorna() : (null)")) << c.folder;
        EXPECT_EQ(0, gateway.IsInited());
        // The exports found before the stop stay set: UnInit reaches UnInitZorna when it was found.
        EXPECT_EQ(c.hrUnInit, gateway.UnInit()) << c.folder;
    }
}

}  // namespace

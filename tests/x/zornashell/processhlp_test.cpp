/*
 * Checks lookup by file name, path query, kill and polite ending of processes against real child
 * processes started from the fixture's temp folder. Started() is asserted before a child's id is
 * used, so a failed start ends the test instead of passing on a meaningless id.
 */
#include "processhlp.h"

#include "appcoretest.h"

using appcoretest::AppCoreTest;
using appcoretest::FakeInstance;
using appcoretest::Utf8;

namespace {

class ProcessTest : public AppCoreTest {};

TEST_F(ProcessTest, FindProcessMatchesTheFileNameNotPartOfThePath)
{
    std::wstring strName = testsupport::UniqueName(L"velta_find") + L".exe";
    EXPECT_EQ(0u, FindProcess(strName.c_str(), TRUE));
    // The decoy's name ends with the searched one, so a comparison of path endings would find it;
    // 0 shows that the whole file name must match.
    FakeInstance contains(m_temp, L"x" + strName, FakeInstance::kObey);
    ASSERT_TRUE(contains.Started());
    EXPECT_EQ(0u, FindProcess(strName.c_str(), TRUE));

    FakeInstance instance(m_temp, strName, FakeInstance::kObey);
    ASSERT_TRUE(instance.Started());
    // The file on disk has the name in its original case, so a match on the upper-case form needs
    // a comparison that ignores case.
    CString strUpper(strName.c_str());
    strUpper.MakeUpper();
    EXPECT_EQ(instance.Id(), FindProcess(strUpper, TRUE));

    // This process is found when it is not skipped, and never when it is.
    EXPECT_NE(GetCurrentProcessId(), FindProcess(L"zornashell_core_test.exe", TRUE));
    EXPECT_NE(0u, FindProcess(L"zornashell_core_test.exe", FALSE));
}

TEST_F(ProcessTest, PathOfAProcessAndKillProcess)
{
    wchar_t szPath[MAX_PATH] = {};
    wchar_t szOwn[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szOwn, MAX_PATH);
    EXPECT_EQ(wcslen(szOwn), GetProcessPath(GetCurrentProcessId(), szPath, MAX_PATH));
    EXPECT_EQ(0, _wcsicmp(szOwn, szPath));
    EXPECT_EQ(0u, GetProcessPath(0xFFFFFFF0, szPath, MAX_PATH));

    FakeInstance victim(m_temp, L"victim.exe", FakeInstance::kIgnore);
    ASSERT_TRUE(victim.Started());
    KillProcess(victim.Id());
    EXPECT_EQ(0u, victim.EndedWith());
}

TEST_F(ProcessTest, EndOtherInstanceAsksFirstAndLeavesOthersAlone)
{
    FakeInstance obeying(m_temp, L"velta_end.exe", FakeInstance::kObey);
    FakeInstance stranger(m_temp, L"stranger.exe", FakeInstance::kObey);
    ASSERT_TRUE(obeying.Started() && stranger.Started());
    // S_FALSE covers two refusals: an id whose process has another file name, and the calling
    // process itself even under its right name.
    EXPECT_EQ(S_FALSE, EndOtherInstance(stranger.Id(), L"velta_end.exe", 0));
    EXPECT_EQ(S_FALSE, EndOtherInstance(GetCurrentProcessId(), L"zornashell_core_test.exe", 0));
    EXPECT_EQ(S_OK, EndOtherInstance(obeying.Id(), L"velta_end.exe", 30000));
    EXPECT_EQ(FakeInstance::kObeyExitCode, obeying.EndedWith(0));  // gone before the call returned
    EXPECT_TRUE(stranger.Running());
}

}  // namespace

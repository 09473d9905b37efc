// The cache folder's check: only the engine's own cache folder, in its plain absolute form, passes;
// every other folder (and the clean-up with it) is refused before anything is deleted.
#include "dlg/cleanup/cachefolder.h"

#include "maintenancetest.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using maintenancetest::MakeFile;
using maintenancetest::Utf8;

class CacheFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_strCache = m_temp / L"cache";
        m_strSync = m_temp / L"sync";
        ::CreateDirectoryW(m_strCache.c_str(), nullptr);
        ::CreateDirectoryW(m_strSync.c_str(), nullptr);
        ::CreateDirectoryW((m_strSync + L"\\inner").c_str(), nullptr);
        ::CreateDirectoryW((m_temp / L"program").c_str(), nullptr);
        MakeFile(m_temp / L"afile");
        m_facts.strEnginePath = m_strCache.c_str();
        m_facts.strSyncRoot = (m_strSync + L"\\").c_str();
        m_facts.strProgramFolder = (m_temp / L"program\\").c_str();
        m_facts.strConfigFolder = (m_temp / L"config\\").c_str();
    }

    testsupport::TempFolder m_temp;
    std::wstring m_strCache;
    std::wstring m_strSync;
    CacheFolderFacts m_facts;
};

TEST_F(CacheFolderTest, OnlyTheEnginesCacheFolderPassesWithOneTrailingBackslash)
{
    for (const std::wstring& strGiven : {m_strCache, m_strCache + L"\\"}) {
        CString strFolder;
        EXPECT_EQ(S_OK, CheckCacheFolder(strGiven.c_str(), m_facts, &strFolder)) << Utf8(strGiven);
        EXPECT_EQ(m_strCache + L"\\", std::wstring(strFolder.GetString()));
    }
    // The engine may spell it with a trailing backslash or in other letter case.
    m_facts.strEnginePath = CString((m_strCache + L"\\").c_str()).MakeUpper();
    CString strFolder;
    EXPECT_EQ(S_OK, CheckCacheFolder(m_strCache.c_str(), m_facts, &strFolder));
}

TEST_F(CacheFolderTest, HostileFoldersAreRefused)
{
    struct Row {
        const char* szWhat;
        std::wstring strFolder;
        std::wstring strEngine;  // what the engine names ("" = the folder itself)
    };
    const std::wstring strDrive = m_temp.Path().substr(0, 3);
    const Row rows[] = {
        {"empty", L"", L"x"},
        {"relative", L"cache", L""},
        {"dot relative", L".\\cache", L""},
        {"rooted without drive", L"\\cache", L""},
        {"drive root", strDrive, L""},
        {"drive letter only", strDrive.substr(0, 2), L""},
        {"sync folder", m_strSync, L""},
        {"inside the sync folder", m_strSync + L"\\inner", L""},
        {"parent steps", m_strSync + L"\\inner\\..", L""},
        {"forward slashes", m_temp.Path() + L"cache/", L""},
        {"missing folder", m_temp / L"nothere", L""},
        {"a file", m_temp / L"afile", L""},
        {"program folder", m_temp / L"program", L""},
        {"not the engine's folder", m_temp / L"program", m_strCache},
        {"sibling sharing the prefix", m_strCache, m_strCache + L"2"},
        {"device path", L"\\\\?\\" + m_strCache, L""},
    };
    for (const Row& row : rows) {
        CacheFolderFacts facts = m_facts;
        if (facts.strProgramFolder.CompareNoCase((row.strFolder + L"\\").c_str()) != 0)
            facts.strProgramFolder = L"C:\\Program Files\\Tessaly\\";
        facts.strEnginePath = (row.strEngine.empty() ? row.strFolder : row.strEngine).c_str();
        CString strFolder = L"left over";
        EXPECT_EQ(E_INVALIDARG, CheckCacheFolder(row.strFolder.c_str(), facts, &strFolder)) << row.szWhat;
        EXPECT_TRUE(strFolder.IsEmpty()) << row.szWhat;
    }
}

TEST_F(CacheFolderTest, ConfigurationFolderAndEngineFailureAreRefused)
{
    m_facts.strConfigFolder = m_strCache.c_str();
    CString strFolder;
    EXPECT_EQ(E_INVALIDARG, CheckCacheFolder(m_strCache.c_str(), m_facts, &strFolder));

    // Through the host: an engine that names no folder refuses even the right one.
    maintenancetest::FakeHost& host = maintenancetest::Host();
    host.Reset();
    host.strCachePath = m_strCache.c_str();
    host.hrCachePath = E_FAIL;
    EXPECT_EQ(E_INVALIDARG, ResolveCacheFolder(m_strCache.c_str(), &strFolder));
    host.hrCachePath = S_OK;
    host.strSyncRoot = m_strCache.c_str();
    EXPECT_EQ(E_INVALIDARG, ResolveCacheFolder(m_strCache.c_str(), &strFolder));
    host.strSyncRoot.Empty();
    EXPECT_EQ(S_OK, ResolveCacheFolder(m_strCache.c_str(), &strFolder));
}

}  // namespace

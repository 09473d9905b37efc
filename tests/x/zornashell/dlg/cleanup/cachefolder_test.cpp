// The cache folder's check: only the engine's own cache folder, in its plain absolute form, passes;
// every other folder (and the clean-up with it) is refused before anything is deleted.
#include "dlg/cleanup/cachefolder.h"

#include "maintenancetest.h"
#include "support/testsupport.h"
#include "support/xplinks.h"

#include <gtest/gtest.h>

#include <memory>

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

// The sync folder under its other names: the 8.3 short name, and links to it or to its parent.
TEST_F(CacheFolderTest, OtherNamesOfTheSyncFolderAreRefused)
{
    const std::wstring strHome = m_temp / L"home";
    const std::wstring strSync = strHome + L"\\SynchronisedFiles";  // long enough for a short name
    ::CreateDirectoryW(strHome.c_str(), nullptr);
    ::CreateDirectoryW(strSync.c_str(), nullptr);
    ::CreateDirectoryW((strSync + L"\\inner").c_str(), nullptr);
    wchar_t szShort[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameW(strSync.c_str(), szShort, MAX_PATH));
    const std::wstring strShort = szShort;
    ASSERT_NE(0, _wcsicmp(strShort.c_str(), strSync.c_str())) << "the folder has a short name of its own";
    const testsupport::FolderLink toSync(m_temp / L"tosync", strSync);
    const testsupport::FolderLink toParent(m_temp / L"tohome", strHome);
    const testsupport::FolderLink intoSync(m_temp / L"intosync", strSync + L"\\inner");
    ASSERT_TRUE(toSync.Made()) << toSync.Kind();
    ASSERT_TRUE(toParent.Made()) << toParent.Kind();
    ASSERT_TRUE(intoSync.Made()) << intoSync.Kind();

    const struct {
        const char* szWhat;
        std::wstring strFolder;
    } rows[] = {
        {"short name", strShort},
        {"inside the short name", strShort + L"\\inner"},
        {"link to the sync folder", m_temp / L"tosync"},
        {"inside a link to the sync folder", m_temp / L"tosync\\inner"},
        {"the sync folder through a link to its parent", m_temp / L"tohome\\SynchronisedFiles"},
        {"inside it through a link to its parent", m_temp / L"tohome\\SynchronisedFiles\\inner"},
        {"a link to a folder inside it", m_temp / L"intosync"},
    };
    const testsupport::FolderLink toCache(m_temp / L"tocache", m_strCache);
    ASSERT_TRUE(toCache.Made());
    // Both ways of telling where a link leads: the final path, and on systems without it (Windows
    // XP) each link's reparse data.
    for (const bool bXp : {false, true}) {
        SCOPED_TRACE(bXp ? "reparse data" : "final path");
        std::unique_ptr<testsupport::XpLinks> xp;
        if (bXp) {
            xp.reset(new testsupport::XpLinks);
            xp->Set(m_temp / L"tosync", testsupport::ReparseData(testsupport::LinkKind::kJunction, strSync));
            xp->Set(m_temp / L"tohome", testsupport::ReparseData(testsupport::LinkKind::kJunction, strHome));
            xp->Set(m_temp / L"intosync", testsupport::ReparseData(testsupport::LinkKind::kJunction, strSync + L"\\inner"));
            xp->Set(m_temp / L"tocache", testsupport::ReparseData(testsupport::LinkKind::kJunction, m_strCache));
        }
        for (const auto& row : rows) {
            CacheFolderFacts facts = m_facts;
            facts.strSyncRoot = (strSync + L"\\").c_str();
            facts.strEnginePath = row.strFolder.c_str();
            CString strFolder = L"left over";
            EXPECT_EQ(E_INVALIDARG, CheckCacheFolder(row.strFolder.c_str(), facts, &strFolder))
                << row.szWhat << " (" << toSync.Kind() << ")";
            EXPECT_TRUE(strFolder.IsEmpty()) << row.szWhat;
        }
        // A link elsewhere is no alias of the sync folder.
        CacheFolderFacts facts = m_facts;
        facts.strSyncRoot = (strSync + L"\\").c_str();
        facts.strEnginePath = (m_temp / L"tocache").c_str();
        CString strFolder;
        EXPECT_EQ(S_OK, CheckCacheFolder((m_temp / L"tocache").c_str(), facts, &strFolder));
    }
}

// A sync folder at the root of a subst drive holds that drive's folder, not the whole volume
// behind it: the cache beside it is cleaned, a folder inside it is not.
TEST_F(CacheFolderTest, ASyncFolderAtASubstDrivesRootHoldsOnlyItsFolder)
{
    const testsupport::SubstDrive subst(m_strSync);
    ASSERT_TRUE(subst.Made());
    m_facts.strSyncRoot = subst.Root().c_str();
    CString strFolder;
    EXPECT_EQ(S_OK, CheckCacheFolder(m_strCache.c_str(), m_facts, &strFolder));
    m_facts.strEnginePath = (m_strSync + L"\\inner").c_str();
    EXPECT_EQ(E_INVALIDARG, CheckCacheFolder(m_facts.strEnginePath, m_facts, &strFolder));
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

// Whether a folder lies in another by any of its names, on both ways a system answers where a link
// leads: the final path of an opened folder (Windows Vista on) and, where that cannot be asked
// (Windows XP), the reparse data of each link on the path; and which drive roots hold their whole
// volume.
#include "common/folderidentity.h"

#include "support/testsupport.h"
#include "support/xplinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using testsupport::FolderLink;
using testsupport::LinkKind;
using testsupport::ReparseData;
using testsupport::Utf8;

enum Answer { kOutside, kWithin, kRefused };

const char* NameOf(Answer answer)
{
    return answer == kWithin ? "within" : answer == kOutside ? "outside" : "refused";
}

Answer Check(const std::wstring& folder, const std::wstring& outer)
{
    BOOL bWithin = FALSE;
    const HRESULT hr = IsFolderWithin(folder.c_str(), outer.c_str(), &bWithin);
    return FAILED(hr) ? kRefused : bWithin ? kWithin : kOutside;
}

struct Row {
    const char* szWhat;
    std::wstring strFolder;
    Answer expected;
};

// What the system names a drive's device ("R:" -> "\??\C:\folder" for a subst drive), for the
// failure messages.
std::string DeviceOf(const std::wstring& path)
{
    if (path.size() < 2 || path[1] != L':')
        return "";
    const wchar_t device[] = {path[0], L':', 0};
    wchar_t target[1024] = {};
    if (!::QueryDosDeviceW(device, target, 1024))
        return " [" + Utf8(std::wstring(device)) + " not defined: error " + std::to_string(::GetLastError()) + "]";
    return " [" + Utf8(std::wstring(device)) + " is " + Utf8(std::wstring(target)) + "]";
}

// A folder's identity as the system gives it: volume serial and file index.
std::string IdText(const std::wstring& path)
{
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool bRead = h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    if (!bRead)
        return "(none)";
    char sz[64];
    std::snprintf(sz, sizeof sz, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    return sz;
}

std::string Described(const Row& row, const std::wstring& outer, const char* szWay)
{
    return std::string(row.szWhat) + " (" + szWay + "): " + Utf8(row.strFolder) + " in " + Utf8(outer) +
           DeviceOf(outer) + "; identities: folder " + IdText(row.strFolder) + ", its parent " +
           IdText(row.strFolder.substr(0, row.strFolder.find_last_of(L'\\'))) + ", outer " + IdText(outer);
}

// nAsks: how many times a row may be asked before its answer counts. Where the answer rests on
// the volume serial a subst drive's folder has by its two names, Wine now and then gives that
// folder two serials for a moment under load (seen twice, both times with the identities equal
// again right after): such a row is asked up to three times and an answer that came right only
// later is printed. A fault of the check itself answers wrong every time.
constexpr int kAsksAcrossTheSubstDrive = 3;

void ExpectRows(const std::vector<Row>& rows, const std::wstring& outer, const char* szWay, int nAsks = 1)
{
    for (const Row& row : rows) {
        Answer answer = Check(row.strFolder, outer);
        const Answer first = answer;
        for (int nAsked = 1; nAsked < nAsks && answer != row.expected; ++nAsked)
            answer = Check(row.strFolder, outer);
        if (answer == row.expected && first != row.expected)
            std::printf("asked again: %s first answered %s\n", Described(row, outer, szWay).c_str(), NameOf(first));
        EXPECT_STREQ(NameOf(row.expected), NameOf(answer)) << Described(row, outer, szWay);
    }
}

class FolderIdentityTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::CreateDirectoryW(m_sync.c_str(), nullptr);
        ::CreateDirectoryW(m_inner.c_str(), nullptr);
        ::CreateDirectoryW(m_other.c_str(), nullptr);
    }

    testsupport::TempFolder m_temp;
    const std::wstring m_sync = m_temp / L"sync";
    const std::wstring m_inner = m_temp / L"sync\\inner";
    const std::wstring m_other = m_temp / L"other";
};

// Without the final path every link on the candidate's path is replaced by its target and the
// result compared again; a link that cannot be followed refuses the folder.
TEST_F(FolderIdentityTest, WithoutTheFinalPathLinksAreFollowedByTheirReparseData)
{
    const FolderLink junction(m_temp / L"junction", m_inner);
    const FolderLink relative(m_other + L"\\up", m_inner);
    const FolderLink absolute(m_temp / L"absolute", m_inner);
    const FolderLink chain(m_temp / L"chain", m_temp / L"junction");
    const FolderLink elsewhere(m_temp / L"elsewhere", m_other);
    const FolderLink unreadable(m_temp / L"unreadable", m_other);
    const FolderLink loop(m_temp / L"loop", m_other);
    const FolderLink unknown(m_temp / L"unknown", m_other);
    for (const FolderLink* link : {&junction, &relative, &absolute, &chain, &elsewhere, &unreadable, &loop, &unknown})
        ASSERT_TRUE(link->Made()) << link->Kind();

    testsupport::XpLinks xp;
    xp.Set(m_temp / L"junction", ReparseData(LinkKind::kJunction, m_inner));
    xp.Set(m_other + L"\\up", ReparseData(LinkKind::kRelativeSymbolicLink, L"..\\sync\\.\\inner"));
    xp.Set(m_temp / L"absolute", ReparseData(LinkKind::kSymbolicLink, m_inner));
    xp.Set(m_temp / L"chain", ReparseData(LinkKind::kJunction, m_temp / L"junction"));
    xp.Set(m_temp / L"elsewhere", ReparseData(LinkKind::kJunction, m_other));
    xp.Set(m_temp / L"unreadable", {}, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    xp.Set(m_temp / L"loop", ReparseData(LinkKind::kJunction, m_temp / L"loop"));
    std::vector<BYTE> unknownKind = ReparseData(LinkKind::kJunction, m_other);
    const DWORD dwUnknownSurrogate = 0xA0000099;  // a name surrogate of a kind not known here
    memcpy(unknownKind.data(), &dwUnknownSurrogate, sizeof dwUnknownSurrogate);
    xp.Set(m_temp / L"unknown", unknownKind);

    ExpectRows({{"a junction into it", m_temp / L"junction", kWithin},
                {"a folder still to be made through it", m_temp / L"junction\\not made\\cache", kWithin},
                {"a relative symbolic link into it", m_other + L"\\up", kWithin},
                {"an absolute symbolic link into it", m_temp / L"absolute", kWithin},
                {"a junction to a junction into it", m_temp / L"chain", kWithin},
                {"a junction elsewhere", m_temp / L"elsewhere", kOutside},
                {"a plain folder", m_other, kOutside},
                {"a link that cannot be read", m_temp / L"unreadable", kRefused},
                {"a link to itself", m_temp / L"loop", kRefused},
                {"a link of an unknown kind", m_temp / L"unknown", kRefused}},
               m_sync, "reparse data");
}

// The system's own answers: with the final path a link into the folder is found; without it the
// links of the test machine (whose data Wine cannot give; Windows gives it) never pass as outside.
TEST_F(FolderIdentityTest, TheSystemsOwnAnswersNeverPassALinkIntoTheFolder)
{
    const FolderLink junction(m_temp / L"junction", m_inner);
    const FolderLink elsewhere(m_temp / L"elsewhere", m_other);
    ASSERT_TRUE(junction.Made() && elsewhere.Made()) << junction.Kind();
    ExpectRows({{"a link into it", m_temp / L"junction", kWithin},
                {"a link elsewhere", m_temp / L"elsewhere", kOutside},
                {"a plain folder", m_other, kOutside}},
               m_sync, "final path");

    FolderLinkQueries queries = SystemFolderLinkQueries();
    queries.pfnFinalPath = nullptr;
    SetFolderLinkQueries(queries);
    EXPECT_NE(kOutside, Check(m_temp / L"junction", m_sync)) << junction.Kind();
    EXPECT_EQ(kOutside, Check(m_other, m_sync));
    SetFolderLinkQueries(SystemFolderLinkQueries());
}

// A sync folder at a drive root holds the whole volume only when the root is a local volume's
// own: behind a subst drive lies one folder of a volume, and the rest of that volume is outside.
TEST_F(FolderIdentityTest, OnlyTheRootOfALocalVolumeHoldsTheWholeVolume)
{
    const testsupport::SubstDrive subst(m_sync);
    ASSERT_TRUE(subst.Made());
    const std::wstring strSubst = subst.Root();
    const std::wstring strVolume = m_temp.Path().substr(0, 3);
    for (const bool bXp : {false, true}) {
        std::unique_ptr<testsupport::XpLinks> xp(bXp ? new testsupport::XpLinks : nullptr);
        const char* szWay = bXp ? "reparse data" : "final path";
        ExpectRows({{"beside the subst drive's folder", m_other, kOutside},
                    {"above the subst drive's folder", m_temp.Path(), kOutside},
                    {"in the subst drive's folder", m_inner, kWithin},
                    {"on the subst drive", strSubst + L"inner", kWithin}},
                   strSubst, szWay, kAsksAcrossTheSubstDrive);
        ExpectRows({{"a local volume's root", m_other, kWithin}}, strVolume, szWay);
        ExpectRows({{"inside it by its subst drive", strSubst + L"inner", kWithin}}, m_sync, szWay,
                   kAsksAcrossTheSubstDrive);
        ExpectRows({{"another folder's subst drive", strSubst + L"inner", kOutside}}, m_other, szWay);
    }
}

}  // namespace

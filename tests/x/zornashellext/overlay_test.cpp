// The three badge objects, made through DllGetClassObject, against the scripted engine; and the
// pictures at the icon indexes they name in velta.exe.
#include "shellexttest.h"

#include "rpc/shellextrpc.h"
#include "shellextguids.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>

namespace shellexttest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Badge {
    const char* name;
    const CLSID& clsid;
    int index;
    int priority;
};
const Badge kBadges[] = {
    {"not synchronised", kClsidForbidSync, 7, 2},
    {"synced", kClsidSynced, 9, 1},
    {"syncing", kClsidSyncing, 8, 4},
};

class OverlayTest : public ShellExtTest {
protected:
    // Which badges apply to a file whose state is the given answer.
    std::vector<std::string> BadgesFor(HRESULT hr, int nFlags, const std::wstring& path)
    {
        m_engine.Answer(L"queryfilestate", hr, [nFlags](CParamStream& s) { s.PushInt(nFlags); });
        std::vector<std::string> applying;
        for (const Badge& badge : kBadges) {
            CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(badge.clsid);
            EXPECT_TRUE(spBadge) << badge.name;
            if (!spBadge)
                continue;
            const HRESULT hrMember = spBadge->IsMemberOf(path.c_str(), 0);
            EXPECT_TRUE(hrMember == S_OK || hrMember == S_FALSE) << badge.name;
            if (hrMember == S_OK)
                applying.push_back(badge.name);
        }
        return applying;
    }

    CScriptedEngine m_engine{m_pipe};
};

TEST_F(OverlayTest, AtMostOneBadgeAppliesToEachFileState)
{
    const struct {
        int flags;
        std::vector<std::string> badges;
    } cases[] = {
        {0x5, {"synced"}},           {0x1, {"syncing"}},          {0x3, {"syncing"}},
        {0x2, {"syncing"}},          {0x7, {"syncing"}},          {0x0, {"not synchronised"}},
        {0x4, {"not synchronised"}}, {0x8, {"not synchronised"}}, {0xD, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.badges, BadgesFor(S_OK, c.flags, SyncPath(L"a.txt"))) << "flags " << c.flags;

    // Every question was a request for the item's path relative to the sync folder.
    for (const auto& request : m_engine.Requests(L"queryfilestate"))
        EXPECT_EQ(rpctest::Cat({rpctest::Int(1), Str(L"\\a.txt")}), request.params);
}

TEST_F(OverlayTest, NoBadgeWithoutAnAnswerOfExactlyOk)
{
    EXPECT_THAT(BadgesFor(S_FALSE, 0x5, SyncPath(L"a.txt")), IsEmpty());
    EXPECT_THAT(BadgesFor(E_FAIL, 0x5, SyncPath(L"a.txt")), IsEmpty());
    // The sync folder itself and anything outside it are never asked about.
    const size_t nAsked = m_engine.Requests(L"queryfilestate").size();
    EXPECT_THAT(BadgesFor(S_OK, 0x5, SyncPath()), IsEmpty());
    EXPECT_THAT(BadgesFor(S_OK, 0x0, m_temp / L"other.txt"), IsEmpty());
    EXPECT_EQ(nAsked, m_engine.Requests(L"queryfilestate").size());
}

TEST_F(OverlayTest, NoProgramNoBadge)
{
    m_dll.SetPipeName(rpctest::UniquePipeName().c_str());  // nobody serves it
    for (int nFlags : {0x0, 0x5, 0x1})
        EXPECT_THAT(BadgesFor(S_OK, nFlags, SyncPath(L"a.txt")), IsEmpty());
}

TEST_F(OverlayTest, AHungProgramHoldsAFolderOfBadgesBackOnlyOnce)
{
    // A program that takes the question and never answers. Explorer asks the three badges of each
    // of a folder's 100 files in turn on one thread; once a question has run out its bound, the
    // rest get no badge at once. All of them together hold Explorer's thread one bound on the
    // requests' clock. (The loop gives up once a second question reaches the program, so the old
    // cost of a bound per question fails the test by its count instead of running for minutes.)
    m_engine.Hold(L"queryfilestate");
    std::vector<CComPtr<IShellIconOverlayIdentifier>> badges;
    for (const Badge& badge : kBadges)
        badges.push_back(m_dll.Create<IShellIconOverlayIdentifier>(badge.clsid));
    const std::wstring path = SyncPath(L"a.txt");
    int nAnswered = 0;
    const DWORD dwStart = rpctest::waitclock::Now();
    for (int i = 0; i < 100 && m_engine.Requests(L"queryfilestate").size() <= 1; ++i) {
        for (const auto& spBadge : badges) {
            ASSERT_TRUE(spBadge);
            EXPECT_EQ(S_FALSE, spBadge->IsMemberOf(path.c_str(), 0));
            ++nAnswered;
        }
    }
    EXPECT_EQ(kShellThreadRequestMs, rpctest::waitclock::Now() - dwStart);
    EXPECT_EQ(300, nAnswered);
    EXPECT_EQ(1u, m_engine.Requests(L"queryfilestate").size());
    m_engine.Release();
}

TEST_F(OverlayTest, EachBadgeNamesItsIconInTheProgramAndItsPriority)
{
    for (const Badge& badge : kBadges) {
        CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(badge.clsid);
        ASSERT_TRUE(spBadge) << badge.name;
        int nPriority = -1;
        EXPECT_EQ(S_OK, spBadge->GetPriority(&nPriority));
        EXPECT_EQ(badge.priority, nPriority) << badge.name;

        wchar_t szFile[MAX_PATH] = L"untouched";
        int nIndex = -1;
        DWORD dwFlags = 0;
        EXPECT_EQ(S_OK, spBadge->GetOverlayInfo(szFile, MAX_PATH, &nIndex, &dwFlags));
        EXPECT_STREQ(L"C:\\Program Files\\Tessaly\\velta.exe", szFile);
        EXPECT_EQ(badge.index, nIndex) << badge.name;
        EXPECT_EQ(static_cast<DWORD>(ISIOI_ICONFILE | ISIOI_ICONINDEX), dwFlags);

        // A buffer one character short of the path and its terminator gets nothing.
        const int nNeeded = static_cast<int>(wcslen(L"C:\\Program Files\\Tessaly\\velta.exe")) + 1;
        wcscpy(szFile, L"untouched");
        EXPECT_EQ(E_FAIL, spBadge->GetOverlayInfo(szFile, nNeeded - 1, &nIndex, &dwFlags));
        EXPECT_STREQ(L"untouched", szFile);
        EXPECT_EQ(S_OK, spBadge->GetOverlayInfo(szFile, nNeeded, &nIndex, &dwFlags));
    }
    SetRegString(L"BinPath", L"");
    CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(kClsidSynced);
    wchar_t szFile[MAX_PATH] = L"untouched";
    int nIndex = -1;
    DWORD dwFlags = 0;
    EXPECT_EQ(E_FAIL, spBadge->GetOverlayInfo(szFile, MAX_PATH, &nIndex, &dwFlags));
    EXPECT_STREQ(L"untouched", szFile);
    EXPECT_EQ(-1, nIndex);
}

// The pixels of an icon's colour bitmap, as 32-bit rows.
std::vector<BYTE> IconPixels(HICON hIcon)
{
    ICONINFO info = {};
    if (!hIcon || !GetIconInfo(hIcon, &info))
        return {};
    BITMAP bm = {};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<BYTE> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
    HDC hdc = GetDC(nullptr);
    GetDIBits(hdc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hdc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

TEST(ProgramIcons, TheBadgesAreTheIconsAtIndexesSevenToNine)
{
    // The test build of the entry point compiles velta.rc, the program's resources.
    const std::wstring program = testsupport::BinDir() + L"..\\appcore\\velta_testentry.exe";
    HMODULE hProgram = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(hProgram);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    for (const Badge& badge : kBadges) {
        const int nGroup = 238 + badge.index;  // 245, 246, 247
        HICON hExtracted = nullptr;
        ASSERT_EQ(1u, ExtractIconExW(program.c_str(), badge.index, &hExtracted, nullptr, 1)) << badge.name;
        HICON hGroup = static_cast<HICON>(LoadImageW(hProgram, MAKEINTRESOURCEW(nGroup), IMAGE_ICON, cx, cy, 0));
        ASSERT_TRUE(hGroup) << nGroup;
        const std::vector<BYTE> extracted = IconPixels(hExtracted);
        EXPECT_FALSE(extracted.empty());
        EXPECT_EQ(IconPixels(hGroup), extracted) << badge.name << " at index " << badge.index;
        DestroyIcon(hExtracted);
        DestroyIcon(hGroup);
    }
    FreeLibrary(hProgram);
}

}  // namespace
}  // namespace shellexttest

// The clear-cache dialog on a real cache folder: the scan's totals decide the status line and the
// clear button; clearing goes through the question, the deletion and a new scan; a folder that is
// not the engine's cache is neither scanned nor cleaned.
#include "dlg/cleanup/cachefullreminddlg.h"
#include "dlg/cleanup/clearcachedlg.h"

#include "maintenancetest.h"
#include "support/testsupport.h"
#include "support/uitest.h"

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using maintenancetest::Exists;
using maintenancetest::Host;
using maintenancetest::MakeFile;
using maintenancetest::ModalDriver;
using maintenancetest::Utf8;
using maintenancetest::WindowText;
using testing::ElementsAre;

// The first place where two neighbouring pixels of the painted background differ sharply (a seam
// where one tile meets the next, a frame's edge), as "x,y"; empty when it is smooth everywhere.
std::string FirstSharpStep(HWND hWnd)
{
    constexpr int kSharp = 24;  // per colour channel; a gradient changes by a unit or two a pixel
    const uitest::ClientPicture picture(hWnd);
    auto sharp = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) > kSharp || std::abs(GetGValue(a) - GetGValue(b)) > kSharp ||
               std::abs(GetBValue(a) - GetBValue(b)) > kSharp;
    };
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if ((x > 0 && sharp(picture.At(x, y), picture.At(x - 1, y))) ||
                (y > 0 && sharp(picture.At(x, y), picture.At(x, y - 1))))
                return std::to_string(x) + "," + std::to_string(y);
    return std::string();
}

constexpr char kSmall[] = "現在、キャッシュファイルを削除する必要はありません。";

TEST(CacheSizeTest, LargeAboveFiveHundredMiBOrFiveThousandFiles)
{
    EXPECT_FALSE(IsCacheLarge(5000, 524288000));
    EXPECT_TRUE(IsCacheLarge(5001, 0));
    EXPECT_TRUE(IsCacheLarge(3, 524288001));
    EXPECT_FALSE(IsCacheLarge(0, 0));
}

class ClearCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        Host().Reset();
        m_strCache = m_temp / L"cache";
        ::CreateDirectoryW(m_strCache.c_str(), nullptr);
        Host().strCachePath = m_strCache.c_str();
    }

    std::string Status() const { return Utf8(WindowText(m_dlg.GetDlgItem(CClearCacheDlg::kStatusId))); }
    bool ClearEnabled() const { return m_dlg.GetDlgItem(CClearCacheDlg::kClearId).IsWindowEnabled() != FALSE; }
    // A step: true once the status line left the counting text.
    ModalDriver::Step ScanEnded()
    {
        return [this] {
            const std::string strStatus = Status();
            return m_dlg.IsWindow() && !strStatus.empty() && strStatus != "..." && strStatus.find("計算しています") != 0;
        };
    }
    ModalDriver::Step Close()
    {
        return [this] {
            m_dlg.PostMessage(WM_CLOSE);
            return true;
        };
    }

    testsupport::TempFolder m_temp;
    std::wstring m_strCache;
    CClearCacheDlg m_dlg;
};

TEST_F(ClearCacheTest, SmallCacheNeedsNoClearingAndSubfoldersAreIgnored)
{
    MakeFile(m_strCache + L"\\a", 1000);
    ::CreateDirectoryW((m_strCache + L"\\sub").c_str(), nullptr);
    MakeFile(m_strCache + L"\\sub\\big", 600ULL * 1024 * 1024);
    std::string strStatus;
    bool bEnabled = true;
    ModalDriver driver({ScanEnded(), [&] {
                            strStatus = Status();
                            bEnabled = ClearEnabled();
                            return true;
                        },
                        Close()});
    EXPECT_EQ(IDOK, m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(m_strCache.c_str())));
    EXPECT_EQ(kSmall, strStatus);
    EXPECT_FALSE(bEnabled);
}

TEST_F(ClearCacheTest, LargeCacheIsClearedAfterYesAndScannedAgain)
{
    // Given without its trailing backslash: a sibling that shares the folder's name as a prefix
    // stays, and so does anything in a sub-folder.
    MakeFile(m_strCache + L"\\big", 524288001ULL);
    MakeFile(m_temp / L"cache_sibling");
    ::CreateDirectoryW((m_strCache + L"\\sub").c_str(), nullptr);
    MakeFile(m_strCache + L"\\sub\\inner");
    std::string strLarge;
    bool bEnabled = false;
    ModalDriver driver({ScanEnded(),
                        [&] {
                            strLarge = Status();
                            bEnabled = ClearEnabled();
                            Host().nYesNoAnswer = IDYES;
                            m_dlg.PostMessage(WM_COMMAND, CClearCacheDlg::kClearId);
                            return true;
                        },
                        [&] { return !Host().CallsStartingWith(L"ReportAction").empty(); }, ScanEnded(), Close()});
    EXPECT_EQ(IDOK, m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(m_strCache.c_str())));
    EXPECT_EQ("キャッシュファイル1 個，サイズ500.0MB。", strLarge);
    EXPECT_TRUE(bEnabled);
    // The file is recent, but the cache is large.
    EXPECT_FALSE(Exists(m_strCache + L"\\big"));
    EXPECT_TRUE(Exists(m_temp / L"cache_sibling"));
    EXPECT_TRUE(Exists(m_strCache + L"\\sub\\inner"));
    EXPECT_THAT(Host().Calls(),
                ElementsAre(L"MessageBox キャッシュファイルを削除しますか？|Tessaly|24",
                            L"MessageBox ファイルを削除しました。削除したファイル：1個。|Tessaly|40", L"ReportAction clearcache"));
}

TEST_F(ClearCacheTest, NoLeavesEverythingAsItWas)
{
    MakeFile(m_strCache + L"\\big", 524288001ULL);
    std::string strBefore;
    std::string strAfter;
    ModalDriver driver({ScanEnded(),
                        [&] {
                            strBefore = Status();
                            Host().nYesNoAnswer = IDNO;
                            m_dlg.SendMessage(WM_COMMAND, CClearCacheDlg::kClearId);
                            strAfter = Status();
                            return true;
                        },
                        Close()});
    m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(m_strCache.c_str()));
    EXPECT_EQ(strBefore, strAfter);
    EXPECT_TRUE(Exists(m_strCache + L"\\big"));
    EXPECT_THAT(Host().Calls(), ElementsAre(L"MessageBox キャッシュファイルを削除しますか？|Tessaly|24"));
}

TEST_F(ClearCacheTest, FolderThatIsNotTheEnginesCacheIsNotTouched)
{
    MakeFile(m_strCache + L"\\big", 524288001ULL);
    Host().strSyncRoot = m_temp.Path().c_str();  // the cache lies in the sync folder
    std::string strStatus;
    bool bEnabled = true;
    bool bOpenEnabled = true;
    ModalDriver driver({[&] {
                            strStatus = Status();
                            bEnabled = ClearEnabled();
                            bOpenEnabled = m_dlg.GetDlgItem(CClearCacheDlg::kOpenFolderId).IsWindowEnabled() != FALSE;
                            m_dlg.SendMessage(WM_COMMAND, CClearCacheDlg::kClearId);
                            m_dlg.SendMessage(WM_COMMAND, CClearCacheDlg::kOpenFolderId);
                            return true;
                        },
                        Close()});
    m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(m_strCache.c_str()));
    EXPECT_EQ("キャッシュフォルダを確認できないため、キャッシュファイルは削除されませんでした。", strStatus);
    EXPECT_FALSE(bEnabled);
    EXPECT_FALSE(bOpenEnabled);
    EXPECT_TRUE(Host().Calls().empty());
    EXPECT_TRUE(Exists(m_strCache + L"\\big"));
}

// The cache dialogs' background, a picture tiled over the client area, is smooth: no line where one
// tile meets the next, no frame.
TEST_F(ClearCacheTest, TheCacheDialogsBackgroundHasNoSeams)
{
    std::string strClear = "not painted";
    ModalDriver driver({[&] {
                            strClear = FirstSharpStep(m_dlg);
                            return true;
                        },
                        Close()});
    m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(m_strCache.c_str()));
    EXPECT_EQ("", strClear);

    CCacheFullRemindDlg remind;
    ASSERT_TRUE(remind.Create(nullptr, 0));
    EXPECT_EQ("", FirstSharpStep(remind));
    remind.DestroyWindow();
}

}  // namespace

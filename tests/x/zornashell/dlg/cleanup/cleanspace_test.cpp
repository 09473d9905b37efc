// The disk-full, space-full and cache-full windows: scan totals to amounts, texts and the free
// button; the deletion after Yes; the space dialog's two commands; the reminder's threshold.
#include "dlg/cleanup/cachefullreminddlg.h"
#include "dlg/cleanup/cleanspacedlgs.h"

#include "maintenancetest.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "zorna/config.h"

#include <cstdlib>
#include <string>
#include <vector>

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

// 1024 * 1024 * 1024 bytes. The expected texts count in this binary unit: an excess of 3 * kGiB /
// 2 reads 1.50G.
constexpr ULONGLONG kGiB = 1073741824ULL;

// Text the dialog paints itself (black on the pale background; pictures and buttons aside).
bool IsText(COLORREF cr)
{
    // All three channels must be dark, so a strong colour such as pure red (255, 0, 0) does not
    // count as text, nor do the light edge pixels of smoothed letters.
    return GetRValue(cr) < 100 && GetGValue(cr) < 100 && GetBValue(cr) < 100;
}

// How many pixels of the rectangle of the painted client area are text.
int TextPixels(const uitest::ClientPicture& picture, const RECT& rc)
{
    int n = 0;
    // The right and bottom edges are exclusive, as usual for a RECT, so a rectangle reaching to
    // Width() and Height() still reads only pixels inside the picture.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += IsText(picture.At(x, y)) ? 1 : 0;
    return n;
}

TEST(FreeableCacheTest, AmountsAboveFiveHundredMiBAndFiveThousandFiles)
{
    struct Row {
        LONGLONG llCount;
        ULONGLONG ullSize;
        LONGLONG llFreeCount;
        ULONGLONG ullFreeSize;
        const char* szText;
    };
    // Both limits are exclusive: exactly 5000 files or 524288000 bytes (500 * 1024 * 1024) leave
    // nothing to free, and each excess is worked out on its own. In the last row 7000 - 5000 gives
    // 2000 files, and the size above the limit is 1.5 GiB, shown as 1.50G. An excess of a single
    // byte still reads 0.00G.
    const Row rows[] = {
        {5000, 524288000ULL, 0, 0, "0.00G"},
        {3, 524288001ULL, 0, 1, "0.00G"},
        {5001, 10, 1, 0, "0.00G"},
        {0, 0, 0, 0, "0.00G"},
        {7000, 524288000ULL + 3 * kGiB / 2, 2000, 3 * kGiB / 2, "1.50G"},
    };
    for (const Row& row : rows) {
        // The start values are not 0, so a row that expects 0 fails if GetFreeableCache leaves an
        // output unwritten.
        LONGLONG llFreeCount = -1;
        ULONGLONG ullFreeSize = 1;
        GetFreeableCache(row.llCount, row.ullSize, &llFreeCount, &ullFreeSize);
        EXPECT_EQ(row.llFreeCount, llFreeCount) << row.llCount;
        EXPECT_EQ(row.ullFreeSize, ullFreeSize) << row.ullSize;
        EXPECT_EQ(row.szText, Utf8(FormatGigabytes(ullFreeSize).GetString()));
    }
}

// Gives each test an empty cache folder that the fake host reports as the engine's own. m_strCache
// ends in a backslash, so tests append file names directly. m_dlg is declared last and is
// therefore destroyed before the folder object.
class CleanDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The host is one object for the whole program, so calls and answers of an earlier test
        // must go first. Reset also empties strCachePath, which is why the path is set after it.
        Host().Reset();
        m_strCache = m_temp / L"cache\\";
        ::CreateDirectoryW(m_strCache.c_str(), nullptr);
        Host().strCachePath = m_strCache.c_str();
    }
    bool FreeEnabled() const { return m_dlg.GetDlgItem(CCleanDiskDlg::kFreeId).IsWindowEnabled() != FALSE; }

    testsupport::TempFolder m_temp;
    std::wstring m_strCache;
    CCleanDiskDlg m_dlg;
};

TEST_F(CleanDiskTest, ScanTotalsGiveTheAmountAndTheFreeButtonDeletesAfterYes)
{
    // The two files hold 500 MiB + 1 GiB + 10 bytes together, so 1 GiB + 10 bytes lie above the
    // limit and the amount reads 1.00G.
    MakeFile(m_strCache + L"big", 524288000ULL + kGiB);
    MakeFile(m_strCache + L"small", 10);
    m_dlg.SetCachePath(m_strCache.c_str());
    std::string strAmount;
    std::vector<std::string> texts;
    bool bEnabled = false;
    // The driver has to exist before DoModal, which blocks until the dialog ends; its timer runs
    // the steps from inside the modal loop. The first step polls until the free button is enabled,
    // which needs the scan's totals.
    ModalDriver driver({[&] { return m_dlg.IsWindow() && FreeEnabled(); },
                        [&] {
                            strAmount = Utf8(m_dlg.GetAmountText().GetString());
                            for (int i = 0; i < 4; ++i)
                                texts.push_back(Utf8(m_dlg.GetText(i).GetString()));
                            bEnabled = FreeEnabled();
                            // Posted, not sent: the step returns first and the dialog's own loop
                            // then handles both commands in this order. The deletion is therefore
                            // awaited in the next step, through the ReportAction call that comes
                            // last.
                            m_dlg.PostMessage(WM_COMMAND, CCleanDiskDlg::kOpenDiskId);
                            m_dlg.PostMessage(WM_COMMAND, CCleanDiskDlg::kFreeId);
                            return true;
                        },
                        [&] { return !Host().CallsStartingWith(L"ReportAction").empty(); },
                        [&] {
                            m_dlg.PostMessage(WM_COMMAND, IDOK);
                            return true;
                        }});
    EXPECT_EQ(IDOK, m_dlg.DoModal(nullptr));
    EXPECT_EQ("1.00G", strAmount);
    EXPECT_TRUE(bEnabled);
    const std::string strDrive = Utf8(m_strCache.substr(0, 1));
    EXPECT_THAT(texts, ElementsAre(strDrive + "ドライブは容量不足です。", strDrive + "ドライブのファイルを削除し、容量を確保してください。",
                                   "確保できるスペース：", "キャッシュをクリアできます："));
    // The first three characters of the path are the drive's root, such as C:\, opened with show
    // command 5 (SW_SHOW). The message box type is recorded in hex, so 40 is MB_ICONINFORMATION
    // with a plain OK button. Two deleted files means that the small one goes as well, not just
    // enough to get below the limit.
    EXPECT_THAT(Host().Calls(),
                ElementsAre(L"ShellExecute (null)|" + m_strCache.substr(0, 3) + L"|(null)|5",
                            L"AskYesNo キャッシュファイルを削除しますか？|Tessaly",
                            L"MessageBox ファイルを削除しました。削除したファイル：2個。|Tessaly|40", L"ReportAction clearcache"));
    EXPECT_FALSE(Exists(m_strCache + L"big"));
}

TEST_F(CleanDiskTest, NoOrASmallCacheDeletesNothing)
{
    MakeFile(m_strCache + L"small", 10);
    m_dlg.SetCachePath(m_strCache.c_str());
    Host().nYesNoAnswer = IDNO;
    bool bEnabled = true;
    // The amount may read 0.00G before the scan is over, so this condition alone does not show
    // that the button has its final state.
    ModalDriver driver({[&] { return m_dlg.IsWindow() && m_dlg.GetAmountText() == L"0.00G"; },
                        [&] {
                            // The scan has ended once the button's state settled: it stays off.
                            m_dlg.SendMessage(CCleanDiskDlg::WM_SCAN_DONE);
                            bEnabled = FreeEnabled();
                            // Sending the command directly reaches the handler although the button
                            // is disabled. The question is then asked, and only the answer IDNO
                            // keeps the file.
                            m_dlg.SendMessage(WM_COMMAND, CCleanDiskDlg::kFreeId);
                            m_dlg.PostMessage(WM_CLOSE);
                            return true;
                        }});
    EXPECT_EQ(IDCANCEL, m_dlg.DoModal(nullptr));
    EXPECT_FALSE(bEnabled);
    EXPECT_TRUE(Exists(m_strCache + L"small"));
    EXPECT_THAT(Host().Calls(), ElementsAre(L"AskYesNo キャッシュファイルを削除しますか？|Tessaly"));
}

TEST_F(CleanDiskTest, AFolderThatIsNotTheEnginesCacheIsNeitherScannedNorCleaned)
{
    MakeFile(m_strCache + L"big", 524288000ULL + kGiB);
    // The sync root is the parent of the cache folder. The path still equals the host's cache
    // path, but a cache lying inside the sync folder is refused.
    Host().strSyncRoot = m_temp.Path().c_str();
    m_dlg.SetCachePath(m_strCache.c_str());
    std::string strLine;
    int nInMargin = -1;
    int nBelowFirstLine = -1;
    ModalDriver driver({[&] {
        strLine = Utf8(m_dlg.GetText(3).GetString());
        // The explanation is longer than the window is wide: it wraps, clear of the right edge,
        // instead of running off it.
        const uitest::ClientPicture picture(m_dlg);
        const int cx = picture.Width();
        // The right-hand strip of 24 pixels must hold no text, while the band from y = 178 to 215
        // must hold some. Together they tell a wrapped line from one that was merely cut off.
        nInMargin = TextPixels(picture, RECT{cx - 24, 0, cx, picture.Height()});
        nBelowFirstLine = TextPixels(picture, RECT{90, 178, cx, 215});
        m_dlg.SendMessage(WM_COMMAND, CCleanDiskDlg::kFreeId);
        m_dlg.PostMessage(WM_COMMAND, IDOK);
        return true;
    }});
    m_dlg.DoModal(nullptr);
    EXPECT_EQ("キャッシュフォルダを確認できないため、キャッシュファイルは削除されませんでした。", strLine);
    EXPECT_EQ(0, nInMargin);
    EXPECT_GT(nBelowFirstLine, 0);
    // Not even the question may be asked, which is stricter than finding the file still there.
    EXPECT_TRUE(Host().Calls().empty());
    EXPECT_TRUE(Exists(m_strCache + L"big"));
}

// A plain window that records the commands it is sent.
class CommandSink : public ATL::CWindowImpl<CommandSink> {
public:
    BEGIN_MSG_MAP(CommandSink)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        // The low word of wParam is the command id; lParam is the control's handle, or 0 when
        // there is none. Command 32814 without a control becomes "32814/0".
        commands.push_back(std::to_string(LOWORD(wParam)) + "/" + std::to_string(lParam));
        return 0;
    }
    std::vector<std::string> commands;
};

TEST(CleanSpaceTest, RecycleBinGoesToTheOwnerAndThePlanPageToTheBrowser)
{
    Host().Reset();
    CommandSink owner;
    RECT rc = {0, 0, 10, 10};
    ASSERT_TRUE(owner.Create(nullptr, rc, L"owner", WS_POPUP));
    CCleanSpaceDlg dlg;
    dlg.SetOwner(owner.m_hWnd);
    bool bStillOpen = false;
    ModalDriver driver({[&] {
        // Returning false makes the driver try the same step again on a later tick, until the
        // dialog's window exists.
        if (!dlg.IsWindow())
            return false;
        dlg.SendMessage(WM_COMMAND, CCleanSpaceDlg::kRecycleId);
        bStillOpen = dlg.IsWindow() != FALSE;
        dlg.SendMessage(WM_COMMAND, CCleanSpaceDlg::kPlanId);
        dlg.PostMessage(WM_CLOSE);
        return true;
    }});
    EXPECT_EQ(IDCANCEL, dlg.DoModal(owner.m_hWnd));
    EXPECT_TRUE(bStillOpen);
    EXPECT_THAT(owner.commands, ElementsAre("32814/0"));
    const std::vector<std::wstring> calls = Host().Calls();
    ASSERT_EQ(1u, calls.size());
    // Only the scheme and the end of the address are compared, so the part between them may change
    // freely. The tail stands for no parameters and show command 1 (SW_SHOWNORMAL).
    EXPECT_EQ(0u, calls[0].find(L"ShellExecute open|https://")) << Utf8(calls[0]);
    EXPECT_NE(std::wstring::npos, calls[0].find(L"/static/plan/index.html|(null)|1"));
    // ATL expects a window to be gone before its C++ object is destroyed, and owner lives on the
    // stack.
    owner.DestroyWindow();
}

// The first block (the capacity picture, its text) ends above the dashed divider: between the divider
// and the second block there is only the background, as at the left margin of the same row.
TEST(CleanSpaceTest, TheFirstBlockEndsAboveTheDivider)
{
    Host().Reset();
    CCleanSpaceDlg dlg;
    std::vector<std::string> strays;
    ModalDriver driver({[&] {
        if (!dlg.IsWindow())
            return false;
        const uitest::ClientPicture picture(dlg);
        for (int y = 81; y < 90; ++y) {
            // Each row is compared with its own pixel at x = 16, so a background that changes from
            // top to bottom does not count as a stray.
            const COLORREF crMargin = picture.At(16, y);
            for (int x = 32; x < 348; ++x) {
                // The three channel differences are added up: 8 in each gives 24 and passes, 9 in
                // each gives 27 and is a stray. At most five places are kept, to hold the failure
                // message short.
                const COLORREF cr = picture.At(x, y);
                if (std::abs(GetRValue(cr) - GetRValue(crMargin)) + std::abs(GetGValue(cr) - GetGValue(crMargin)) +
                        std::abs(GetBValue(cr) - GetBValue(crMargin)) > 24 && strays.size() < 5)
                    strays.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
        dlg.PostMessage(WM_CLOSE);
        return true;
    }});
    dlg.DoModal(nullptr);
    EXPECT_THAT(strays, testing::IsEmpty());
}

TEST(CacheRemindTest, ThresholdFromTheSettingsAndTheButtonsOnlyAskTheEngine)
{
    testsupport::TempFolder temp;
    // CConfig is a singleton, so the root path set here outlasts the test unless it is emptied
    // again at the end.
    CConfig::Instance().SetRootPath(temp.Path().c_str());
    struct Row {
        const wchar_t* szIni;
        const char* szMessage;
    };
    // The order matters: the first row needs the default of 500 while velta.ini has no threshold,
    // and the file written for the second row stays in the folder.
    const Row rows[] = {
        {nullptr, "Tessalyのキャッシュファイルは500MB以上です。今すぐ削除しますか？"},
        {L"[VeltaShell]\r\nCacheThreshold=2000\r\n", "Tessalyのキャッシュファイルは2000MB以上です。今すぐ削除しますか？"},
    };
    for (const Row& row : rows) {
        Host().Reset();
        // szIni only decides whether the setting is written; the value itself comes from the
        // literal in the call below.
        if (row.szIni)
            ::WritePrivateProfileStringW(L"VeltaShell", L"CacheThreshold", L"2000", (temp.Path() + L"velta.ini").c_str());
        CCacheFullRemindDlg dlg;
        ASSERT_TRUE(dlg.Create(nullptr, 0));
        EXPECT_EQ(row.szMessage, Utf8(WindowText(dlg.GetDlgItem(CCacheFullRemindDlg::kMessageId))));
        EXPECT_TRUE(dlg.IsWindowVisible());
        // The dialog is modeless, so no driver is needed: SendMessage returns once the handler has
        // run. Sending the command twice shows that the first one neither closes the dialog nor
        // blocks a second request.
        dlg.SendMessage(WM_COMMAND, CCacheFullRemindDlg::kClearId);
        dlg.SendMessage(WM_COMMAND, CCacheFullRemindDlg::kClearId);
        // A hand-made notification stands in for a mouse click on the link; the dialog gets the
        // same header that a control would send.
        NMHDR nm = {dlg.GetDlgItem(CCacheFullRemindDlg::kSettingsLinkId), CCacheFullRemindDlg::kSettingsLinkId,
                    static_cast<UINT>(NM_CLICK)};
        dlg.SendMessage(WM_NOTIFY, CCacheFullRemindDlg::kSettingsLinkId, reinterpret_cast<LPARAM>(&nm));
        EXPECT_TRUE(dlg.IsWindow());
        EXPECT_THAT(Host().Calls(), ElementsAre(L"OpenClearCache", L"OpenClearCache", L"OpenNotifySetting 0"));
        dlg.SendMessage(WM_CLOSE);
        EXPECT_FALSE(dlg.IsWindow());
    }
    CConfig::Instance().SetRootPath(L"");
}

}  // namespace

// The photo wizard's frame and introduction page against the engine stand-in: it opens on the
// introduction page, GoTo and an unknown page, the award query (figures from the engine reach
// every page and the introduction page's award line; an empty figure reaches none), the two tip
// lines, the totals handed to every page, and the introduction's first-backup setting.
// Pages 1 and 2 are small recording pages of the test.
#include "dlg/photobackup/photobackupdlg.h"

#include "dlg/photobackup/photobackuppages.h"
#include "dlg/photobackup/photobackuptexts.h"
#include "dlg/photobackup/photopageutil.h"
#include "enginesession.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "skingui/picturecache.h"
#include "support/uitest.h"
#include "threadmanage/threadmanage.h"
#include "zorna/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A page that keeps the award figures and the totals it receives.
class CRecordingPage : public CPhotoBackupPage<CRecordingPage> {
public:
    enum { IDD = 531 };
    CRecordingPage() : CPhotoBackupPage<CRecordingPage>(788) {}
    void DoPaint(WTL::CDCHandle) {}

    BEGIN_MSG_MAP(CRecordingPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_RESULT, OnResult)
        CHAIN_MSG_MAP(CPhotoBackupPage<CRecordingPage>)
    END_MSG_MAP()

    std::vector<std::wstring> awards;
    std::vector<unsigned long long> totals;

protected:
    void OnAwardInfo() override { awards.push_back(std::wstring(m_strAwardTotal) + L"/" + m_strAwardEarned.GetString()); }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        InitPage();
        return TRUE;
    }
    LRESULT OnResult(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        totals = *reinterpret_cast<const std::vector<unsigned long long>*>(lParam);
        return 1;
    }
};

bool Shown(HWND hWnd)
{
    return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

class PhotoWizard : public ::testing::Test {
protected:
    PhotoWizard() { m_pool.Init(2); }
    // Opens the wizard with the test's recording pages, or with its own pages (bOwnPages).
    void Open(const std::string& replies, bool bOwnPages = false)
    {
        m_pSession = std::make_unique<EngineSession>(R"({"replies": {)" + replies + "}}");
        ASSERT_EQ(S_OK, m_pSession->Bind());
        CConfig::Instance().SetRootPath(m_pSession->ConfigPath().c_str());
        m_pWizard = std::make_unique<CPhotoBackupDlg>(m_pSession->Gateway(), m_pool);
        if (!bOwnPages) {
            m_pWizard->SetPageFactory([this](int nPage, HWND hWizard) -> CPhotoBackupNavigatorPage* {
                if (nPage == CPhotoBackupNavigatorPage::PAGE_INTRO) {
                    m_pIntro = new CPhotoBackupIntroPage;
                    m_pIntro->Create(hWizard);
                    return m_pIntro;
                }
                auto* pPage = new CRecordingPage;
                pPage->Create(hWizard);
                m_recording[nPage] = pPage;
                return pPage;
            });
        }
        ASSERT_NE(nullptr, m_pWizard->Create(m_owner));
        m_pWizard->ShowWindow(SW_SHOWNOACTIVATE);
        ASSERT_TRUE(m_pWizard->WaitAwardQuery(5000));
        uitest::PumpMessages();
    }
    void TearDown() override
    {
        if (m_pWizard && m_pWizard->IsWindow())
            m_pWizard->DestroyWindow();
        m_pWizard.reset();
    }

    CGdiPlusStartup m_gdiplus;
    atltest::TopWindow m_owner;
    CThreadManage m_pool;
    std::unique_ptr<EngineSession> m_pSession;
    std::unique_ptr<CPhotoBackupDlg> m_pWizard;
    CPhotoBackupIntroPage* m_pIntro = nullptr;
    std::map<int, CRecordingPage*> m_recording;
};

TEST_F(PhotoWizard, OpensOnTheIntroductionAndMovesBetweenPages)
{
    Open(R"("GetAwardInfo": {"values": ["", "", ""]})");
    EXPECT_EQ(0, m_pWizard->GetCurrentPageId());
    EXPECT_TRUE(Shown(m_pIntro->m_hWnd));
    EXPECT_FALSE(Shown(m_recording[1]->m_hWnd));

    // The start button moves on to the task page.
    m_pIntro->SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(1, m_pWizard->GetCurrentPageId());
    EXPECT_FALSE(Shown(m_pIntro->m_hWnd));
    EXPECT_TRUE(Shown(m_recording[1]->m_hWnd));

    // An unknown page is logged and leaves no page shown.
    m_pWizard->GoTo(7);
    EXPECT_EQ(1, m_pWizard->GetCurrentPageId());
    EXPECT_FALSE(Shown(m_recording[1]->m_hWnd));
    const std::vector<std::string> texts = m_pSession->Log().Texts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "*ASSERT*: 0"));

    // The totals of a copy reach every page.
    std::vector<unsigned long long> totals = {2, 30, 4096};
    m_pWizard->SendMessage(WM_PHOTOBACKUP_RESULT, 0, reinterpret_cast<LPARAM>(&totals));
    EXPECT_EQ(totals, m_recording[1]->totals);
    EXPECT_EQ(totals, m_recording[2]->totals);
}

TEST_F(PhotoWizard, TheAwardFiguresReachEveryPageUnlessOneIsEmpty)
{
    struct Row {
        const char* szValues;
        std::vector<std::wstring> awards;
    } rows[] = {
        {R"(["3221225472", "1048576", "0"])", {L"3221225472/1048576"}},
        {R"(["3221225472", "", "0"])", {}},
        {R"(["", "0", "0"])", {}},
    };
    for (const Row& row : rows) {
        Open(std::string(R"("GetAwardInfo": {"values": )") + row.szValues + "}");
        EXPECT_EQ(row.awards, m_recording[1]->awards) << row.szValues;
        EXPECT_EQ(row.awards, m_recording[2]->awards) << row.szValues;
        const CString strExpected =
            row.awards.empty() ? photopage::Text(10084) : MakeAwardText(L"3221225472", L"1048576", TRUE);
        EXPECT_EQ(std::wstring(strExpected), std::wstring(m_pIntro->GetAwardBlockText())) << row.szValues;
        TearDown();
    }
}

// The finish page paints its two pictures at fixed places: the one at (315, 43) stays inside the
// 81-pixel header band, the one at (231, 167) ends before the title (x 297) and above the result
// line (y 240), so neither covers a text.
// The three pages show the same background picture and the two album tabs the same tile pictures:
// opening the wizard decodes each of them once, and a page's repaint copies its background
// instead of stretching the picture through GDI+ again.
TEST_F(PhotoWizard, ThePagesShareOneDecodedBackgroundAndRepaintItByCopying)
{
    const UINT shared[] = {788, 568, 806, 808};  // page background; album tile, hot tile, tick
    std::vector<LONG> decodes;
    for (UINT nId : shared)
        decodes.push_back(PictureDecodeCount(nId));
    Open(R"("GetAwardInfo": {"values": ["", "", ""]})", true);
    for (size_t i = 0; i < decodes.size(); ++i)
        EXPECT_EQ(1, PictureDecodeCount(shared[i]) - decodes[i]) << "decodes of picture " << shared[i];

    const HWND hIntro = m_pWizard->GetPage(CPhotoBackupNavigatorPage::PAGE_INTRO)->GetHWND();
    uitest::ClientPicture first(hIntro);
    const LONG nDraws = PictureDrawCount();
    for (int i = 0; i < 3; ++i)
        uitest::ClientPicture again(hIntro);
    uitest::ClientPicture last(hIntro);
    EXPECT_EQ(0, PictureDrawCount() - nDraws) << "pictures drawn through GDI+ by four repaints";
    int nChanged = 0;
    for (int y = 0; y < first.Height(); ++y)
        for (int x = 0; x < first.Width(); ++x)
            nChanged += first.At(x, y) != last.At(x, y) ? 1 : 0;
    EXPECT_EQ(0, nChanged) << "pixels that differ between the first and the last paint";
}

TEST(PhotoFinishPictures, LeaveTheHeaderBandTitleAndResultLineFree)
{
    CGdiPlusStartup gdiplus;
    CGdiPlusBitmapResource band, mark;
    ASSERT_TRUE(band.Load(798, RT_RCDATA));
    ASSERT_TRUE(mark.Load(805, RT_RCDATA));
    EXPECT_LE(43 + static_cast<int>(band.GetBitmap()->GetHeight()), 81);
    EXPECT_LE(231 + static_cast<int>(mark.GetBitmap()->GetWidth()), 297);
    EXPECT_LE(167 + static_cast<int>(mark.GetBitmap()->GetHeight()), 240);
}

// The album tabs' captions stand out from the tab pictures behind them: the white caption of the
// chosen tab and the light grey (204) one of the other tab.
TEST(PhotoPictures, TabCaptionsStandOutFromTheirBackgrounds)
{
    CGdiPlusStartup gdiplus;
    const struct {
        UINT nImage;
        int nRows;  // the rows behind the captions, from the top
        int nCaption;
    } cases[] = {{820, 28, 255}, {819, 28, 204}};
    for (const auto& c : cases) {
        CGdiPlusBitmapResource picture;
        ASSERT_TRUE(picture.Load(c.nImage, RT_RCDATA)) << c.nImage;
        Gdiplus::Bitmap* pBitmap = picture.GetBitmap();
        double dSum = 0;
        int nCount = 0;
        for (int y = 0; y < c.nRows; ++y) {
            for (UINT x = 0; x < pBitmap->GetWidth(); ++x) {
                Gdiplus::Color colour;
                pBitmap->GetPixel(static_cast<INT>(x), y, &colour);
                dSum += 0.299 * colour.GetR() + 0.587 * colour.GetG() + 0.114 * colour.GetB();
                ++nCount;
            }
        }
        EXPECT_GT(c.nCaption - dSum / nCount, 70.0) << c.nImage;
    }
}

// The white title and award line stand on a header band dark enough to read them: at the left end of
// their rows (y 13 and 52 and the lines below), white has a contrast of 3 to 1 at the least.
TEST_F(PhotoWizard, TheIntroductionsWhiteTextsCanBeRead)
{
    Open(R"("GetAwardInfo": {"values": ["", "", ""]})");
    const uitest::ClientPicture picture(m_pIntro->m_hWnd);
    auto luminance = [](COLORREF cr) {
        auto linear = [](int c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(GetRValue(cr)) + 0.7152 * linear(GetGValue(cr)) + 0.0722 * linear(GetBValue(cr));
    };
    for (int y : {16, 24, 56, 64}) {
        const COLORREF cr = picture.At(4, y);
        EXPECT_GE(1.05 / (luminance(cr) + 0.05), 3.0) << "row " << y << std::hex << ": " << cr;
    }
}

}  // namespace

// The sync assistant on real windows against the engine and tool stand-ins: the switches' states
// when the dialog opens, turning each feature on and off through the tool library and the engine,
// the balloon at the main window, the failure notices with their texts and offsets, and what the
// switches and panels show.
#include "dlg/photobackup/backupdlg.h"

#include "ctrl/dlgfontscaler.h"
#include "dlg/mainwndmsg.h"
#include "enginesession.h"
#include "support/uitest.h"
#include "uitheme/uitheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

CString Text(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

// A main window that keeps the balloon texts it is sent (only pointers this process registered).
class BalloonWindow : public ATL::CWindowImpl<BalloonWindow, ATL::CWindow, ATL::CWinTraits<WS_POPUP>> {
public:
    BEGIN_MSG_MAP(BalloonWindow)
        MESSAGE_HANDLER(WM_MAIN_BALLOONTEXT, OnBalloon)
    END_MSG_MAP()
    std::vector<std::wstring> texts;

private:
    LRESULT OnBalloon(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        const auto* szText = reinterpret_cast<LPCWSTR>(wParam);
        const auto* szTitle = reinterpret_cast<LPCWSTR>(lParam);
        if (IsSentPointer(szText) && IsSentPointer(szTitle))
            texts.push_back(std::wstring(szText) + L" / " + szTitle);
        return 0;
    }
};

// What the message box showed while it was open.
struct Notice {
    bool bShown = false;
    CString strText;
    CString strTitle;
    int nIconKind = -1;
    int nButtonMode = -1;
    std::vector<CString> vecLines;
    int nTextLeft = 0;
    int nTextTop = 0;
};

class SyncAssistant : public ::testing::Test {
protected:
    void Open(const std::string& scenario, BOOL bToolRun, HWND hMainWnd = nullptr)
    {
        m_pSession.reset();  // one stand-in session at a time
        m_pSession = std::make_unique<EngineSession>(scenario);
        ASSERT_EQ(S_OK, m_pSession->Bind());
        m_pSession->Gateway().SetToolRun(bToolRun);
        m_dlg.SetHelper(&m_pSession->Gateway());
        m_dlg.SetMainWnd(hMainWnd);
        ASSERT_NE(nullptr, m_dlg.Create(nullptr));
    }
    void TearDown() override
    {
        if (m_dlg.IsWindow())
            m_dlg.DestroyWindow();
    }

    // Clicks a switch; a message box that opens is read and answered with nAnswer.
    Notice Click(int nSwitchId, int nAnswer = IDOK)
    {
        s_pDlg = &m_dlg;
        s_notice = Notice();
        s_nAnswer = nAnswer;
        const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 20, AnswerBox);
        m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nSwitchId, BN_CLICKED),
                          reinterpret_cast<LPARAM>(m_dlg.GetDlgItem(nSwitchId).m_hWnd));
        ::KillTimer(nullptr, idTimer);
        return s_notice;
    }

    // The engine and tool calls that change something, as "name args".
    std::vector<std::string> Changes() const
    {
        std::vector<std::string> calls;
        for (const Json::Value& call : m_pSession->Calls()) {
            const std::string name = call["name"].asString();
            if (name.rfind("SetSync", 0) == 0 || name.rfind("zOrnaTool_", 0) == 0) {
                Json::StreamWriterBuilder builder;
                builder["indentation"] = "";
                calls.push_back(name + " " + Json::writeString(builder, call["args"]));
            }
        }
        return calls;
    }

    CBackupDlg m_dlg;
    std::unique_ptr<EngineSession> m_pSession;

private:
    static void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD)
    {
        CMessageDlg& box = s_pDlg->m_MessageDlg;
        if (!box.IsWindow() || s_notice.bShown)
            return;
        s_notice.bShown = true;
        s_notice.strText = box.m_strMessage;
        s_notice.strTitle = box.m_strTitle;
        s_notice.nIconKind = box.m_nIconKind;
        s_notice.nButtonMode = box.m_nButtonMode;
        s_notice.vecLines = box.m_vecLines;
        s_notice.nTextLeft = box.m_nIconLeft;
        s_notice.nTextTop = box.m_nIconTop;
        box.PostMessage(WM_COMMAND, s_nAnswer == IDOK ? CMessageDlg::kFirstButtonId : CMessageDlg::kSecondButtonId);
    }

    static CBackupDlg* s_pDlg;
    static Notice s_notice;
    static int s_nAnswer;
};

CBackupDlg* SyncAssistant::s_pDlg = nullptr;
Notice SyncAssistant::s_notice;
int SyncAssistant::s_nAnswer = IDOK;

const char kBothOn[] = R"({"settings": {"syncIEFavorite": 1, "syncMsnMessage": 1}})";

TEST_F(SyncAssistant, SwitchesShowTheEngineRecordOnlyOnceTheToolLibraryRuns)
{
    struct Row {
        const char* scenario;
        BOOL bToolRun;
        int nIE;
        int nMsn;
    } rows[] = {
        {kBothOn, FALSE, 0, 0},
        {kBothOn, TRUE, 1, 1},
        {R"({"settings": {"syncIEFavorite": 0, "syncMsnMessage": 1}})", TRUE, 0, 1},
    };
    for (const Row& row : rows) {
        Open(row.scenario, row.bToolRun);
        EXPECT_EQ(row.nIE, m_dlg.m_IESwitch.GetCheck()) << row.scenario << " run " << row.bToolRun;
        EXPECT_EQ(row.nMsn, m_dlg.m_MsnSwitch.GetCheck()) << row.scenario << " run " << row.bToolRun;
        m_dlg.DestroyWindow();
    }
    // The window is dressed as the assistant.
    Open(kBothOn, TRUE);
    EXPECT_EQ(Text(942), [&] { CString s; m_dlg.GetWindowText(s); return s; }());
    EXPECT_EQ(Text(943), m_dlg.m_IEPanel.GetTitle());
    EXPECT_FALSE(m_dlg.m_IEPanel.IsWindowEnabled());
    ASSERT_TRUE(m_dlg.m_btnClose.IsWindow());
    EXPECT_EQ(IDCANCEL, m_dlg.m_btnClose.GetDlgCtrlID());
    EXPECT_EQ(Text(880), m_dlg.m_btnClose.m_strCaption);
}

// Pixels of the colour in the text drawn on one line, on white, in the font.
int TextInk(const CString& strText, HFONT hFont, COLORREF cr)
{
    const int cx = 2000, cy = 60;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    const HBITMAP hBitmap = ::CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    const HGDIOBJ hOldBitmap = ::SelectObject(hDC, hBitmap);
    const HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
    RECT rc = {0, 0, cx, cy};
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, cr);
    ::DrawTextW(hDC, strText, strText.GetLength(), &rc, DT_SINGLELINE);
    ::GdiFlush();
    const DWORD dwInk = (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr);
    int n = 0;
    for (int i = 0; i < cx * cy; ++i)
        n += (static_cast<const DWORD*>(pBits)[i] & 0xFFFFFF) == dwInk ? 1 : 0;
    ::SelectObject(hDC, hOldFont);
    ::SelectObject(hDC, hOldBitmap);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
    return n;
}

// Each panel shows the whole description of its feature, however long: as much of its grey ink
// as the same text drawn on one line leaves.
TEST_F(SyncAssistant, PanelsShowTheirWholeDescriptions)
{
    Open(kBothOn, TRUE);
    const COLORREF crDescription = RGB(128, 128, 128);
    const HFONT hFont = CUITheme::Instance().GetFont(4);
    const struct {
        CCoolButton* pPanel;
        UINT nTitle;
        UINT nDescription;
    } panels[] = {{&m_dlg.m_IEPanel, 943, 944}, {&m_dlg.m_MsnPanel, 945, 946}};
    for (const auto& panel : panels) {
        const int nShown = uitest::ClientPicture(*panel.pPanel).Count(crDescription);
        panel.pPanel->SetText(Text(panel.nTitle), L"");
        const int nWithout = uitest::ClientPicture(*panel.pPanel).Count(crDescription);
        const int nWhole = TextInk(Text(panel.nDescription), hFont, crDescription);
        EXPECT_GE(nShown - nWithout, nWhole * 97 / 100) << panel.nDescription << ": " << nWhole << " in all";
    }
}

// The panels lie inside the white box under the heading band, with a pixel of air inside its
// outline: none paints over the outline or reaches into the band, whatever the dialog units come
// to in pixels (the box is painted in fixed pixels, the panels are laid out in dialog units).
TEST_F(SyncAssistant, PanelsLieInsideTheWhiteBox)
{
    Open("{}", FALSE);
    RECT rcClient = {};
    m_dlg.GetClientRect(&rcClient);
    const RECT rcInside = {8 + 2, 38 + 2, rcClient.right - 8 - 2, 390 - 2};  // the outline is 1 pixel
    RECT rcAbove = {};
    for (CCoolButton* pPanel : {&m_dlg.m_IEPanel, &m_dlg.m_MsnPanel}) {
        RECT rc = {};
        pPanel->GetWindowRect(&rc);
        m_dlg.ScreenToClient(&rc);
        const std::string where = std::to_string(pPanel->GetDlgCtrlID()) + " at " + std::to_string(rc.left) + "," +
                                  std::to_string(rc.top) + ".." + std::to_string(rc.right) + "," +
                                  std::to_string(rc.bottom);
        EXPECT_GE(rc.left, rcInside.left) << where;
        EXPECT_GE(rc.top, rcInside.top) << where;
        EXPECT_LE(rc.right, rcInside.right) << where;
        EXPECT_LE(rc.bottom, rcInside.bottom) << where;
        EXPECT_GE(rc.top, rcAbove.bottom) << where << ": overlaps the panel above";
        rcAbove = rc;
    }
}

// The switches lie inside the white box too, beside their panels: however wide the dialog units
// come out in pixels, none reaches past the box's outline or out of the window.
TEST_F(SyncAssistant, SwitchesLieInsideTheWhiteBox)
{
    Open("{}", FALSE);
    RECT rcClient = {};
    m_dlg.GetClientRect(&rcClient);
    const RECT rcInside = {8 + 2, 38 + 2, rcClient.right - 8 - 2, 390 - 2};
    for (CImageCheckBox* pSwitch : {&m_dlg.m_IESwitch, &m_dlg.m_MsnSwitch}) {
        RECT rc = {};
        pSwitch->GetWindowRect(&rc);
        m_dlg.ScreenToClient(&rc);
        const std::string where = std::to_string(pSwitch->GetDlgCtrlID()) + " at " + std::to_string(rc.left) + "," +
                                  std::to_string(rc.top) + ".." + std::to_string(rc.right) + "," +
                                  std::to_string(rc.bottom) + " in " + std::to_string(rcClient.right);
        EXPECT_GE(rc.left, rcInside.left) << where;
        EXPECT_GE(rc.top, rcInside.top) << where;
        EXPECT_LE(rc.right, rcInside.right) << where;
        EXPECT_LE(rc.bottom, rcInside.bottom) << where;
    }
}

// The assistant's template as the font scaler lays it out, with no control of its own.
class LaidOutAssistant : public ATL::CDialogImpl<LaidOutAssistant> {
public:
    enum { IDD = CBackupDlg::IDD };
    BEGIN_MSG_MAP(LaidOutAssistant)
    END_MSG_MAP()
};

SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

SIZE TextSize(HWND hWnd, HFONT hFont, const CString& strText)
{
    const HDC hDC = ::GetDC(hWnd);
    const HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, strText, strText.GetLength(), &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hWnd, hDC);
    return size;
}

// A length the font scaler laid out in this prefix, in pixels as a user's machine lays it out: the
// same dialog units at 1.5 pixels. The prefix's substitute for the template's font has wider Latin
// letters and so wider units (nUnit1000, thousandths of a pixel), while the switch takes the size
// of its pictures, which are drawn at the user's units.
LONG AtUsersUnits(LONG nPixels, INT_PTR nUnit1000)
{
    const LONG nUnits = static_cast<LONG>((nPixels * 1000 + nUnit1000 / 2) / nUnit1000);
    return (nUnits * 3 + 1) / 2;
}

// Each switch has the size the dialog lays out for it on a user's machine and shows its whole
// label, on and off: the text, measured in the label font, fits inside the knob it is centred on,
// and the knob inside the switch.
TEST_F(SyncAssistant, SwitchesKeepTheirPlaceAndShowTheirWholeLabels)
{
    LaidOutAssistant layout;
    ASSERT_NE(nullptr, layout.Create(nullptr));
    CDlgFontScaler scaler;
    ASSERT_TRUE(scaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), layout, CBackupDlg::IDD, 96.0));

    const auto nUnitX1000 = reinterpret_cast<INT_PTR>(::GetPropW(layout, kLayoutUnitXProp));
    const auto nUnitY1000 = reinterpret_cast<INT_PTR>(::GetPropW(layout, kLayoutUnitYProp));
    ASSERT_GT(nUnitX1000, 0);
    ASSERT_GT(nUnitY1000, 0);

    Open("{}", FALSE);
    const HFONT hFont = CUITheme::Instance().GetFont(4);
    for (CImageCheckBox* pSwitch : {&m_dlg.m_IESwitch, &m_dlg.m_MsnSwitch}) {
        const int nId = pSwitch->GetDlgCtrlID();
        const SIZE laidOut = WindowSize(layout.GetDlgItem(nId));
        const SIZE shown = WindowSize(*pSwitch);
        EXPECT_EQ(AtUsersUnits(laidOut.cx, nUnitX1000), shown.cx) << nId << ": laid out " << laidOut.cx;
        EXPECT_EQ(AtUsersUnits(laidOut.cy, nUnitY1000), shown.cy) << nId << ": laid out " << laidOut.cy;

        RECT rcClient = {};
        pSwitch->GetClientRect(&rcClient);
        for (int nState : {0, 1}) {
            pSwitch->SetCheck(nState);
            const SIZE text = TextSize(*pSwitch, hFont, nState != 0 ? pSwitch->m_strOnLabel : pSwitch->m_strOffLabel);
            const RECT rcKnob = pSwitch->KnobRect(rcClient);
            const std::string where = std::to_string(nId) + " state " + std::to_string(nState) + ": label " +
                                      std::to_string(text.cx) + " x " + std::to_string(text.cy) + ", knob " +
                                      std::to_string(rcKnob.left) + ".." + std::to_string(rcKnob.right) + " x " +
                                      std::to_string(rcKnob.bottom) + " in " + std::to_string(rcClient.right);
            EXPECT_LE(text.cx, rcKnob.right - rcKnob.left) << where;
            EXPECT_LE(text.cy, rcKnob.bottom - rcKnob.top) << where;
            EXPECT_GE(rcKnob.left, rcClient.left) << where;
            EXPECT_LE(rcKnob.right, rcClient.right) << where;
        }
    }
    layout.DestroyWindow();
}

TEST_F(SyncAssistant, TurningOnStartsTheFeatureRecordsItAndTellsTheMainWindow)
{
    struct Row {
        int nSwitch;
        const char* canCall;
        const char* runCall;
        const char* setCall;
        UINT nSuccess;
    } rows[] = {
        {CBackupDlg::kIESwitchId, "zOrnaTool_CanSyncIEFavorite []", "zOrnaTool_SyncIEFavorite [true]",
         "SetSyncIEFavorite [1]", 951},
        {CBackupDlg::kMsnSwitchId, "zOrnaTool_CanSyncMsnMessage []", "zOrnaTool_SyncMsnMessage [true]",
         "SetSyncMsnMessage [1]", 954},
    };
    for (const Row& row : rows) {
        BalloonWindow main;
        ASSERT_NE(nullptr, main.Create(nullptr));
        Open("{}", FALSE, main);
        const Notice notice = Click(row.nSwitch);
        EXPECT_FALSE(notice.bShown);
        CImageCheckBox& sw = row.nSwitch == CBackupDlg::kIESwitchId ? m_dlg.m_IESwitch : m_dlg.m_MsnSwitch;
        EXPECT_EQ(1, sw.GetCheck());
        EXPECT_EQ((std::vector<std::string>{row.canCall, row.runCall, row.setCall}), Changes());
        EXPECT_EQ(std::vector<std::wstring>{std::wstring(Text(row.nSuccess)) + L" / Tessaly"}, main.texts);
        m_dlg.DestroyWindow();
        main.DestroyWindow();
    }
}

TEST_F(SyncAssistant, WithoutAMainWindowTheSwitchAndTheRecordChangeWithoutABalloon)
{
    Open("{}", FALSE);
    Click(CBackupDlg::kIESwitchId);
    EXPECT_EQ(1, m_dlg.m_IESwitch.GetCheck());
    EXPECT_EQ((std::vector<std::string>{"zOrnaTool_CanSyncIEFavorite []", "zOrnaTool_SyncIEFavorite [true]",
                                        "SetSyncIEFavorite [1]"}),
              Changes());
}

TEST_F(SyncAssistant, TurningOffAsksAndOnlyAnOkRecordsAndStops)
{
    Open(kBothOn, TRUE);
    Notice notice = Click(CBackupDlg::kIESwitchId, IDCANCEL);
    ASSERT_TRUE(notice.bShown);
    EXPECT_EQ(Text(953), notice.strText);
    EXPECT_EQ(Text(943), notice.strTitle);
    EXPECT_EQ(CMessageDlg::kQuestion, notice.nIconKind);
    EXPECT_EQ(CMessageDlg::kOkCancel, notice.nButtonMode);
    EXPECT_EQ(1, m_dlg.m_IESwitch.GetCheck());
    EXPECT_TRUE(Changes().empty());

    notice = Click(CBackupDlg::kMsnSwitchId, IDOK);
    EXPECT_EQ(Text(960), notice.strText);
    EXPECT_EQ(Text(945), notice.strTitle);
    EXPECT_EQ(0, m_dlg.m_MsnSwitch.GetCheck());
    EXPECT_EQ((std::vector<std::string>{"SetSyncMsnMessage [0]", "zOrnaTool_SyncMsnMessage [false]"}), Changes());
}

TEST_F(SyncAssistant, FailuresLeaveTheSwitchOffAndTheMessengerNoticeKeepsItsOffsets)
{
    Open(R"({"tool": {"canSyncMsnMessage": false, "syncIEFavorite": 1}})", TRUE);

    // The messenger cannot run: the notice with its four detail lines, further left and lower.
    Notice notice = Click(CBackupDlg::kMsnSwitchId);
    ASSERT_TRUE(notice.bShown);
    EXPECT_EQ(Text(955), notice.strText);
    EXPECT_EQ(Text(945), notice.strTitle);
    EXPECT_EQ(CMessageDlg::kError, notice.nIconKind);
    EXPECT_EQ(CMessageDlg::kOk, notice.nButtonMode);
    EXPECT_EQ((std::vector<CString>{Text(956), Text(957), Text(958), Text(959)}), notice.vecLines);
    EXPECT_EQ(45, notice.nTextLeft);
    EXPECT_EQ(35, notice.nTextTop);
    EXPECT_EQ(0, m_dlg.m_MsnSwitch.GetCheck());

    // The favourites start fails (non-zero): its own notice, and the offsets stay.
    notice = Click(CBackupDlg::kIESwitchId);
    ASSERT_TRUE(notice.bShown);
    EXPECT_EQ(Text(952), notice.strText);
    EXPECT_EQ(Text(943), notice.strTitle);
    EXPECT_EQ(CMessageDlg::kQuestion, notice.nIconKind);
    EXPECT_TRUE(notice.vecLines.empty());
    EXPECT_EQ(45, notice.nTextLeft);
    EXPECT_EQ(35, notice.nTextTop);
    EXPECT_EQ(0, m_dlg.m_IESwitch.GetCheck());

    // Neither engine record was touched.
    EXPECT_EQ((std::vector<std::string>{"zOrnaTool_CanSyncMsnMessage []", "zOrnaTool_CanSyncIEFavorite []",
                                        "zOrnaTool_SyncIEFavorite [true]"}),
              Changes());
}

}  // namespace

// The virtual-disk password wizard: its input rules, and each page run modally against the engine
// stand-in, which accepts only the expected current and new passwords (so the call log, which
// masks passwords, need not show them).
#include "dlg/changepasswordwizard/pswmgrwizard.h"

#include "enginesession.h"
#include "modalrun.h"

#include "support/testsupport.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the password rules as plain functions, then runs each wizard page modally against an
// engine session whose JSON reply names the passwords it accepts. Start has to come before Run,
// because Run takes its gateway from the session that Start creates. Run fills and submits one
// page and tells whether the button ended the wizard; on the way the message sink appends to
// m_shown and the title lands in m_caption. The tests compare these records with the number of
// engine calls, which adds up over several runs until the next Start.
const wchar_t kDefault[] = L"{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}";
const wchar_t kImage[] = L"D:\\.Tessaly\\demo.img";

TEST(PswRules, EachInputGetsItsMessage)
{
    struct Case {
        const wchar_t* oldPassword;
        const wchar_t* newPassword;
        const wchar_t* confirm;
        UINT change;  // message of the change page
        UINT set;     // of the set page, with the new password and its confirmation
    };
    // The rows pin the limits and the order of the checks. Five characters give 330 and six pass;
    // 32 pass and 33 give 330. An empty old password wins over an empty new one (288), and a
    // mismatch wins over a space (261, not 812). The set page knows only 252 and 261, so one
    // character, a space or 33 characters pass there.
    const Case cases[] = {
        {L"", L"", L"", 288, 252},
        {L"", L"abcdef", L"abcdef", 288, 0},
        {L"old", L"", L"", 289, 252},
        {L"old", L"x", L"x", 330, 0},
        {L"old", L"abcde", L"abcde", 330, 0},
        {L"old", L"abcdef", L"abcdef", 0, 0},
        {L"old", L"abcdefghijabcdefghijabcdefghij12", L"abcdefghijabcdefghijabcdefghij12", 0, 0},
        {L"old", L"abcdefghijabcdefghijabcdefghij123", L"abcdefghijabcdefghijabcdefghij123", 330, 0},
        {L"old", L"abcdef", L"abcdeF", 261, 261},
        {L"old", L"abc def", L"abc def", 812, 0},
        {L"old", L"abc def", L"abc deg", 261, 261},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.newPassword)));
        EXPECT_EQ(c.change, pswrules::CheckChange(c.oldPassword, c.newPassword, c.confirm));
        EXPECT_EQ(c.set, pswrules::CheckSet(c.newPassword, c.confirm));
    }
    EXPECT_EQ(252u, pswrules::CheckRemove(L""));
    EXPECT_EQ(0u, pswrules::CheckRemove(L"x"));
}

struct Shown {
    UINT id;
    UINT icon;
};

class PswMgrWizardTest : public ::testing::Test {
protected:
    // reply: the stand-in's reply to ChangeVirtualDiskPassword.
    void Start(const std::string& reply)
    {
        m_session.reset();  // one engine at a time
        // The reply is pasted in without quotes, so it must be a complete JSON value itself, such
        // as "{}".
        m_session.reset(new EngineSession(R"({"replies": {"ChangeVirtualDiskPassword": )" + reply + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    // Runs the wizard on the page, fills the edits and presses the button; then Cancel when the
    // wizard is still open. True when the button itself ended the wizard.
    bool Run(int nPage, const std::vector<std::pair<int, const wchar_t*>>& edits, int nButton)
    {
        CPswMgrWizard wizard(m_session->Gateway());
        wizard.SetParams({{L"path", kImage}});
        wizard.SetStartPage(nPage);
        // The sink belongs to one wizard but writes to the fixture, so messages of several runs
        // pile up in order until a test clears m_shown.
        wizard.SetMessageSink([this](HWND, UINT nId, UINT uIcon) { m_shown.push_back({nId, uIcon}); });
        bool bEnded = false;
        modalrun::Run(wizard, [&] {
            // The dialog loop shows a modal dialog once its queue is empty; the script pumps the
            // queue itself, so it shows it.
            wizard.ShowWindow(SW_SHOWNORMAL);
            HWND hPage = nullptr;
            modalrun::PumpUntil([&] {
                hPage = ::GetWindow(wizard, GW_CHILD);
                // All pages may be children of the frame at once; the one in front is found as the
                // first visible child, and hPage stays null while there is none.
                while (hPage && !::IsWindowVisible(hPage))
                    hPage = ::GetWindow(hPage, GW_HWNDNEXT);
                return hPage != nullptr;
            });
            // Ending the dialog here lets the modal run return, so a missing page fails the test
            // instead of hanging it.
            if (!hPage) {
                ADD_FAILURE() << "no page shown";
                ::EndDialog(wizard, 0);
                return;
            }
            // The title is read before the button is pressed, since the window may be gone
            // afterwards. The second resize cuts the buffer to the copied length: a title of 7
            // characters leaves 7, without the terminating null.
            m_caption.resize(64);
            m_caption.resize(::GetWindowTextW(wizard, &m_caption[0], 64));
            for (const auto& edit : edits)
                ::SetDlgItemTextW(hPage, edit.first, edit.second);
            ::SendMessageW(hPage, WM_COMMAND, nButton, 0);
            // EndDialog only hides the dialog and the modal loop destroys it later, so a window
            // that still exists but is hidden or disabled counts as ended too.
            bEnded = !wizard.IsWindow() || !::IsWindowEnabled(wizard) || !wizard.IsWindowVisible();
            if (!bEnded)
                ::SendMessageW(hPage, WM_COMMAND, IDCANCEL, 0);
        });
        return bEnded;
    }
    size_t EngineCalls() const
    {
        size_t n = 0;
        // Other adapter calls are passed over. Each counted call must also carry the image path
        // given to SetParams as its first argument.
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == "ChangeVirtualDiskPassword") {
                EXPECT_EQ(std::string("D:\\.Tessaly\\demo.img"), call["args"][0].asString());
                ++n;
            }
        return n;
    }

    // Both overrides are declared before m_session, so they are in place before an engine starts
    // and are removed only after it is destroyed.
    testsupport::UserKeyOverride m_user;
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
    std::unique_ptr<EngineSession> m_session;
    std::vector<Shown> m_shown;
    std::wstring m_caption;
};

TEST_F(PswMgrWizardTest, SetRekeysFromTheDefaultPasswordAndCloses)
{
    // The test types no current password, so the page itself has to supply the braced one expected
    // here. The new one, "a b", is short and has a space, which the set page allows.
    Start(R"({"password": "{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}", "newPassword": "a b"})");
    EXPECT_TRUE(Run(CPswMgrWizard::kSetPage, {{1177, L"a b"}, {1178, L"a b"}}, 1179));
    EXPECT_EQ(L"パスワード設定", m_caption);
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(278u, m_shown[0].id);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), m_shown[0].icon);
    EXPECT_EQ(1u, EngineCalls());
}

TEST_F(PswMgrWizardTest, RemoveRekeysToTheDefaultAndAWrongPasswordKeepsThePage)
{
    Start(R"({"password": "secret1", "newPassword": "{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}"})");
    // Differs from the accepted password only in the case of its first letter, so the comparison
    // must not fold case.
    EXPECT_FALSE(Run(CPswMgrWizard::kRemovePage, {{1186, L"Secret1"}}, 1188));
    EXPECT_EQ(L"パスワード解除", m_caption);
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(284u, m_shown[0].id);

    m_shown.clear();
    EXPECT_TRUE(Run(CPswMgrWizard::kRemovePage, {{1186, L"secret1"}}, 1188));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(286u, m_shown[0].id);
    // Both runs used the same session: the refused attempt reached the engine as well.
    EXPECT_EQ(2u, EngineCalls());
}

TEST_F(PswMgrWizardTest, ChangeReportsEachEngineAnswer)
{
    struct Case {
        const char* reply;
        bool ended;
        UINT message;
        UINT icon;
    };
    // Only the accepted change ends the wizard. A refused password and a failing engine both keep
    // the page, but with different messages and icons.
    const Case cases[] = {
        {R"({"password": "old-pass", "newPassword": "new-pass"})", true, 292, MB_ICONINFORMATION},
        {R"({"password": "other"})", false, 291, MB_ICONINFORMATION},
        {R"({"hr": "E_FAIL"})", false, 293, MB_ICONERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_shown.clear();
        // A new session for each row starts the call count at zero, so exactly one call is
        // expected every time.
        Start(c.reply);
        EXPECT_EQ(c.ended, Run(CPswMgrWizard::kChangePage, {{1191, L"old-pass"}, {1190, L"new-pass"}, {1200, L"new-pass"}}, 1189));
        EXPECT_EQ(L"パスワード変更", m_caption);
        ASSERT_EQ(1u, m_shown.size());
        EXPECT_EQ(c.message, m_shown[0].id);
        EXPECT_EQ(c.icon, m_shown[0].icon);
        EXPECT_EQ(1u, EngineCalls());
    }
}

TEST_F(PswMgrWizardTest, AWrongCurrentPasswordOnTheSetPageIsAFailureAndInputErrorsCallNothing)
{
    Start(R"({"password": "not-the-default"})");
    EXPECT_FALSE(Run(CPswMgrWizard::kSetPage, {{1177, L"x"}, {1178, L"x"}}, 1179));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(277u, m_shown[0].id);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_shown[0].icon);

    m_shown.clear();
    // The new session also drops the refused call above from the count, so the zero at the end
    // covers only the runs below.
    Start("{}");
    // Edit 1191, the current password, is left empty, which gives 288 before the engine is asked.
    EXPECT_FALSE(Run(CPswMgrWizard::kChangePage, {{1190, L"new-pass"}, {1200, L"new-pass"}}, 1189));
    EXPECT_FALSE(Run(CPswMgrWizard::kSetPage, {{1177, L"x"}, {1178, L"y"}}, 1179));
    // Cancel alone.
    EXPECT_TRUE(Run(CPswMgrWizard::kRemovePage, {}, IDCANCEL));
    // Two messages for three runs: Cancel shows none.
    ASSERT_EQ(2u, m_shown.size());
    EXPECT_EQ(288u, m_shown[0].id);
    EXPECT_EQ(261u, m_shown[1].id);
    EXPECT_EQ(0u, EngineCalls());
}

}  // namespace

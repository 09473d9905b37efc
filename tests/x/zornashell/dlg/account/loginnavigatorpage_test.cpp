// The page base: its forwarding to the frame, the network-failure messages, and a page that was
// never given a frame.
#include "dlg/account/loginnavigatorpage.h"

#include "fakenavigator.h"
#include "logtestsupport.h"
#include "zornashell_hlp.h"

#include <gtest/gtest.h>

namespace {

using logintest::FakeNavigator;

// A page that shows its errors itself.
class OwnErrorLinePage : public CLoginNavigatorPage {
public:
    // Hides the base's forwarding to the frame, so the text ends up here and the frame's error
    // line has to stay empty.
    void SetErrorText(LPCWSTR szText) override { shown = szText; }
    CString shown;
};

TEST(LoginNavigatorPage, NetworkFailuresShowTheirMessageThroughThePagesOwnErrorLine)
{
    const struct {
        HRESULT hr;
        // 785 serves as the general message: it answers 0x80044003 and also E_FAIL, which is no
        // network code.
        UINT id;
    } cases[] = {{static_cast<HRESULT>(0x80044001), 898}, {static_cast<HRESULT>(0x80044002), 783},
                 {static_cast<HRESULT>(0x80044006), 784}, {static_cast<HRESULT>(0x80044003), 785},
                 {E_FAIL, 785}};
    for (const auto& c : cases) {
        OwnErrorLinePage page;
        FakeNavigator frame;
        page.SetNavigator(&frame);
        page.OnError(c.hr);
        EXPECT_EQ(std::string(logtest::Utf8(LoadResString(c.id))), logtest::Utf8(page.shown)) << std::hex << c.hr;
        // Guards the check before it: if LoadResString gave this text for a missing id, both sides
        // there would hold it and compare equal.
        EXPECT_NE("字符串加载失败", logtest::Utf8(page.shown)) << c.id;
        EXPECT_TRUE(frame.errorText.IsEmpty()) << "the override took it";
    }
    EXPECT_EQ("ネットワークエラー。操作に失敗しました。", logtest::Utf8(LoadResString(785)));
}

TEST(LoginNavigatorPage, ForwardsToItsFrame)
{
    // An invented address that is compared but not dereferenced, which is enough to show that the
    // page hands on the frame's model unchanged.
    CLoginModel* const pModel = reinterpret_cast<CLoginModel*>(0x1000);
    FakeNavigator frame(pModel);
    CLoginNavigatorPage page;
    page.SetNavigator(&frame);
    page.SetErrorText(L"e");
    page.SetLinkTextById(785);
    page.GoTo(LOGINPAGE_DISKLIST);
    page.NotifyLoginSucceeded();
    page.OnError(E_FAIL);
    EXPECT_EQ(pModel, page.GetLoginModel());
    EXPECT_EQ(std::vector<int>{8}, frame.pages);
    EXPECT_EQ(1, frame.succeeded);
    EXPECT_EQ(LoadResString(785), frame.linkText);
    EXPECT_EQ(LoadResString(785), frame.errorText);
    // The page was never created, so it has no window, and the forwarding above works without one.
    EXPECT_EQ(nullptr, page.GetHWND());
    EXPECT_TRUE(page.CanClose());
}

TEST(LoginNavigatorPage, APageWithoutFrameReportsAndDoesNothing)
{
    logtest::CapturedLog log;
    CLoginNavigatorPage page;
    EXPECT_EQ(nullptr, page.GetLoginModel());
    page.GoTo(LOGINPAGE_AUTH);
    page.NotifyLoginSucceeded();
    page.SetErrorText(L"x");
    page.OnError(E_FAIL);
    EXPECT_TRUE(page.Show(SW_SHOW));
    // Six calls leave four assertion lines, and none of them crashes on the null frame. The lines
    // are compared as a whole list, so an added or lost assertion in the page base fails here.
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: m_pNavigator", "*ASSERT*: m_pNavigator", "*ASSERT*: m_pNavigator",
                                        "*ASSERT*: 0"}),
              log.Texts());
}

}  // namespace

// The web balloon (balloon type 2) against the stand-in browser: the page's size, its commands
// and the request's context.
#include "webviewtest.h"

#include "dlg/ie/webballoondlg.h"

#include <gmock/gmock.h>

using namespace webtest;
using ::testing::ElementsAre;

namespace {

// A context that records what it is answered.
class CRecordingContext : public CBalloonContext {
public:
    CRecordingContext() : CBalloonContext(nullptr, nullptr) {}
    int OnResult(int nResult, WPARAM wParam, LPARAM lParam) override
    {
        std::wstring text = std::to_wstring(nResult);
        if (wParam) text += L" " + std::wstring(reinterpret_cast<LPCWSTR>(wParam));
        if (lParam) text += L" " + std::wstring(reinterpret_cast<LPCWSTR>(lParam));
        m_results.push_back(text);
        return 0;
    }
    std::vector<std::wstring> m_results;
};

class WebBalloonTest : public WebViewTest {
protected:
    // Shows the balloon for the page; the page's load action runs with the context.
    void Show(LPCWSTR szParams, int nShowingTime, std::function<void(webstandin::CPageContext&)> onLoaded)
    {
        m_page = AddPage(kOurPage);
        m_page->OnLoaded([this, onLoaded](webstandin::CPageContext& ctx) {
            m_pContext = &ctx;
            onLoaded(ctx);
        });
        m_balloon.SetPageOrigins(TestOrigins());
        ASSERT_TRUE(m_balloon.Show(nullptr, BST_WEB, L"title", kOurPage, szParams, nullptr, nShowingTime, &m_context));
    }
    HRESULT Click(LPCWSTR szType, LPCWSTR szContent = L"")
    {
        return m_pContext ? m_pContext->CallExternal(L"ClickNotify", {szType, szContent}) : E_UNEXPECTED;
    }

    std::shared_ptr<webstandin::CPageDouble> m_page;
    webstandin::CPageContext* m_pContext = nullptr;
    CRecordingContext m_context;
    CBalloonAdaptor<CWebBalloonDlg> m_balloon;
};

TEST_F(WebBalloonTest, ThePageEndsTheBalloonWithItsChoice)
{
    struct Case {
        LPCWSTR command;
        LPCWSTR result;
    };
    for (const Case& c : {Case{L"commandok", L"1"}, Case{L"commandcancel", L"2"}, Case{L"WINDOWCLOSE", L"8"}}) {
        m_context.m_results.clear();
        HRESULT hr = E_UNEXPECTED;
        Show(L"", 0, [&](webstandin::CPageContext&) { hr = Click(c.command); });
        ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); })) << testsupport::Utf8(c.command);
        EXPECT_EQ(S_OK, hr);
        EXPECT_THAT(m_context.m_results, ElementsAre(c.result));
        m_balloon.SetContext(nullptr);
    }
}

TEST_F(WebBalloonTest, ThePageSizeShowsTheBalloonAndUnknownCommandsGoToTheContext)
{
    bool bLoaded = false;
    Show(L"a=1&b=2", 0, [&](webstandin::CPageContext&) { bLoaded = true; });
    ASSERT_TRUE(PumpUntil([&] { return bLoaded; }));
    EXPECT_FALSE(m_balloon.IsVisible());  // hidden until the page gives its size
    EXPECT_EQ(S_OK, Click(L"adjustcontainer", L"320:180"));
    EXPECT_TRUE(m_balloon.IsVisible());
    EXPECT_EQ(180, m_balloon.GetHeight());

    CComVariant params, other;
    EXPECT_EQ(S_OK, m_pContext->CallExternal(L"GetNormalData", {L"GetBubbleParams"}, &params));
    EXPECT_STREQ(L"a=1&b=2", params.bstrVal);
    EXPECT_EQ(S_OK, m_pContext->CallExternal(L"GetNormalData", {L"other"}, &other));
    EXPECT_EQ(VT_EMPTY, other.vt);
    EXPECT_EQ(E_FAIL, m_pContext->CallExternal(L"GetNormalData", {}));

    EXPECT_EQ(S_OK, Click(L"Subscribe", L"plan-2"));
    EXPECT_THAT(m_context.m_results, ElementsAre(L"0 subscribe plan-2"));
    EXPECT_TRUE(m_balloon.IsWindow());  // the balloon stays
    m_balloon.Close();
    EXPECT_THAT(m_context.m_results, ElementsAre(L"0 subscribe plan-2", L"8"));
}

TEST_F(WebBalloonTest, APageThatCannotBeLoadedEndsTheBalloonWithZero)
{
    m_balloon.SetPageOrigins(TestOrigins());
    ASSERT_TRUE(m_balloon.Show(nullptr, BST_WEB, L"", L"https://www.tessaly.example/gone", L"", nullptr, 0, &m_context));
    ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); }));
    EXPECT_THAT(m_context.m_results, ElementsAre(L"0"));
}

}  // namespace

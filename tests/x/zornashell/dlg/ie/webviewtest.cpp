#include "webviewtest.h"

#include "messageloop.h"

namespace webtest {

PageOrigins TestOrigins()
{
    PageOrigins origins;
    origins.strModulePath = L"C:\\Program Files\\Velta\\velta.exe";
    origins.vecFolders.push_back(L"C:\\Program Files\\Velta\\");
    origins.vecHosts.push_back(kOurHost);
    return origins;
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done)
{
    // At most 200 waits of up to 10 ms, so about two seconds on a quiet thread; arriving input
    // ends a wait early.
    for (int i = 0; i < 200; ++i) {
        Pump();
        if (done()) return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

size_t CountLines(const logtest::CapturedLog& log, const std::string& fragment)
{
    size_t n = 0;
    for (const std::string& text : log.Texts())
        if (text.find(fragment) != std::string::npos) ++n;
    return n;
}

BrowserWorld::BrowserWorld()
{
    EXPECT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    EXPECT_EQ(S_OK, webstandin::RegisterStandInBrowser(&m_dwCookie));
    SetMainMessageLoop(&m_loop);
}

BrowserWorld::~BrowserWorld()
{
    Pump();
    SetMainMessageLoop(nullptr);
    webstandin::RevokeStandInBrowser(m_dwCookie);
    webstandin::ClearPages();
    ::OleUninitialize();
}

std::shared_ptr<webstandin::CPageDouble> AddPage(const std::wstring& url)
{
    auto page = std::make_shared<webstandin::CPageDouble>();
    webstandin::RegisterPage(url, page);
    return page;
}

}  // namespace webtest

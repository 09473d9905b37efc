// The embedded web page tests' world: COM and OLE, the stand-in browser registered for the
// browser's class id, the main message loop, a captured log, a pump that runs the browser's
// posted events, and a test dialog on the page template.
#pragma once

#include "dlg/ie/iewndbasedlg.h"

#include "logtestsupport.h"
#include "outside/webbrowser/webbrowserstandin.h"

#include <gtest/gtest.h>

#include <atlapp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace webtest {

// Our own service host, and an install folder, as the tests' trusted origins.
constexpr wchar_t kOurHost[] = L"www.tessaly.example";
constexpr wchar_t kOurPage[] = L"https://www.tessaly.example/page.html";
PageOrigins TestOrigins();

// Runs the thread's messages until the condition holds or a bounded number of rounds passed.
bool PumpUntil(const std::function<bool()>& done);
void Pump();

// The lines of the captured log whose text contains the fragment.
size_t CountLines(const logtest::CapturedLog& log, const std::string& fragment);

// COM and OLE, the stand-in browser and the main message loop, for the life of the object.
class BrowserWorld {
public:
    BrowserWorld();
    ~BrowserWorld();
    BrowserWorld(const BrowserWorld&) = delete;
    BrowserWorld& operator=(const BrowserWorld&) = delete;

    WTL::CMessageLoop m_loop;
    DWORD m_dwCookie = 0;
};

// A page at the address (registered with the stand-in).
std::shared_ptr<webstandin::CPageDouble> AddPage(const std::wstring& url);

class WebViewTest : public ::testing::Test {
protected:
    logtest::CapturedLog m_log;
    BrowserWorld m_world;
    WTL::CMessageLoop& m_loop = m_world.m_loop;
};

// A page dialog of template 100 (or 101 without a browser) with a two-method script table.
template <int IDD>
class CTestPageDlgT : public CIEWndBaseDlg<CTestPageDlgT<IDD>, IDD> {
public:
    typedef CIEWndBaseDlg<CTestPageDlgT<IDD>, IDD> baseClass;
    BEGIN_MSG_MAP(CTestPageDlgT)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CTestPageDlgT>* GetDispatchMap(int* pnCount)
    {
        static const DISPSIMPLE_ENTRY<CTestPageDlgT> s_map[] = {
            {L"Echo", &CTestPageDlgT::Echo}, {L"Count", &CTestPageDlgT::Count}, {nullptr, nullptr}};
        if (pnCount) *pnCount = 2;
        return s_map;
    }
    // Echo(a, b): answers "a|b" and remembers the call.
    HRESULT Echo(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
    {
        const CString strText = GetScriptArg(cArgs, pArgs, 0) + L"|" + GetScriptArg(cArgs, pArgs, 1);
        m_calls.push_back(std::wstring(L"Echo ") + (LPCWSTR)strText);
        SetScriptResult(pResult, strText);
        return S_OK;
    }
    HRESULT Count(UINT cArgs, VARIANTARG*, VARIANT*)
    {
        m_calls.push_back(L"Count " + std::to_wstring(cArgs));
        return S_OK;
    }

    // Creates the window and binds the browser with the fallback; the result of InitIECtrl.
    HRESULT Open(LPCWSTR szFallback, bool bExternal = true)
    {
        if (!this->Create(::GetDesktopWindow())) return E_UNEXPECTED;
        this->SetPageOrigins(TestOrigins());
        return this->InitIECtrl(1000, szFallback, bExternal ? static_cast<IDispatch*>(this) : nullptr);
    }
    void Close()
    {
        if (this->IsWindow()) {
            this->UnInitIECtrl();
            this->DestroyWindow();
        }
    }
    ~CTestPageDlgT() override { Close(); }

    std::vector<std::wstring> m_calls;
};
typedef CTestPageDlgT<100> CTestPageDlg;

}  // namespace webtest

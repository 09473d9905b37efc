// The embedded web page dialog, its script interface and the host UI handler, against the
// stand-in browser control and page doubles.
#include "webviewtest.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace webtest;
using ::testing::ElementsAre;

namespace {

// ---- The script table ----

struct TableCase {
    // The names passed together in one GetIDsOfNames call.
    std::vector<std::wstring> names;
    HRESULT hr;
    std::vector<DISPID> ids;  // what the output holds afterwards (-7: untouched)
};

// The dialog's table gives Echo the id 1 and Count the id 2. Ids found before an unknown name stay
// in the output: "ECHO", "Missing" leaves 1 and an untouched -7, while "Missing", "Echo" leaves
// both untouched because the search ends at the first name.
TEST_F(WebViewTest, NamesAreLookedUpWithoutCaseAndStopAtTheFirstUnknownOne)
{
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    webstandin::RegisterPage(kOurPage, std::make_shared<webstandin::CPageDouble>());
    dlg.Navigate(kOurPage, TRUE);
    ASSERT_TRUE(PumpUntil([] { return !webstandin::Navigations().empty(); }));
    Pump();
    const TableCase cases[] = {
        {{L"Echo"}, S_OK, {1, -7}},
        {{L"echo", L"COUNT"}, S_OK, {1, 2}},
        {{L"ECHO", L"Missing"}, E_FAIL, {1, -7}},
        {{L"Missing", L"Echo"}, E_FAIL, {-7, -7}},
    };
    for (const TableCase& c : cases) {
        // The array holds borrowed pointers into c.names, which outlives the call. The cast is
        // needed because GetIDsOfNames takes non-const strings.
        std::vector<LPOLESTR> names;
        for (const auto& n : c.names) names.push_back(const_cast<LPOLESTR>(n.c_str()));
        DISPID ids[2] = {-7, -7};
        EXPECT_EQ(c.hr, dlg.GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids))
            << testsupport::Utf8(c.names[0]);
        EXPECT_EQ(c.ids[0], ids[0]) << testsupport::Utf8(c.names[0]);
        EXPECT_EQ(c.ids[1], ids[1]) << testsupport::Utf8(c.names[0]);
    }
    // An empty request is answered with E_NOTIMPL, neither as a success nor as an unknown name.
    EXPECT_EQ(E_NOTIMPL, dlg.GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr));
}

TEST_F(WebViewTest, InvokeOutsideTheTableCallsNothingAndArgumentsArriveLastFirst)
{
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    webstandin::RegisterPage(kOurPage, std::make_shared<webstandin::CPageDouble>());
    dlg.Navigate(kOurPage, TRUE);
    Pump();
    // Invoke is tried only once calls from the page are allowed, so the results below come from
    // the table and the arguments and not from the page check.
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsExternalCallAllowed(); }));

    DISPPARAMS none = {};
    // The table holds the ids 1 and 2, so 0 and 3 are the nearest values outside it on either
    // side.
    EXPECT_EQ(E_INVALIDARG, dlg.Invoke(0, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, dlg.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
    EXPECT_TRUE(dlg.m_calls.empty());

    // The page wrote Echo("a", "b"): its last argument comes first in the array.
    CComVariant args[2] = {CComVariant(L"b"), CComVariant(L"a")};
    // Two arguments, none of them named.
    DISPPARAMS params = {args, nullptr, 2, 0};
    CComVariant result;
    // The call is made as a property read and still runs Echo, so the kind of access does not
    // decide whether the method is called.
    EXPECT_EQ(S_OK, dlg.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr));
    EXPECT_THAT(dlg.m_calls, ElementsAre(L"Echo a|b"));
    EXPECT_STREQ(L"a|b", result.bstrVal);
}

// The stand-in serves scripts/run's pages from files: a page of the demo site reaches the program
// with the calls its script makes.
TEST_F(WebViewTest, APageFileCallsTheProgramAsItsScriptDoes)
{
    testsupport::TempFolder site;
    ::CreateDirectoryW((site / kOurHost).c_str(), nullptr);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the dialog navigates. The script uses both kinds of quotes, and Count has no argument, which
    // the dialog notes as "Count 0".
    std::ofstream((site / kOurHost + L"\\index.html").c_str())
        << "<p>text</p><script>window.external.Echo('x', \"y\"); window.external.Count();</script>";
    // Turns file serving off again even when a fatal check leaves the test early. It is declared
    // after the folder and so destroyed before it: serving stops while the files still exist.
    struct Serving {
        explicit Serving(const std::wstring& folder) { webstandin::ServePageFiles(true, folder); }
        ~Serving() { webstandin::ServePageFiles(false); }
    } serving(site.Path());

    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    // The address names only the host and ends in a slash, and index.html from that host's folder
    // is served for it.
    dlg.Navigate((L"https://" + std::wstring(kOurHost) + L"/").c_str(), TRUE);
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_calls.size() == 2; }));
    EXPECT_THAT(dlg.m_calls, ElementsAre(L"Echo x|y", L"Count 0"));
}

// ---- Calls into page script ----

TEST_F(WebViewTest, CallJScriptPassesTheArgumentsInTheirOrderAndAnUnknownFunctionIsNotCalled)
{
    auto page = AddPage(kOurPage);
    page->AddFunction(L"show", [](const std::vector<std::wstring>&, VARIANT* pResult) {
        // A caller that wants no result passes null, so the action has to check before it writes.
        if (pResult) {
            pResult->vt = VT_BSTR;
            // The string passes to the caller with the result; the CComVariant that receives it
            // frees it.
            pResult->bstrVal = ::SysAllocString(L"shown");
        }
        return S_OK;
    });
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    ASSERT_EQ(S_OK, dlg.Navigate(kOurPage, TRUE));

    CComVariant result;
    EXPECT_EQ(S_OK, dlg.CallJScript(L"show", {L"a", L"b"}, &result));
    EXPECT_STREQ(L"shown", result.bstrVal);
    EXPECT_EQ(S_OK, dlg.CallJScript(L"missing", {L"x"}, nullptr));  // the dialog always answers S_OK
    EXPECT_THAT(page->ScriptCalls(), ElementsAre(L"show(a,b)"));
}

// The document of our page, opened in the dialog.
void OpenOurPage(CTestPageDlg& dlg, CComPtr<IDispatch>& spDoc)
{
    // A fatal check in this function ends only the function itself. Its callers therefore wrap it
    // in ASSERT_NO_FATAL_FAILURE, so that they do not go on without a document.
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    ASSERT_EQ(S_OK, dlg.Navigate(kOurPage, TRUE));
    CComPtr<IWebBrowser2> spBrowser;
    // 1000 is the id of the dialog item that hosts the browser control; the browser interface is
    // asked for through that host window.
    ASSERT_EQ(S_OK, ATL::CAxWindow(dlg.GetDlgItem(1000)).QueryControl(&spBrowser));
    ASSERT_EQ(S_OK, spBrowser->get_Document(&spDoc));
}

// Used directly, the helper tells apart what the dialog's own CallJScript hides behind S_OK:
// E_FAIL without a document, DISP_E_UNKNOWNNAME for a function the page does not have. The failed
// lookup does not spoil the document, as the next call succeeds.
TEST_F(WebViewTest, TheScriptCallerReportsAFunctionThePageLacks)
{
    auto page = AddPage(kOurPage);
    page->AddFunction(L"known");
    CTestPageDlg dlg;
    CComPtr<IDispatch> spDoc;
    ASSERT_NO_FATAL_FAILURE(OpenOurPage(dlg, spDoc));

    CJScriptCallHelper helper;
    EXPECT_EQ(E_FAIL, helper.CallJScript(L"known", {}, nullptr));  // no document yet
    EXPECT_EQ(E_FAIL, helper.Attach(nullptr));
    ASSERT_EQ(S_OK, helper.Attach(spDoc));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, helper.CallJScript(L"unknown", {L"x"}, nullptr));
    EXPECT_EQ(S_OK, helper.CallJScript(L"known", {}, nullptr));
    EXPECT_THAT(page->ScriptCalls(), ElementsAre(L"known()"));
}

// ---- Navigation and the fallback page ----

TEST_F(WebViewTest, AFailedNavigationShowsTheFallbackOnceAndLogsTheStatusOnce)
{
    const std::wstring fallback = L"C:\\Program Files\\Velta\\res\\offline\\index.html";
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(fallback.c_str()));
    ASSERT_EQ(S_OK, dlg.Navigate(L"https://www.tessaly.example/gone?token=secret", TRUE));
    // The fallback is not registered either: its own failure changes nothing.
    ASSERT_TRUE(PumpUntil([] { return webstandin::Navigations().size() >= 2; }));
    // Gives a third navigation the chance to appear before the list is compared as a whole.
    Pump();
    EXPECT_THAT(webstandin::Navigations(),
                ElementsAre(L"https://www.tessaly.example/gone?token=secret", fallback));
    EXPECT_EQ(1u, CountLines(m_log, "OnNavigateError(): StasusCode: -2146697211"));
    EXPECT_EQ(0u, CountLines(m_log, "secret"));  // addresses are logged without their query

    // A new Navigate arms the fallback again.
    ASSERT_EQ(S_OK, dlg.Navigate(L"https://www.tessaly.example/gone2", TRUE));
    // Four entries: the first address, the fallback, the second address and the fallback again.
    ASSERT_TRUE(PumpUntil([] { return webstandin::Navigations().size() >= 4; }));
    EXPECT_EQ(2u, CountLines(m_log, "OnNavigateError(): StasusCode:"));
}

TEST_F(WebViewTest, WithoutFallbackAFailedNavigationChangesNothing)
{
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    ASSERT_EQ(S_OK, dlg.Navigate(L"https://www.tessaly.example/gone", TRUE));
    // The condition stays false, so the full waiting time passes and a late second navigation
    // would be seen.
    PumpUntil([] { return false; });
    EXPECT_EQ(1u, webstandin::Navigations().size());
    // Without a fallback the failure is not even logged, unlike in the test above.
    EXPECT_EQ(0u, CountLines(m_log, "OnNavigateError"));
}

// This dialog has no item that hosts the browser. Open, UnInitIECtrl and Navigate each look for it
// themselves, so each fails and logs the same check, which makes three lines.
TEST_F(WebViewTest, ADialogWithoutTheControlFailsToBindAndUnbind)
{
    CTestPageDlgT<101> dlg;
    EXPECT_EQ(E_FAIL, dlg.Open(nullptr));
    EXPECT_EQ(E_FAIL, dlg.UnInitIECtrl());
    EXPECT_EQ(E_FAIL, dlg.Navigate(L"https://www.tessaly.example/", TRUE));
    EXPECT_EQ(3u, CountLines(m_log, "ERROR_CHECK_BOOLEX:ieCtrl.IsWindow()"));
    // Open failed to bind, but the dialog window had been created and has to be destroyed.
    dlg.DestroyWindow();
}

// Each failed check logs the text support searches for: the check of the result hr, not the call.
TEST_F(WebViewTest, FailedChecksLogTheirFixedTexts)
{
    auto page = AddPage(kOurPage);
    CTestPageDlg dlg;
    CComPtr<IDispatch> spDoc;
    ASSERT_NO_FATAL_FAILURE(OpenOurPage(dlg, spDoc));
    CJScriptCallHelper helper;
    CTestPageDlgT<101> noControl;
    // The result does not matter here. What this logs comes before the first snapshot in the loop
    // and is not counted for a row.
    noControl.Open(nullptr);

    // The actions run later, in the loop, and capture by reference, so the dialogs, the helper and
    // the document must outlive the table. 80004005 is E_FAIL and 80020006 is DISP_E_UNKNOWNNAME.
    const struct {
        const char* text;
        std::function<void()> action;
    } rows[] = {
        {"*ASSERT*: !IsStrEmpty(szURL)", [&] { noControl.Navigate(L"", TRUE); }},
        {"ERROR_CHECK_COM hr = 80004005: hr", [&] { noControl.Navigate(L"https://www.tessaly.example/", TRUE); }},
        {"ERROR_CHECK_BOOLEX:spDisp", [&] { helper.Attach(nullptr); }},
        {"ERROR_CHECK_COM hr = 80020006: hr",
         [&] {
             // The row before has just attached null, so the document is attached again before the
             // call.
             helper.Attach(spDoc);
             helper.CallJScript(L"unknown", {}, nullptr);
         }},
    };
    for (const auto& row : rows) {
        // The log keeps growing over the rows, so only the texts added after this snapshot are
        // searched. Whole texts are compared, and the expected one must appear exactly once.
        const std::vector<std::string> before = m_log.Texts();
        row.action();
        const std::vector<std::string> after = m_log.Texts();
        EXPECT_EQ(1, std::count(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end(),
                                std::string(row.text)))
            << row.text;
    }
    noControl.DestroyWindow();
}

// ---- Keys reach the page ----

TEST_F(WebViewTest, AKeyWhileTheBrowserHasTheFocusIsForwardedToThePage)
{
    auto page = AddPage(kOurPage);
    CTestPageDlg dlg;
    ASSERT_EQ(S_OK, dlg.Open(nullptr));
    ASSERT_EQ(S_OK, dlg.Navigate(kOurPage, TRUE));
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsExternalCallAllowed(); }));
    dlg.ShowWindow(SW_SHOW);
    // The browser's own window is the first child of the hosting dialog item. The focus has to be
    // inside it for keys to be forwarded.
    HWND hBrowser = ::GetWindow(dlg.GetDlgItem(1000), GW_CHILD);
    ASSERT_TRUE(hBrowser);
    ::SetFocus(hBrowser);
    ASSERT_EQ(hBrowser, ::GetFocus());

    MSG key = {};
    key.hwnd = hBrowser;
    key.message = WM_KEYDOWN;
    key.wParam = VK_TAB;
    // Goes through the message loop and not straight to the dialog, which shows that the dialog
    // has registered itself there as a filter.
    EXPECT_TRUE(m_loop.PreTranslateMessage(&key));
    // The horizontal wheel message differs from the key only in its number. It is not taken, and
    // it is missing from the forwarded messages.
    MSG other = key;
    other.message = 0x20E;  // WM_MOUSEHWHEEL
    EXPECT_FALSE(dlg.PreTranslateMessage(&other));
    EXPECT_THAT(page->ForwardedMessages(), ElementsAre(static_cast<UINT>(WM_KEYDOWN)));

    dlg.Close();
    EXPECT_FALSE(m_loop.PreTranslateMessage(&key));  // the filter is gone with the binding
}

// ---- Only our pages reach window.external ----

TEST_F(WebViewTest, OnlyOurPagesReachWindowExternal)
{
    struct Case {
        std::wstring top;
        std::wstring frame;  // empty: none
        HRESULT hr;
    };
    const Case cases[] = {
        {kOurPage, L"", S_OK},
        {L"C:\\Program Files\\Velta\\res\\web\\index.html", L"", S_OK},
        {L"file:///C:/Program%20Files/Velta/res/web/index.html", L"", S_OK},
        {L"res://C:\\Program Files\\Velta\\velta.exe/622", L"", S_OK},
        {kOurPage, L"https://www.tessaly.example/frame.html", S_OK},
        {L"http://www.tessaly.example/page.html", L"", E_ACCESSDENIED},
        {L"https://www.tessaly.example.evil.test/page.html", L"", E_ACCESSDENIED},
        {L"https://evil.test/page.html", L"", E_ACCESSDENIED},
        {L"C:\\Program Files\\Velta\\..\\Other\\page.html", L"", E_ACCESSDENIED},
        {L"res://C:\\Other\\velta.exe/622", L"", E_ACCESSDENIED},
        {kOurPage, L"https://evil.test/frame.html", E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        auto page = AddPage(c.top);
        HRESULT hrTop = E_UNEXPECTED, hrFrame = E_UNEXPECTED;
        CComVariant result;
        page->OnLoaded([&](webstandin::CPageContext& ctx) {
            hrTop = ctx.CallExternal(L"echo", {L"x", L"y"}, &result);
            // Without a frame Frame(0) gives null and hrFrame keeps its start value, which is why
            // it is checked only for rows that have one.
            if (webstandin::CPageContext* pFrame = ctx.Frame(0)) hrFrame = pFrame->CallExternal(L"Count", {});
        });
        if (!c.frame.empty()) page->AddFrame(c.frame);
        CTestPageDlg dlg;
        ASSERT_EQ(S_OK, dlg.Open(nullptr));
        ASSERT_EQ(S_OK, dlg.Navigate(c.top.c_str(), TRUE));
        ASSERT_TRUE(PumpUntil([&] { return hrTop != E_UNEXPECTED; })) << testsupport::Utf8(c.top);
        EXPECT_EQ(c.hr, hrTop) << testsupport::Utf8(c.top) << " " << testsupport::Utf8(c.frame);
        if (!c.frame.empty()) {
            EXPECT_EQ(c.hr, hrFrame) << testsupport::Utf8(c.frame);
        }
        if (c.hr == S_OK) {
            EXPECT_STREQ(L"x|y", result.bstrVal);
        } else {
            // A refusal must come before the table is used, so no method of the dialog may have
            // run.
            EXPECT_TRUE(dlg.m_calls.empty()) << testsupport::Utf8(c.top);
        }
        dlg.Close();
        // Several rows use the same top address, so its old page is removed before the next row
        // registers a new one.
        webstandin::ClearPages();
    }
    // Six rows expect a refusal. The lower bound leaves room for more lines, since the row with
    // the foreign frame makes two calls.
    EXPECT_GE(CountLines(m_log, "window.external refused for"), 6u);
}

TEST_F(WebViewTest, APageOfADialogWithoutExternalFindsNone)
{
    auto page = AddPage(kOurPage);
    HRESULT hr = E_UNEXPECTED;
    page->OnLoaded([&](webstandin::CPageContext& ctx) { hr = ctx.CallExternal(L"Echo", {}); });
    CTestPageDlg dlg;
    // The second argument opens the dialog without its script interface. The page then gets
    // E_NOTIMPL, not the E_ACCESSDENIED that a refused page gets.
    ASSERT_EQ(S_OK, dlg.Open(nullptr, false));
    ASSERT_EQ(S_OK, dlg.Navigate(kOurPage, TRUE));
    ASSERT_TRUE(PumpUntil([&] { return hr != E_UNEXPECTED; }));
    EXPECT_EQ(E_NOTIMPL, hr);
}

// ---- The host UI handler ----

TEST(WebHostUIHandlerTest, HostFlagsExternalAndDragsThatNeverTouchTheClipboard)
{
    // The clipboard functions and drop targets used below need OLE on this thread, and this test
    // has no fixture to set it up.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CComObjectNoRef<CWebBrowserHostUIHandlerT> handler;
    // The 7 is there to show that the handler writes the second value itself: it must be 0
    // afterwards.
    DWORD dwFlags = 0, dwDouble = 7;
    EXPECT_EQ(S_OK, handler.GetHostInfo(&dwFlags, &dwDouble));
    EXPECT_EQ(0x42004u, dwFlags);
    EXPECT_EQ(0u, dwDouble);

    CComPtr<IDispatch> spExternal;
    EXPECT_EQ(E_NOTIMPL, handler.GetExternal(&spExternal));
    CComPtr<IUnknown> spDrop;
    ASSERT_EQ(S_OK, handler.GetDropTarget(nullptr, &spDrop));
    CComPtr<IDropTarget> spTarget;
    ASSERT_EQ(S_OK, spDrop->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&spTarget)));

    // The clipboard holds the user's text; a drag of other data enters, moves and is dropped.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Five characters of two bytes, the closing zero included. After SetClipboardData the memory
    // belongs to the system, so the test does not free it.
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(L"mine"));
    memcpy(::GlobalLock(hText), L"mine", sizeof(L"mine"));
    ::GlobalUnlock(hText);
    ::SetClipboardData(CF_UNICODETEXT, hText);
    ::CloseClipboard();
    CComPtr<IDataObject> spDragged;
    ASSERT_EQ(S_OK, ::OleGetClipboard(&spDragged));

    // Set to copy again before each call, so the "none" read afterwards must have been written by
    // that very call.
    DWORD dwEffect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, spTarget->DragEnter(spDragged, MK_LBUTTON, POINTL{1, 1}, &dwEffect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), dwEffect);
    dwEffect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, spTarget->DragOver(MK_LBUTTON, POINTL{2, 2}, &dwEffect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), dwEffect);
    dwEffect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, spTarget->Drop(spDragged, 0, POINTL{2, 2}, &dwEffect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), dwEffect);
    // S_FALSE means that the dragged object has not become the clipboard's content, so the drop
    // did not put it there.
    EXPECT_EQ(S_FALSE, ::OleIsCurrentClipboard(spDragged));
    // The interfaces are released by hand because their destructors would run only after
    // OleUninitialize.
    spDragged.Release();
    spTarget.Release();
    spDrop.Release();
    ::OleUninitialize();
}

}  // namespace

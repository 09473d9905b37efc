// The office-suite plug-in against a fake suite: an application object (found by one of the
// suite's three application ids) with its plug-in host and dialog registry, and command bars
// whose File menu items run the registered dialogs as the suite would. The service's dialog
// objects come from the marlquin.dll stand-in beside the test program.
#include "addintrace.h"
#include "cmdbutton.h"
#include "outside/velta/veltastandin.h"
#include "pluginimpl.h"
#include "platform/atltest.h"
#include "support/fakeautomation.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::FakeDispatch;

// The suite's plug-in host and its registry of dialog replacements, in one object.
class ATL_NO_VTABLE FakePluginHost : public CComObjectRootEx<CComSingleThreadModel>,
                                     public INaskPluginHost,
                                     public INaskDialogRegistry {
public:
    // Both interfaces bring an IUnknown of their own. ATL answers a request for IUnknown with the
    // first entry, so the object keeps one identity whichever interface is asked.
    BEGIN_COM_MAP(FakePluginHost)
    COM_INTERFACE_ENTRY(INaskPluginHost)
    COM_INTERFACE_ENTRY(INaskDialogRegistry)
    END_COM_MAP()

    STDMETHOD(Reserved)() override { return E_NOTIMPL; }
    // Service id and interface id are the same GUID here, so guidService is passed on as the
    // interface wanted. The out pointer is cleared before a refusal, and on success QueryInterface
    // has added the reference that the caller owns.
    STDMETHOD(GetService)(REFGUID guidService, void** ppService) override
    {
        if (!ppService) return E_POINTER;
        *ppService = nullptr;
        if (!::InlineIsEqualGUID(guidService, __uuidof(INaskDialogRegistry))) return E_NOINTERFACE;
        return QueryInterface(guidService, ppService);
    }
    // Records the attempt before looking at refused, so a test can count refused registrations as
    // well. A refused dialog does not enter dialogs, and Show then finds nothing under its id.
    STDMETHOD(RegisterDialog)(UINT nDialogId, ICustomInputBox* pBox) override
    {
        registered.emplace_back(nDialogId, pBox);
        const auto refusal = refused.find(nDialogId);
        if (refusal != refused.end()) return refusal->second;
        dialogs[nDialogId] = pBox;
        return S_OK;
    }
    // Erasing the entry drops the suite's reference to the wrapper. An id that was refused or not
    // registered gives S_FALSE, but the call is recorded all the same.
    STDMETHOD(UnregisterDialog)(UINT nDialogId) override
    {
        unregistered.push_back(nDialogId);
        return dialogs.erase(nDialogId) ? S_OK : S_FALSE;
    }

    // Shows a replaced dialog as the suite does: its own request, the reply thrown away.
    int Show(UINT nDialogId, const wchar_t* szRequest)
    {
        auto it = dialogs.find(nDialogId);
        // -1 marks a dialog without a replacement, distinct from the 1 and 0 that the tests expect
        // from ShowDialog.
        if (it == dialogs.end()) return -1;
        CComBSTR reply;
        return it->second->ShowDialog(CComBSTR(szRequest), &reply, 0);
    }

    std::map<UINT, HRESULT> refused;  // registrations the suite answers with a failure
    // Plain pointers without a reference, kept to compare which wrapper came with which id. They
    // may outlive their objects, so they are not to be called.
    std::vector<std::pair<UINT, ICustomInputBox*>> registered;
    std::vector<UINT> unregistered;
    // Holds a reference to each accepted wrapper, as the suite would, until UnregisterDialog or
    // the host's end.
    std::map<UINT, CComPtr<ICustomInputBox>> dialogs;
};

// A menu control: Caption, Controls (for a pop-up), Execute.
CComPtr<FakeDispatch> Control(const wchar_t* szCaption, const std::vector<CComPtr<IDispatch>>& children = {})
{
    CComPtr<FakeDispatch> control = FakeDispatch::Create(szCaption);
    control->SetValue(L"Caption", CComVariant(szCaption));
    // A plain menu item gets a Controls collection too, an empty one.
    CComPtr<FakeDispatch> controls = FakeDispatch::Create(L"controls");
    controls->SetItems(children);
    control->SetObject(L"Controls", controls);
    return control;
}

// Keeps the two menu items within reach, so that a test can count their Execute calls or make them
// fail.
struct FakeSuite {
    CComPtr<FakeDispatch> app;
    CComPtr<FakePluginHost> host;
    CComPtr<FakeDispatch> openItem;
    CComPtr<FakeDispatch> saveItem;
};

// A suite whose application object answers the given application id. Its File menu items show
// the suite's open dialog (0x3000) and save dialog (0x3001) with requests of their own.
FakeSuite NewSuite(const IID& application, const wchar_t* szFileMenu = L"ファイル(&F)")
{
    FakeSuite suite;
    CComObject<FakePluginHost>* pHostObject = nullptr;
    EXPECT_EQ(S_OK, CComObject<FakePluginHost>::CreateInstance(&pHostObject));
    // CreateInstance hands out an object with a reference count of zero. This assignment takes the
    // first reference, and the raw pointer is not released separately.
    suite.host = pHostObject;
    suite.app = FakeDispatch::Create(L"suite");
    suite.app->AnswerAs(application);
    // The host has two IUnknown bases, so a direct cast would be ambiguous. Going through
    // INaskPluginHost first settles which one is meant.
    suite.app->SetValue(kNaskPluginHostProperty, CComVariant(static_cast<IUnknown*>(static_cast<INaskPluginHost*>(suite.host))));

    // The lambdas capture the host without a reference, so Execute may run only while the
    // FakeSuite, or another owner, keeps the host alive.
    FakePluginHost* pHost = suite.host;
    suite.openItem = Control(L"開く(&O)...");
    suite.openItem->SetMethod(L"Execute", [pHost](std::vector<CComVariant>&, VARIANT*) {
        pHost->Show(0x3000, L"Title=開く\r\nFileName=a");
        return S_OK;
    });
    suite.saveItem = Control(L"名前を付けて保存(&A)...");
    suite.saveItem->SetMethod(L"Execute", [pHost](std::vector<CComVariant>&, VARIANT*) {
        // This request ends with a line break while the open dialog's does not. The two cover both
        // ways in which a key can be appended to a request.
        pHost->Show(0x3001, L"Title=保存\r\n");
        return S_OK;
    });
    // The Edit menu stands before the File menu, so a search that took the first pop-up without
    // matching its caption would miss the File items.
    CComPtr<FakeDispatch> edit = Control(L"編集(&E)", {CComPtr<IDispatch>(Control(L"元に戻す(&U)").p)});
    CComPtr<FakeDispatch> file = Control(szFileMenu, {CComPtr<IDispatch>(suite.openItem.p), CComPtr<IDispatch>(suite.saveItem.p)});
    CComPtr<FakeDispatch> menuBar = Control(L"Menu Bar", {CComPtr<IDispatch>(edit.p), CComPtr<IDispatch>(file.p)});
    CComPtr<FakeDispatch> bars = FakeDispatch::Create(L"commandBars");
    // The lambda's copy of menuBar holds a reference and so keeps the whole menu tree alive with
    // the bars object. Any name but "Menu Bar" is refused.
    bars->SetMethod(L"Item", [menuBar](std::vector<CComVariant>& args, VARIANT* pResult) -> HRESULT {
        if (testsupport::TextOf(args.at(0)) != L"Menu Bar") return DISP_E_BADINDEX;
        // Detach moves the temporary variant's reference into the result, which leaves the caller
        // to clear it.
        CComVariant(menuBar.p).Detach(pResult);
        return S_OK;
    });
    suite.app->SetObject(kNaskCommandBarsProperty, bars);
    return suite;
}

// The sink is a plain function and cannot carry state, so the texts go to a global list that SetUp
// empties for each test.
std::vector<CStringW> g_traces;
void RecordTrace(LPCWSTR szText)
{
    g_traces.emplace_back(szText);
}

class NaskAddinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(::CoInitialize(nullptr));
        g_traces.clear();
        SetAddinTraceSink(&RecordTrace);
        m_files.SetScenario(R"({"marlquin": {"open": {"result": 1}, "save": {"result": 1}}})");
    }
    void TearDown() override
    {
        SetAddinTraceSink(nullptr);
        ::CoUninitialize();
    }

    static CComPtr<CPluginImpl> NewPlugin()
    {
        CComPtr<CPluginImpl> plugin;
        // Attach takes over the reference that Create returns. A plain assignment would add a
        // second one, and the plug-in would not be freed.
        plugin.Attach(CPluginImpl::Create());
        return plugin;
    }
    // Returns the second argument of each logged ShowDialog call, that is, the request as it
    // reached the service's dialog after passing through the plug-in's wrapper. The log holds
    // UTF-8, hence the conversion.
    std::vector<std::wstring> Requests() const
    {
        std::vector<std::wstring> requests;
        for (const Json::Value& call : m_files.CallLog("marlquin", "ShowDialog"))
            requests.push_back(std::wstring(CA2W(call["args"][1].asCString(), CP_UTF8)));
        return requests;
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> names;
        for (const Json::Value& call : m_files.CallLog("marlquin")) names.push_back(call["name"].asString());
        return names;
    }
    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a
    // failure the handler may therefore be null.
    static CComPtr<ICmdButtonEvent> Handler(CPluginImpl* pPlugin, const GUID& command)
    {
        CComPtr<ICmdButtonEvent> handler;
        EXPECT_EQ(S_OK, pPlugin->CreateCommandHandler(command, 0, &handler));
        return handler;
    }

    veltatest::CStandInFiles m_files;
};

TEST_F(NaskAddinTest, InitRegistersTheServiceDialogsOnceThroughAnyApplication)
{
    // Each round has a suite that answers just one of the three ids, so Init has to try them until
    // one fits.
    for (const IID* piid : {&IID_NaskApplication1, &IID_NaskApplication2, &IID_NaskApplication3}) {
        FakeSuite suite = NewSuite(*piid);
        CComPtr<CPluginImpl> plugin = NewPlugin();
        ASSERT_EQ(S_OK, plugin->Init(0, suite.app));
        const auto& registered = suite.host->registered;
        ASSERT_EQ(3u, registered.size());
        EXPECT_EQ(0x3000u, registered[0].first);
        EXPECT_EQ(0x3001u, registered[1].first);
        EXPECT_EQ(0x3008u, registered[2].first);
        EXPECT_EQ(registered[1].second, registered[2].second);  // one save wrapper for both
        EXPECT_NE(registered[0].second, registered[1].second);
        EXPECT_EQ(S_OK, plugin->Term(0));
        EXPECT_EQ((std::vector<UINT>{0x3000, 0x3001, 0x3008}), suite.host->unregistered);
    }
    const auto created = m_files.CallLog("marlquin", "CreateCustomInputBox");
    // Three rounds gave three calls, so each Init asks the library once and gets the open and the
    // save dialog together.
    ASSERT_EQ(3u, created.size());
    EXPECT_EQ(0, created[0]["args"][0].asInt());
}

TEST_F(NaskAddinTest, InitAnswersWithTheLastRegistration)
{
    // Init goes through 0x3000, 0x3001 and 0x3008 and returns the result of the last. If 0x3000 is
    // refused, the later successes hide it and Init gives S_OK; if 0x3008 is refused, its
    // E_ACCESSDENIED is what the caller sees.
    const struct {
        UINT refused;
        HRESULT expected;
    } rows[] = {{0x3000, S_OK}, {0x3001, S_OK}, {0x3008, E_ACCESSDENIED}};
    for (const auto& row : rows) {
        FakeSuite suite = NewSuite(IID_NaskApplication1);
        suite.host->refused[row.refused] = E_ACCESSDENIED;
        CComPtr<CPluginImpl> plugin = NewPlugin();
        EXPECT_EQ(row.expected, plugin->Init(0, suite.app)) << std::hex << row.refused;
        EXPECT_EQ(3u, suite.host->registered.size()) << "every registration is tried";
        // Term follows even where Init returned a failure, because the other two dialogs are
        // registered by then.
        EXPECT_EQ(S_OK, plugin->Term(0));
    }
}

TEST_F(NaskAddinTest, ServiceViewOnlyForTheDialogACommandRuns)
{
    FakeSuite suite = NewSuite(IID_NaskApplication1);
    CComPtr<CPluginImpl> plugin = NewPlugin();
    ASSERT_EQ(S_OK, plugin->Init(0, suite.app));

    // The suite's own dialogs pass their requests unchanged.
    EXPECT_EQ(1, suite.host->Show(0x3000, L"Title=普通"));
    EXPECT_EQ(1, suite.host->Show(0x3008, L"Title=普通"));

    // Save to the service: the suite's Save As shows its dialog through the armed wrapper; a
    // request that ends with a line break gets the key as a line of its own.
    EXPECT_EQ(S_OK, Handler(plugin, kSaveVeltaFileCommand)->OnClick(nullptr));
    // 0x3008 shares its wrapper with 0x3001, which the command has just used. An unmarked request
    // here shows that the wrapper was disarmed when the command ended.
    EXPECT_EQ(1, suite.host->Show(0x3008, L"Title=次"));
    // Open from the service: glued to the last value when there is no line break.
    EXPECT_EQ(S_OK, Handler(plugin, kOpenVeltaFileCommand)->OnClick(nullptr));
    EXPECT_EQ(1, suite.host->Show(0x3000, L"Title=次"));

    EXPECT_EQ((std::vector<std::wstring>{L"Title=普通", L"Title=普通", L"Title=保存\r\nVeltaOn=1", L"Title=次",
                                         L"Title=開く\r\nFileName=aVeltaOn=1", L"Title=次"}),
              Requests());
    // Each command ran its menu item once. The other four requests came from the direct Show
    // calls.
    EXPECT_EQ(1u, suite.saveItem->CallsOf(L"Execute").size());
    EXPECT_EQ(1u, suite.openItem->CallsOf(L"Execute").size());
    plugin->Term(0);
}

TEST_F(NaskAddinTest, CommandWithoutItsMenuOrFailingLeavesTheDialogsOrdinary)
{
    // The File menu's caption is "File" here, which the plug-in does not recognise, so it does not
    // get as far as the items. The click still answers S_OK, and the trace names the item that was
    // sought.
    FakeSuite other = NewSuite(IID_NaskApplication2, L"File");
    CComPtr<CPluginImpl> plugin = NewPlugin();
    ASSERT_EQ(S_OK, plugin->Init(0, other.app));
    EXPECT_EQ(S_OK, Handler(plugin, kOpenVeltaFileCommand)->OnClick(nullptr));
    EXPECT_TRUE(other.openItem->CallsOf(L"Execute").empty());
    EXPECT_EQ(1, std::count(g_traces.begin(), g_traces.end(), CStringW(L"File menu item \"開く(&O)...\" not found")));

    FakeSuite suite = NewSuite(IID_NaskApplication2);
    // The menu item is found but its Execute fails before any dialog is shown, so no request uses
    // up the armed state. The command has to clear it itself.
    suite.saveItem->FailMember(L"Execute", E_FAIL);
    CComPtr<CPluginImpl> second = NewPlugin();
    ASSERT_EQ(S_OK, second->Init(0, suite.app));
    EXPECT_EQ(S_OK, Handler(second, kSaveVeltaFileCommand)->OnClick(nullptr));

    // Each Show goes through the wrapper that the failed command was meant for: open on the first
    // suite, save on the second. A wrapper left armed would add its key to "A" or "B".
    other.host->Show(0x3000, L"A");
    suite.host->Show(0x3001, L"B");
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B"}), Requests());
    plugin->Term(0);
    second->Term(0);
}

TEST_F(NaskAddinTest, InitFailuresRegisterNothing)
{
    testsupport::TempFolder folder;
    // Each row takes away or breaks one thing that Init needs and leaves the rest in order, so the
    // failure can be traced to that one.
    struct Row {
        const char* what;
        bool answersApplication;
        bool hasPluginHost;
        bool hasLibrary;
        const char* scenario;
    } rows[] = {
        {"no application interface", false, true, true, "{}"},
        {"no plug-in host", true, false, true, "{}"},
        {"no dialog library", true, true, false, "{}"},
        {"library fails to start", true, true, true, R"({"marlquin": {"init": "E_FAIL"}})"},
        {"no dialog objects", true, true, true, R"({"marlquin": {"create": "E_FAIL"}})"},
    };
    for (const Row& row : rows) {
        m_files.SetScenario(row.scenario);
        // IID_IPersist stands for an object that answers to none of the three application ids.
        FakeSuite suite = NewSuite(row.answersApplication ? IID_NaskApplication1 : IID_IPersist);
        if (!row.hasPluginHost) suite.app->SetValue(kNaskPluginHostProperty, CComVariant());
        CComPtr<CPluginImpl> plugin = NewPlugin();
        // The path points into a temporary folder to which nothing was copied, so loading the
        // library fails.
        if (!row.hasLibrary) plugin->SetDialogLibraryPath((folder / L"marlquin.dll").c_str());
        EXPECT_TRUE(FAILED(plugin->Init(0, suite.app))) << row.what;
        EXPECT_TRUE(suite.host->registered.empty()) << row.what;
        // Term must cope with an Init that stopped halfway, and must not unregister dialogs that
        // were not registered.
        EXPECT_EQ(S_OK, plugin->Term(0)) << row.what;
        EXPECT_TRUE(suite.host->unregistered.empty()) << row.what;
    }
    // Whatever started is terminated: every Init of the library is followed by its Term.
    const std::vector<std::string> calls = Calls();
    // The counts span all the rows. A row that fails before the library is started adds to neither
    // side.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Init"), std::count(calls.begin(), calls.end(), "Term"));
}

TEST_F(NaskAddinTest, TermGivesTheDialogObjectsBackBeforeTheLibrary)
{
    FakeSuite suite = NewSuite(IID_NaskApplication1);
    CComPtr<CPluginImpl> plugin = NewPlugin();
    ASSERT_EQ(S_OK, plugin->Init(0, suite.app));
    // This extra reference keeps the save wrapper alive past Term, so the wrapper's destruction
    // cannot be what releases the service's dialog object. Term has to do that itself.
    CComPtr<ICustomInputBox> kept = suite.host->dialogs[0x3001];  // the suite still holds a wrapper
    EXPECT_EQ(S_OK, plugin->Term(0));
    // One creation is matched by two releases, one for the open and one for the save object, both
    // ahead of the library's own Term.
    EXPECT_EQ((std::vector<std::string>{"Init", "CreateCustomInputBox", "ReleaseBox", "ReleaseBox", "Term"}), Calls());
    EXPECT_EQ(0, m_files.CallLog("marlquin", "Term")[0]["liveBoxes"].asInt());
    CComBSTR reply;
    EXPECT_EQ(0, kept->ShowDialog(CComBSTR(L"late"), &reply, 0));  // forwards to nothing now
    EXPECT_TRUE(Requests().empty());

    // Term without Init.
    CComPtr<CPluginImpl> idle = NewPlugin();
    EXPECT_EQ(S_OK, idle->Term(0));
}

TEST_F(NaskAddinTest, CommandHandlersOnlyForTheTwoCommands)
{
    CComPtr<CPluginImpl> plugin = NewPlugin();
    CComPtr<ICmdButtonEvent> handler;
    EXPECT_EQ(E_FAIL, plugin->CreateCommandHandler(IID_IUnknown, 0, &handler));
    // Still null after the refusal, so the caller has nothing to release.
    EXPECT_EQ(nullptr, handler.p);
    EXPECT_EQ(E_POINTER, plugin->CreateCommandHandler(kOpenVeltaFileCommand, 0, nullptr));
    // The plug-in has not been given an Init here; handlers can be created without a suite.
    EXPECT_NE(nullptr, Handler(plugin, kOpenVeltaFileCommand).p);
    EXPECT_NE(nullptr, Handler(plugin, kSaveVeltaFileCommand).p);
}

TEST_F(NaskAddinTest, TheLibraryExportCreatesAWorkingPlugin)
{
    HMODULE hModule = ::LoadLibraryW((testsupport::BinDir() + L"naskveltaaddin.dll").c_str());
    ASSERT_NE(nullptr, hModule);
    auto pfnCreate = reinterpret_cast<PFN_CreateNaskPlugin>(
        reinterpret_cast<void*>(::GetProcAddress(hModule, kCreateNaskPluginExport)));
    ASSERT_NE(nullptr, pfnCreate);
    {
        // The block releases the plug-in and the suite before FreeLibrary, because a later Release
        // would run code in an unloaded DLL.
        CComPtr<INaskPlugin> plugin;
        ASSERT_EQ(S_OK, pfnCreate(&plugin));
        ASSERT_NE(nullptr, plugin.p);
        CComPtr<IUnknown> unknown;
        EXPECT_EQ(S_OK, plugin->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
        EXPECT_EQ(E_NOINTERFACE, plugin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&unknown)));

        FakeSuite suite = NewSuite(IID_NaskApplication3);
        EXPECT_EQ(S_OK, plugin->Init(0, suite.app));  // finds marlquin.dll beside itself
        EXPECT_EQ(3u, suite.host->registered.size());
        EXPECT_EQ(S_OK, plugin->Term(0));
    }
    EXPECT_TRUE(::FreeLibrary(hModule));
}

}  // namespace

// The add-in's connection: which host it attaches to and how (the fake host's connection point
// sees the advise and the unadvise), the machine-wide switches, and the ribbon: the customUI
// document and its callback names resolving through the object's IDispatch.
#include "addintest.h"
#include "platform/atltest.h"

#include <tinyxml.h>

namespace {

using fakeoffice::FakeHost;
using fakeoffice::NewHost;

using ConnectTest = AddinTest;

TEST_F(ConnectTest, AttachesToTheHostThatLoadedIt)
{
    constexpr OfficeHost kHosts[] = {OfficeHost::Word, OfficeHost::Excel, OfficeHost::PowerPoint};
    struct Row {
        std::vector<OfficeHost> answers;  // the _Application ids the host object answers
        OfficeHost expected;
    } rows[] = {
        {{OfficeHost::Word}, OfficeHost::Word},
        {{OfficeHost::Excel}, OfficeHost::Excel},
        {{OfficeHost::PowerPoint}, OfficeHost::PowerPoint},
        {{OfficeHost::Excel, OfficeHost::Word}, OfficeHost::Word},  // Word is asked first
    };
    // Each row gets a new application object, so its sink and unadvise counts start at zero.
    for (const Row& row : rows) {
        CComPtr<testsupport::FakeDispatch> app = testsupport::FakeDispatch::Create(L"application");
        for (OfficeHost kind : row.answers) app->AnswerAs(fakeoffice::ApplicationIid(kind));
        // The application offers the events of all three hosts, so a sink on the wrong one would
        // be accepted and show up in the counts below.
        for (OfficeHost kind : kHosts) app->AddEventSource(fakeoffice::EventsIid(kind));

        CComObject<CConnect>* pConnect = NewConnect();
        ASSERT_EQ(S_OK, pConnect->OnConnection(app, ext_cm_Startup, nullptr, nullptr));
        EXPECT_EQ(row.expected, pConnect->HostKind());
        // In the last row, for example, Word must have one sink while Excel and PowerPoint have
        // none, although the object answers as Excel too.
        for (OfficeHost kind : kHosts)
            EXPECT_EQ(kind == row.expected ? 1u : 0u, app->SinkCount(fakeoffice::EventsIid(kind))) << static_cast<int>(kind);

        const IID& events = fakeoffice::EventsIid(row.expected);
        EXPECT_EQ(S_OK, pConnect->OnDisconnection(ext_dm_HostShutdown, nullptr));
        EXPECT_EQ(0u, app->SinkCount(events));
        // The sink must be taken off exactly once, not merely be gone.
        EXPECT_EQ(1u, app->UnadviseCount(events));
    }
    // The traces add up over the rows: four rows, four connections and four disconnections. A new
    // row changes both numbers.
    EXPECT_EQ(4, std::count(s_traces.begin(), s_traces.end(), CStringW(L"CConnect::OnConnection()")));
    EXPECT_EQ(4, std::count(s_traces.begin(), s_traces.end(), CStringW(L"CConnect::OnDisconnection()")));
}

TEST_F(ConnectTest, NoKnownHostOrASecondConnectionFails)
{
    CComObject<CConnect>* pConnect = NewConnect();
    // This object answers to no application id, so none of the known hosts matches.
    CComPtr<testsupport::FakeDispatch> stranger = testsupport::FakeDispatch::Create(L"stranger");
    EXPECT_EQ(E_FAIL, pConnect->OnConnection(stranger, ext_cm_Startup, nullptr, nullptr));
    EXPECT_EQ(OfficeHost::None, pConnect->HostKind());
    // The same object is used again: a refused host leaves it unconnected, and a null host is
    // refused as well.
    EXPECT_EQ(E_FAIL, pConnect->OnConnection(nullptr, ext_cm_Startup, nullptr, nullptr));

    FakeHost excel = NewHost(OfficeHost::Excel);
    pConnect = Connected(excel);
    // The refused second connection must neither add a sink nor remove the first, so the count
    // stays at one and the disconnection below still finds its sink.
    EXPECT_EQ(E_FAIL, pConnect->OnConnection(excel.app, ext_cm_Startup, nullptr, nullptr));
    EXPECT_EQ(1u, excel.app->SinkCount(excel.Events()));
    EXPECT_EQ(S_OK, pConnect->OnDisconnection(ext_dm_UserClosed, nullptr));
    EXPECT_EQ(0u, excel.app->SinkCount(excel.Events()));
}

// Every stage connects a new object to the same host, because an object keeps the switches it read
// when it connected.
TEST_F(ConnectTest, SwitchesAreReadAtConnection)
{
    FakeHost word = NewHost(OfficeHost::Word);
    CComObject<CConnect>* pConnect = Connected(word);  // no key at all
    EXPECT_FALSE(pConnect->ReplacesOpen());
    EXPECT_FALSE(pConnect->ReplacesSave());

    SetSwitches(1, 0);
    pConnect = Connected(word);
    EXPECT_TRUE(pConnect->ReplacesOpen());
    EXPECT_FALSE(pConnect->ReplacesSave());

    // The save switch is 7 here to show that a value other than 1 also turns it on.
    SetSwitches(0, 7);
    // pConnect is still the object connected under (1, 0), so it goes on replacing Open although
    // the key now says 0.
    EXPECT_TRUE(pConnect->ReplacesOpen());  // read once per connection
    pConnect = Connected(word);
    EXPECT_FALSE(pConnect->ReplacesOpen());
    EXPECT_TRUE(pConnect->ReplacesSave());
}

// ---- Ribbon ----

std::string Attr(const TiXmlElement* e, const char* name)
{
    // A missing element or attribute becomes a visible text, so the comparison fails readably;
    // building a std::string from a null pointer would be undefined.
    const char* value = e ? e->Attribute(name) : nullptr;
    return value ? value : "<none>";
}

TEST_F(ConnectTest, RibbonDefinition)
{
    // The ribbon is asked for on an object that was not connected, so the definition must not
    // depend on a host.
    CComObject<CConnect>* pConnect = NewConnect();
    CComBSTR xml;
    ASSERT_EQ(S_OK, pConnect->GetCustomUI(CComBSTR(L"Microsoft.Word.Document"), &xml));
    EXPECT_EQ(E_POINTER, pConnect->GetCustomUI(nullptr, nullptr));

    TiXmlDocument doc;
    // The document is parsed as UTF-8 so that the Japanese labels can be compared below. The
    // converted text lives until the end of this statement, which is enough because TinyXML keeps
    // its own copies.
    doc.Parse(CW2A(xml, CP_UTF8), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* root = doc.RootElement();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("customUI", root->Value());
    EXPECT_EQ("http://schemas.microsoft.com/office/2006/01/customui", Attr(root, "xmlns"));

    std::vector<std::pair<std::string, std::string>> commands;
    for (const TiXmlElement* e = root->FirstChildElement("commands")->FirstChildElement("command"); e;
         e = e->NextSiblingElement("command"))
        commands.emplace_back(Attr(e, "idMso"), Attr(e, "onAction"));
    // The whole list is compared, so a missing, extra or reordered command fails.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"FileSave", "VMenuFileSave"},
                                                                 {"FileSaveAs", "VMenuFileSaveAs"},
                                                                 {"FileOpen", "VMenuFileOpen"}}),
              commands);

    const TiXmlElement* tab = root->FirstChildElement("ribbon")->FirstChildElement("tabs")->FirstChildElement("tab");
    EXPECT_EQ("Veltaaddin", Attr(tab, "id"));
    EXPECT_EQ("Tessaly", Attr(tab, "label"));
    const TiXmlElement* group = tab->FirstChildElement("group");
    EXPECT_EQ("VeltaaddinGroup", Attr(group, "id"));
    EXPECT_EQ("ツールバー", Attr(group, "label"));
    struct Button {
        const char* id;
        const char* label;
    } buttons[] = {{"VFileSave", "上書き保存"}, {"VFileSaveAs", "名前を付けて保存"}, {"VFileOpen", "開く"}};
    const TiXmlElement* e = group->FirstChildElement("button");
    for (const Button& button : buttons) {
        // Has to be an ASSERT, as the loop's last step goes through e to the next button.
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(button.id, Attr(e, "id"));
        EXPECT_EQ(button.id, Attr(e, "onAction"));
        // The image name is the id without its leading V: VFileSaveAs shows the built-in
        // FileSaveAs image.
        EXPECT_EQ(std::string(button.id).substr(1), Attr(e, "imageMso"));
        EXPECT_EQ("large", Attr(e, "size"));
        EXPECT_EQ(button.label, Attr(e, "label"));
        e = e->NextSiblingElement("button");
    }
    // After the three expected buttons no sibling may be left, so an added button fails here.
    EXPECT_EQ(nullptr, e);
}

TEST_F(ConnectTest, CallbackNamesResolveThroughIDispatch)
{
    CComObject<CConnect>* pConnect = NewConnect();
    CComPtr<IDispatch> spDispatch;
    ASSERT_EQ(S_OK, pConnect->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&spDispatch)));
    CComPtr<IUnknown> spUnknown;
    ASSERT_EQ(S_OK, pConnect->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&spUnknown)));
    // COM requires every query for IUnknown to give the same pointer, so comparing raw pointers
    // tests identity.
    EXPECT_EQ(static_cast<IUnknown*>(spDispatch.p), spUnknown.p);  // IDispatch is the object's identity

    const wchar_t* const names[] = {L"VFileSave",     L"VFileSaveAs",     L"VFileOpen",
                                    L"VMenuFileSave", L"VMenuFileSaveAs", L"VMenuFileOpen"};
    // The expected id is the name's position counted from 1: VFileOpen at index 2 must give 3.
    // Reordering the names therefore breaks the test.
    for (DISPID expected = 1; expected <= 6; ++expected) {
        LPOLESTR name = const_cast<LPOLESTR>(names[expected - 1]);
        // Starts at 0, outside the expected 1 to 6, so a lookup that leaves it unset cannot pass.
        DISPID dispid = 0;
        EXPECT_EQ(S_OK, spDispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid)) << expected;
        EXPECT_EQ(expected, dispid);
    }
    for (const IID* piid : {&__uuidof(_IDTExtensibility2), &__uuidof(IRibbonExtensibility), &__uuidof(IUICallback)}) {
        // Declared inside the loop, so each interface is released before the next is asked for.
        CComPtr<IUnknown> sp;
        EXPECT_EQ(S_OK, pConnect->QueryInterface(*piid, reinterpret_cast<void**>(&sp)));
    }
}

}  // namespace

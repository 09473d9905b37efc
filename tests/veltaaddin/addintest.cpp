/*
 * Gives each add-in test a fresh recording of message boxes and traces, and helpers to create,
 * connect and call the add-in object. The hooks into the add-in are plain function pointers that
 * carry no fixture, so what they record is static and SetUp has to clear it. Objects from
 * NewConnect belong to the fixture, and TearDown releases them while COM is still running.
 */
#include "addintest.h"

#include "addintrace.h"

std::deque<int> AddinTest::s_answers;
std::vector<ShownMessage> AddinTest::s_messages;
std::vector<CStringW> AddinTest::s_traces;

namespace {

// Answers are used up from the front: with IDNO queued alone, the first box gets IDNO and the
// second IDOK.
int RecordMessage(LPCWSTR szText, LPCWSTR szCaption, UINT uType)
{
    AddinTest::s_messages.push_back({szText, szCaption, uType});
    if (AddinTest::s_answers.empty()) return IDOK;
    const int answer = AddinTest::s_answers.front();
    AddinTest::s_answers.pop_front();
    return answer;
}

std::wstring FromUtf8(const std::string& text)
{
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty text gives 0 and an empty result.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

void RecordTrace(LPCWSTR szText)
{
    AddinTest::s_traces.emplace_back(szText);
}

}  // namespace

void AddinTest::SetUp()
{
    ASSERT_HRESULT_SUCCEEDED(::CoInitialize(nullptr));
    s_answers.clear();
    s_messages.clear();
    s_traces.clear();
    SetAddinMessageBox(&RecordMessage);
    SetAddinTraceSink(&RecordTrace);
}

void AddinTest::TearDown()
{
    // The objects go before CoUninitialize, since they may hold COM interfaces, and before the
    // sinks are removed, so that traces written on release are still caught.
    for (CComObject<CConnect>* pObject : m_objects) pObject->Release();
    m_objects.clear();
    SetAddinMessageBox(nullptr);
    SetAddinTraceSink(nullptr);
    ::CoUninitialize();
}

void AddinTest::SetSwitches(DWORD dwOpen, DWORD dwSave)
{
    CRegKey key;
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the switches
    // as they are.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kSwitchesKey));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(kReplaceOpenValue, dwOpen));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(kReplaceSaveValue, dwSave));
}

CComObject<CConnect>* AddinTest::NewConnect()
{
    CComObject<CConnect>* pObject = nullptr;
    EXPECT_EQ(S_OK, CComObject<CConnect>::CreateInstance(&pObject));
    // CreateInstance hands the object over with a count of zero. This reference is the fixture's,
    // balanced in TearDown, so callers must not release the pointer.
    pObject->AddRef();
    m_objects.push_back(pObject);
    return pObject;
}

CComObject<CConnect>* AddinTest::Connected(const fakeoffice::FakeHost& host)
{
    CComObject<CConnect>* pObject = NewConnect();
    CComPtr<testsupport::FakeDispatch> addInInst = testsupport::FakeDispatch::Create(L"addin");
    EXPECT_EQ(S_OK, pObject->OnConnection(host.app, ext_cm_Startup, addInInst, nullptr));
    return pObject;
}

void AddinTest::AnswerDialogs(int nResult, const std::string& reply)
{
    Json::Value answer(Json::objectValue);
    answer["result"] = nResult;
    answer["reply"] = reply;
    Json::Value root(Json::objectValue);
    root["marlquin"]["open"] = answer;
    root["marlquin"]["save"] = answer;
    m_files.SetScenario(Json::FastWriter().write(root));
}

std::vector<std::wstring> AddinTest::DialogRequests() const
{
    std::vector<std::wstring> requests;
    // The request is the second argument of each logged ShowDialog call.
    for (const Json::Value& call : m_files.CallLog("marlquin", "ShowDialog"))
        requests.push_back(FromUtf8(call["args"][1].asString()));
    return requests;
}

std::vector<std::string> AddinTest::DialogCalls() const
{
    std::vector<std::string> names;
    for (const Json::Value& call : m_files.CallLog("marlquin")) names.push_back(call["name"].asString());
    return names;
}

HRESULT AddinTest::Callback(CComObject<CConnect>* pConnect, const wchar_t* szName, VARIANT_BOOL* pCancel)
{
    CComPtr<IDispatch> spDispatch;
    HRESULT hr = pConnect->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&spDispatch));
    if (FAILED(hr)) return hr;
    LPOLESTR name = const_cast<LPOLESTR>(szName);
    DISPID dispid = DISPID_UNKNOWN;
    hr = spDispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    CComPtr<testsupport::FakeDispatch> control = testsupport::FakeDispatch::Create(L"ribbonControl");
    VARIANTARG args[2] = {BoolRefArg(pCancel), DispatchArg(control)};  // last argument first
    // Without pCancel the array is entered at its second element, so just the control is passed,
    // with a count of 1; with it, both go, the control being the first argument.
    DISPPARAMS params = {pCancel ? args : args + 1, nullptr, pCancel ? 2u : 1u, 0};
    return spDispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                              nullptr);
}

// marlquin.dll stand-in: the three exports and the two dialog objects. Instead of showing a
// dialog, ShowDialog records the request text and answers from the scenario file, read at every
// call so that a test can change it between dialogs:
//
//   "marlquin": {"init": "S_OK", "create": "S_OK",
//                "open": {"result": 1, "reply": "FileCount=1\r\nFileNames=C:\\a.docx"},
//                "save": {"result": 0, "reply": ""}}
//
// (without a member: S_OK, and a dialog that is cancelled with an empty reply). Call log records,
// kind "marlquin": "Init" and "CreateCustomInputBox" (args [kind]) with "hr"; "ShowDialog" with
// args ["open" or "save", request, reserved] and "result"; "ReleaseBox" (args ["open" or "save"])
// when a dialog object is freed; "Term" with "liveBoxes", the dialog objects not yet freed.
#include "calllog.h"
#include "scenariofile.h"

#include <atlbase.h>
#include <atlcom.h>

#include <custominputbox.h>

namespace {

LONG g_liveBoxes = 0;

Json::Value Scenario()
{
    return outside::ScenarioMember("marlquin");
}

void LogResult(const char* name, Json::Value args, const char* resultName, Json::Value result)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "marlquin";
    record["name"] = name;
    record["args"] = std::move(args);
    record[resultName] = std::move(result);
    outside::WriteCallLog(record);
}

class ATL_NO_VTABLE CInputBox : public CComObjectRootEx<CComMultiThreadModel>, public ICustomInputBox {
public:
    BEGIN_COM_MAP(CInputBox)
    COM_INTERFACE_ENTRY(ICustomInputBox)
    END_COM_MAP()

    // A new dialog object with one reference for the caller.
    static ICustomInputBox* Create(const char* szWhich)
    {
        CComObject<CInputBox>* p = nullptr;
        if (FAILED(CComObject<CInputBox>::CreateInstance(&p))) return nullptr;
        p->m_szWhich = szWhich;
        p->AddRef();
        ::InterlockedIncrement(&g_liveBoxes);
        return p;
    }

    void FinalRelease()
    {
        Json::Value args(Json::arrayValue);
        args.append(m_szWhich);
        outside::LogCall("marlquin", -1, "ReleaseBox", args);
        ::InterlockedDecrement(&g_liveBoxes);
    }

    int STDMETHODCALLTYPE ShowDialog(BSTR bstrRequest, BSTR* pbstrReply, int nReserved) override
    {
        const Json::Value answer = outside::MemberOf(Scenario(), m_szWhich);
        const int result = outside::IntOf(answer, "result", 0);
        Json::Value args(Json::arrayValue);
        args.append(m_szWhich);
        args.append(outside::TextArg(bstrRequest));
        args.append(nReserved);
        LogResult("ShowDialog", args, "result", result);
        if (pbstrReply) {
            ::SysFreeString(*pbstrReply);
            *pbstrReply = ::SysAllocString(outside::TextOf(answer, "reply").c_str());
        }
        return result;
    }

private:
    const char* m_szWhich = "";
};

}  // namespace

extern "C" HRESULT Init()
{
    const HRESULT hr = outside::ParseHr(outside::MemberOf(Scenario(), "init"), S_OK);
    LogResult("Init", Json::Value(Json::arrayValue), "hr", outside::HrText(hr));
    return hr;
}

extern "C" HRESULT __stdcall CreateCustomInputBox(int nKind, ICustomInputBox** ppOpen, ICustomInputBox** ppSave)
{
    const HRESULT hr = outside::ParseHr(outside::MemberOf(Scenario(), "create"), S_OK);
    Json::Value args(Json::arrayValue);
    args.append(nKind);
    LogResult("CreateCustomInputBox", args, "hr", outside::HrText(hr));
    if (ppOpen) *ppOpen = nullptr;
    if (ppSave) *ppSave = nullptr;
    if (FAILED(hr)) return hr;
    if (!ppOpen || !ppSave) return E_POINTER;
    *ppOpen = CInputBox::Create("open");
    *ppSave = CInputBox::Create("save");
    if (!*ppOpen || !*ppSave) {
        if (*ppOpen) (*ppOpen)->Release();
        if (*ppSave) (*ppSave)->Release();
        *ppOpen = *ppSave = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

extern "C" void Term()
{
    Json::Value record(Json::objectValue);
    record["kind"] = "marlquin";
    record["name"] = "Term";
    record["args"] = Json::Value(Json::arrayValue);
    record["liveBoxes"] = static_cast<int>(g_liveBoxes);
    outside::WriteCallLog(record);
}

/*
 * Drives the loaded DLL from a test and plays the program at the other end of its pipe. The
 * fixture first points the settings, pipe name, mutex name and request clock at things of the
 * test's own; only then does the test body create objects from the DLL. A request sent to the pipe
 * ends up in Serve, which looks up the scripted answer under a lock, waits if that method is held,
 * and then replies. Meanwhile the waiting helpers poll their condition and pump messages, up to
 * one shared limit. Menus are turned into plain values that a test can compare.
 */
#include "shellexttest.h"

#include "zorna/zorna_hlp.h"

#include <shellapi.h>

#include <cstring>

namespace shellexttest {

// The header's extern declarations give these constants external linkage. Without them a const at
// namespace scope would be private to this file and the tests could not link to it.
const CLSID kClsidForbidSync = {0x2a301372, 0xef60, 0x4a54, {0x90, 0x71, 0xe9, 0x36, 0x55, 0xaf, 0x23, 0x77}};
const CLSID kClsidSynced = {0x7ee556a7, 0xcacd, 0x4a70, {0x8c, 0x73, 0xfc, 0xfd, 0x5b, 0xd4, 0x87, 0xf9}};
const CLSID kClsidSyncing = {0x72f4cd64, 0x93fd, 0x42da, {0xbe, 0xbc, 0xf5, 0x16, 0x49, 0x6a, 0x1c, 0x44}};
const CLSID kClsidContextMenu = {0x680cf4bd, 0x3e40, 0x4dc0, {0xb9, 0x1d, 0x24, 0x3d, 0xf5, 0x4d, 0xe7, 0x33}};
const CLSID kClsidPropertySheet = {0xbc557fa8, 0x771e, 0x4914, {0xb1, 0x3c, 0x75, 0xe3, 0xf9, 0x65, 0xb0, 0xdc}};

namespace {

// Limit of the waits below, in real milliseconds from GetTickCount. It does not follow
// rpctest::waitclock, which UseWaitClock hands to the DLL.
constexpr DWORD kWaitMs = 20000;

void PumpFor(DWORD dwMs)
{
    MSG msg;
    const DWORD dwStart = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFB to 5 it gives
    // 10.
    while (GetTickCount() - dwStart < dwMs) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sleeps until new input arrives or 10 ms pass. The timeout brings the loop back to its
        // time check even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A data object with one format, CF_HDROP in global memory.
class CDropData : public IDataObject {
public:
    CDropData(const std::vector<std::wstring>& paths, bool bHasDropList) : m_paths(paths), m_bHasDropList(bHasDropList)
    {
    }
    virtual ~CDropData() {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject))
            return E_NOINTERFACE;
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the member is gone once the object deletes
        // itself.
        const LONG c = InterlockedDecrement(&m_cRef);
        if (c == 0)
            delete this;
        return c;
    }

    STDMETHODIMP GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override
    {
        // tymed is a bit mask, so a caller that accepts several media still gets global memory as
        // long as that bit is among them.
        if (!m_bHasDropList || pFormat->cfFormat != CF_HDROP || !(pFormat->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // Each path takes its length plus a null, and one more null ends the list. Two paths of 4
        // characters need 1 + 5 + 5 = 11.
        size_t nChars = 1;
        for (const auto& path : m_paths)
            nChars += path.size() + 1;
        // Zero filling supplies the null that ends the list, since the loop below writes only the
        // paths with their own nulls.
        HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + nChars * sizeof(wchar_t));
        auto* pDrop = static_cast<DROPFILES*>(GlobalLock(hGlobal));
        // The offset counts from the start of the block, so the names begin right behind the
        // header. fWide tells the reader that they are UTF-16.
        pDrop->pFiles = sizeof(DROPFILES);
        pDrop->fWide = TRUE;
        auto* p = reinterpret_cast<wchar_t*>(pDrop + 1);
        for (const auto& path : m_paths) {
            memcpy(p, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
            p += path.size() + 1;
        }
        GlobalUnlock(hGlobal);
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = hGlobal;
        // With no release object the receiver owns the block, and ReleaseStgMedium frees it. That
        // is why each call allocates its own.
        pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    // Starts at zero, so the first owner has to add a reference: the CComPtr in MakeDropData
    // raises it to 1.
    LONG m_cRef = 0;
    std::vector<std::wstring> m_paths;
    bool m_bHasDropList;
};

}  // namespace

std::string Utf8(const std::wstring& text) { return logtest::Utf8(text.c_str()); }

CShellExtDll::CShellExtDll() : m_hModule(LoadLibraryW((testsupport::BinDir() + L"veltashellext.dll").c_str())) {}

CShellExtDll::~CShellExtDll()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

HRESULT CShellExtDll::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    auto pfn = Export<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    return pfn ? pfn(rclsid, riid, ppv) : E_UNEXPECTED;
}

HRESULT CShellExtDll::CanUnloadNow()
{
    auto pfn = Export<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow");
    return pfn ? pfn() : E_UNEXPECTED;
}

HRESULT CShellExtDll::Install(BOOL bInstall, LPCWSTR szCmdLine)
{
    auto pfn = Export<HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR)>("DllInstall");
    return pfn ? pfn(bInstall, szCmdLine) : E_UNEXPECTED;
}

bool CShellExtDll::WaitUntilUnloadable()
{
    const DWORD dwStart = GetTickCount();
    // A missing export gives E_UNEXPECTED, which counts as "not yet", so it ends in false after
    // the full wait.
    while (CanUnloadNow() != S_OK) {
        if (GetTickCount() - dwStart > kWaitMs)
            return false;
        PumpFor(10);
    }
    return true;
}

void CShellExtDll::SetPipeName(LPCWSTR szName) { Export<void(__cdecl*)(LPCWSTR)>("TestSetPipeName")(szName); }

void CShellExtDll::SetInstanceMutexName(LPCWSTR szName)
{
    Export<void(__cdecl*)(LPCWSTR)>("TestSetInstanceMutexName")(szName);
}

void CShellExtDll::SetElevatedHost(bool bElevated) { Export<void(__cdecl*)(int)>("TestSetElevatedHost")(bElevated); }

void CShellExtDll::UseWaitClock()
{
    // The three signatures are those of GetTickCount, WaitForSingleObject and WaitNamedPipeW. They
    // are set together so that measured time and waited time come from the same clock.
    typedef void(__cdecl * PFNSETCLOCK)(DWORD(WINAPI*)(), DWORD(WINAPI*)(HANDLE, DWORD), BOOL(WINAPI*)(LPCWSTR, DWORD));
    Export<PFNSETCLOCK>("TestSetRequestClock")(rpctest::waitclock::Now, rpctest::waitclock::WaitForObject,
                                               rpctest::waitclock::WaitNamedPipe);
}

// The event is manual-reset and exists before the server starts, because Serve waits on it.
CScriptedEngine::CScriptedEngine(const std::wstring& pipeName) : m_hRelease(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    m_pServer = std::make_unique<rpctest::CScriptedPipeServer>(
        pipeName, [this](rpctest::CServerSession& session) { Serve(session); }, 4);
}

CScriptedEngine::~CScriptedEngine()
{
    // The server goes first, as its handler uses the event that is closed next.
    m_pServer.reset();
    CloseHandle(m_hRelease);
}

void CScriptedEngine::Answer(const std::wstring& method, HRESULT hr, std::function<void(CParamStream&)> push)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A second answer for the same method replaces the first. Requests already looked up keep the
    // old one.
    m_answers[method] = EngineAnswer{hr, std::move(push)};
}

void CScriptedEngine::Hold(const std::wstring& method)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // One method can be held at a time; another call moves the hold to the new method.
    m_held = method;
}

// Nothing resets the event, so after this call later requests for the held method pass straight
// through too.
void CScriptedEngine::Release() { SetEvent(m_hRelease); }

void CScriptedEngine::Serve(rpctest::CServerSession& session)
{
    if (!session.ReadRequest())
        return;
    // Cuts the 12 characters of the prefix: "/synccenter/Foo" is looked up as "Foo".
    const std::wstring method = session.Request().methodPath.substr(wcslen(L"/synccenter/"));
    EngineAnswer answer;
    bool bHeld = false;
    {
        // The answer is copied so that the lock is free during the wait and while push runs;
        // otherwise a held request would block Answer and Hold.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_answers.find(method);
        answer = it != m_answers.end() ? it->second : EngineAnswer{E_NOTIMPL, nullptr};
        bHeld = method == m_held;
    }
    if (bHeld) {
        HANDLE handles[] = {m_hRelease, m_pServer->StopEvent()};
        // The request is answered whichever way the wait ends: release, server stop or 60 s.
        WaitForMultipleObjects(2, handles, FALSE, 60000);
    }
    CParamStream reply;
    if (answer.push)
        answer.push(reply);
    session.Reply(answer.hr, reply);
}

std::vector<rpctest::ReceivedRequest> CScriptedEngine::Requests(const std::wstring& method) const
{
    std::vector<rpctest::ReceivedRequest> found;
    for (const auto& request : m_pServer->Requests()) {
        if (request.methodPath == L"/synccenter/" + method)
            found.push_back(request);
    }
    return found;
}

std::vector<std::wstring> CScriptedEngine::Methods() const
{
    std::vector<std::wstring> methods;
    for (const auto& request : m_pServer->Requests())
        methods.push_back(request.methodPath.substr(wcslen(L"/synccenter/")));
    return methods;
}

bool CScriptedEngine::WaitForRequests(const std::wstring& method, size_t n) const
{
    const DWORD dwStart = GetTickCount();
    // The count covers all requests since the server started, so a second wait for one more
    // request must ask for n + 1.
    while (Requests(method).size() < n) {
        if (GetTickCount() - dwStart > kWaitMs)
            return false;
        PumpFor(10);
    }
    return true;
}

CComPtr<IDataObject> MakeDropData(const std::vector<std::wstring>& paths, bool bHasDropList)
{
    return CComPtr<IDataObject>(new CDropData(paths, bHasDropList));
}

std::vector<MenuItem> ReadMenu(HMENU hMenu)
{
    std::vector<MenuItem> items;
    // A bad menu handle gives -1, which skips the loop and returns an empty list.
    const int nCount = GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i) {
        wchar_t szText[256] = {};
        // Filled afresh for each item, because the call overwrites cch with the length of the text
        // it found.
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_STRING;
        mii.dwTypeData = szText;
        mii.cch = 256;
        GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &mii);
        MenuItem item;
        item.id = mii.wID;
        item.text = (mii.fType & MFT_SEPARATOR) ? "-" : Utf8(szText);
        item.grayed = (mii.fState & MFS_GRAYED) != 0;
        // True only when both the checked and the unchecked bitmap are set.
        item.hasBitmap = mii.hbmpChecked && mii.hbmpUnchecked;
        item.hSubMenu = mii.hSubMenu;
        items.push_back(item);
    }
    return items;
}

std::vector<std::string> Texts(const std::vector<MenuItem>& items)
{
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item.text);
    return texts;
}

ShellExtTest::ShellExtTest()
    : m_pipe(rpctest::UniquePipeName()), m_mutex(testsupport::UniqueName(L"tessaly_instance"))
{
    // The parent comes first, since CreateDirectoryW makes a single level.
    CreateDirectoryW(SyncPath().c_str(), nullptr);
    CreateDirectoryW(SyncPath(L"dir").c_str(), nullptr);
    for (const wchar_t* szName : {L"a.txt", L"b.txt"}) {
        HANDLE hFile = CreateFileW(SyncPath(szName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(hFile);
    }
    // m_user is constructed before this body runs, so these values land in the test's own registry
    // hive.
    SetRegString(L"SyncRoot", SyncPath().c_str());
    SetRegString(L"ConfigPath", (m_temp / L"config").c_str());
    SetRegString(L"BinPath", L"C:\\Program Files\\Tessaly");
    SetRegString(L"UserName", L"tessa");
    SetRegString(L"UserId", L"1001");
    SetEnvironmentVariableW(L"TESSALY_STUB_LOG", StubLog().c_str());
    m_dll.SetPipeName(m_pipe.c_str());
    m_dll.SetInstanceMutexName(m_mutex.c_str());
    m_dll.SetElevatedHost(false);
    m_dll.UseWaitClock();
}

ShellExtTest::~ShellExtTest() { SetEnvironmentVariableW(L"TESSALY_STUB_LOG", nullptr); }

std::wstring ShellExtTest::SyncPath(const wchar_t* szName) const
{
    std::wstring path = m_temp / L"Sync";
    return szName ? path + L"\\" + szName : path;
}

std::vector<std::string> ShellExtTest::WaitForProgramStarts(size_t n) const
{
    const DWORD dwStart = GetTickCount();
    for (;;) {
        std::vector<std::string> lines;
        // The file is read whole on each round, and text after the last line feed is left out:
        // "one\ntw" yields only "one".
        std::string content = testsupport::ReadFileBytes(StubLog());
        size_t begin = 0;
        for (size_t end; (end = content.find('\n', begin)) != std::string::npos; begin = end + 1)
            lines.push_back(content.substr(begin, end - begin));
        // On timeout the lines found so far are returned, so callers must check how many they got.
        if (lines.size() >= n || GetTickCount() - dwStart > kWaitMs)
            return lines;
        PumpFor(10);
    }
}

}  // namespace shellexttest

// What the tests of veltashellext.dll share: the tests' build of the DLL loaded from bin/shellext
// with its seams, a scripted engine on a pipe of the test's own, a CF_HDROP data object, a menu
// read back item by item, and a fixture that gives each test its own settings and sync folder.
#pragma once

#include "logtestsupport.h"
#include "pipetestserver.h"
#include "support/testsupport.h"

#include <atlbase.h>
#include <atlstr.h>

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace shellexttest {

extern const CLSID kClsidForbidSync;
extern const CLSID kClsidSynced;
extern const CLSID kClsidSyncing;
extern const CLSID kClsidContextMenu;
extern const CLSID kClsidPropertySheet;

std::string Utf8(const std::wstring& text);

// The tests' veltashellext.dll, loaded for the life of the object.
class CShellExtDll {
public:
    CShellExtDll();
    ~CShellExtDll();
    CShellExtDll(const CShellExtDll&) = delete;
    CShellExtDll& operator=(const CShellExtDll&) = delete;

    HMODULE Module() const { return m_hModule; }
    // An object of the class through DllGetClassObject and its class factory.
    template <class I>
    CComPtr<I> Create(REFCLSID rclsid)
    {
        CComPtr<IClassFactory> spFactory;
        CComPtr<I> spObject;
        if (SUCCEEDED(GetClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&spFactory))))
            spFactory->CreateInstance(nullptr, __uuidof(I), reinterpret_cast<void**>(&spObject));
        return spObject;
    }
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
    HRESULT CanUnloadNow();
    HRESULT Install(BOOL bInstall, LPCWSTR szCmdLine);
    // Waits (pumping messages) until the module can be unloaded; false after 20 s.
    bool WaitUntilUnloadable();

    void SetPipeName(LPCWSTR szName);
    void SetInstanceMutexName(LPCWSTR szName);
    void SetElevatedHost(bool bElevated);
    // The bounds and the pause of Explorer's requests run on rpctest::waitclock.
    void UseWaitClock();

private:
    template <class F>
    F Export(const char* szName)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, szName)));
    }
    HMODULE m_hModule;
};

// The running program as the extension sees it: answers per method, every request recorded by
// the server. A held method is not answered until Release() (or the server stops).
struct EngineAnswer {
    HRESULT hr = S_OK;
    std::function<void(CParamStream&)> push;
};

class CScriptedEngine {
public:
    explicit CScriptedEngine(const std::wstring& pipeName);
    ~CScriptedEngine();

    void Answer(const std::wstring& method, HRESULT hr, std::function<void(CParamStream&)> push = nullptr);
    void Hold(const std::wstring& method);
    void Release();
    // Requests of that method (the whole path after "/synccenter/"), in order.
    std::vector<rpctest::ReceivedRequest> Requests(const std::wstring& method) const;
    std::vector<std::wstring> Methods() const;
    // Waits until the method has been asked n times; false after 20 s.
    bool WaitForRequests(const std::wstring& method, size_t n) const;

private:
    void Serve(rpctest::CServerSession& session);

    mutable std::mutex m_lock;
    std::map<std::wstring, EngineAnswer> m_answers;
    std::wstring m_held;
    HANDLE m_hRelease;
    std::unique_ptr<rpctest::CScriptedPipeServer> m_pServer;
};

using rpctest::Str;

// A data object holding a CF_HDROP list of the paths, or none (GetData fails).
CComPtr<IDataObject> MakeDropData(const std::vector<std::wstring>& paths, bool bHasDropList = true);

struct MenuItem {
    UINT id = 0;
    std::string text;  // UTF-8; "-" for a separator
    bool grayed = false;
    bool hasBitmap = false;
    HMENU hSubMenu = nullptr;
};
std::vector<MenuItem> ReadMenu(HMENU hMenu);
std::vector<std::string> Texts(const std::vector<MenuItem>& items);

// A test with its own HKEY_CURRENT_USER, a temp folder holding the sync folder "Sync" (files
// a.txt and b.txt, folder dir), the settings the extension reads, a pipe and instance mutex of its
// own, and the tests' DLL loaded, its requests bounded on rpctest::waitclock.
class ShellExtTest : public ::testing::Test {
protected:
    ShellExtTest();
    ~ShellExtTest() override;

    std::wstring SyncPath(const wchar_t* szName = nullptr) const;
    // Waits until the file exists and holds a full line; its lines without line ends.
    std::vector<std::string> WaitForProgramStarts(size_t n) const;
    std::wstring StubLog() const { return m_temp / L"program.log"; }

    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
    std::wstring m_pipe;
    std::wstring m_mutex;
    CShellExtDll m_dll;
};

}  // namespace shellexttest

// shellwindowsstandin.dll: the shell's list of Explorer windows for the tour, as an in-process
// server that scripts/tour registers in its Wine prefix for the list's class id. Wine's own list
// takes registrations but counts no window, so velta.exe would never find the Explorer window the
// tour opens; with this server it finds it as on a user's machine, through the same calls.
//
// The list holds every shown top-level Explorer frame ("CabinetWClass"), front first, each browsing
// the folder its caption names (Explorer's full path in the title bar). Its selection is what is
// selected in the frame's file view (the "SysListView32" of its "SHELLDLL_DefView"), its texts read
// through memory lent in the view's process, as any reader of another program's list view does
// (Explorer's view is another process's; the tour's lives in the program's own). The list is read
// anew at every count.
#include "../../x/zornashell/bridge/fakeshell.h"

#include <commctrl.h>

#include <map>
#include <memory>

namespace {

constexpr UINT kAskMs = 500;  // a frame that does not answer this long shows no selection

struct FrameSearch {
    std::vector<HWND> frames;
};

BOOL CALLBACK CollectFrame(HWND hWnd, LPARAM lParam)
{
    wchar_t szClass[32] = {};
    GetClassNameW(hWnd, szClass, _countof(szClass));
    if (IsWindowVisible(hWnd) && lstrcmpW(szClass, L"CabinetWClass") == 0)
        reinterpret_cast<FrameSearch*>(lParam)->frames.push_back(hWnd);
    return TRUE;
}

BOOL CALLBACK FindDefView(HWND hWnd, LPARAM lParam)
{
    wchar_t szClass[32] = {};
    GetClassNameW(hWnd, szClass, _countof(szClass));
    if (lstrcmpW(szClass, L"SHELLDLL_DefView") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

// Memory lent in another process, freed with the object.
class RemoteBuffer {
public:
    RemoteBuffer(HWND hWnd, SIZE_T cb)
    {
        DWORD dwPid = 0;
        GetWindowThreadProcessId(hWnd, &dwPid);
        m_hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
        if (m_hProcess)
            m_pRemote = VirtualAllocEx(m_hProcess, nullptr, cb, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (m_pRemote)
            VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess)
            CloseHandle(m_hProcess);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    BYTE* Address() const { return static_cast<BYTE*>(m_pRemote); }
    bool Write(const void* pData, SIZE_T cb) const
    {
        return m_pRemote && WriteProcessMemory(m_hProcess, m_pRemote, pData, cb, nullptr);
    }
    bool Read(SIZE_T offset, void* pData, SIZE_T cb) const
    {
        return m_pRemote && ReadProcessMemory(m_hProcess, Address() + offset, pData, cb, nullptr);
    }

private:
    HANDLE m_hProcess = nullptr;
    void* m_pRemote = nullptr;
};

// The names selected in the frame's file view.
std::vector<std::wstring> SelectedNames(HWND hFrame)
{
    HWND hDefView = nullptr;
    EnumChildWindows(hFrame, &FindDefView, reinterpret_cast<LPARAM>(&hDefView));
    const HWND hList = hDefView ? FindWindowExW(hDefView, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
    std::vector<std::wstring> names;
    if (!hList)
        return names;
    RemoteBuffer remote(hList, sizeof(LVITEMW) + MAX_PATH * sizeof(wchar_t));
    for (DWORD_PTR nItem = static_cast<DWORD_PTR>(-1);;) {
        if (!SendMessageTimeoutW(hList, LVM_GETNEXTITEM, nItem, LVNI_SELECTED, SMTO_ABORTIFHUNG, kAskMs, &nItem) ||
            static_cast<int>(nItem) < 0)
            break;
        LVITEMW item = {};
        item.pszText = reinterpret_cast<LPWSTR>(remote.Address() + sizeof(LVITEMW));
        item.cchTextMax = MAX_PATH;
        wchar_t szName[MAX_PATH] = {};
        DWORD_PTR nLength = 0;
        if (!remote.Write(&item, sizeof(item)) ||
            !SendMessageTimeoutW(hList, LVM_GETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(remote.Address()),
                                 SMTO_ABORTIFHUNG, kAskMs, &nLength) ||
            !remote.Read(sizeof(LVITEMW), szName, sizeof(szName) - sizeof(wchar_t)))
            break;
        names.push_back(szName);
    }
    return names;
}

class LiveShellWindows final : public fakeshell::FakeShellWindows {
public:
    HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override
    {
        FrameSearch search;
        EnumWindows(&CollectFrame, reinterpret_cast<LPARAM>(&search));
        windows.clear();
        for (HWND hFrame : search.frames) {
            std::unique_ptr<fakeshell::FakeExplorer>& pExplorer = m_explorers[hFrame];
            if (!pExplorer) {
                pExplorer.reset(new fakeshell::FakeExplorer);
                pExplorer->hWnd = hFrame;
            }
            wchar_t szFolder[MAX_PATH] = {};
            GetWindowTextW(hFrame, szFolder, MAX_PATH);
            pExplorer->folder = szFolder;
            pExplorer->selection = SelectedNames(hFrame);
            windows.push_back(pExplorer.get());
        }
        return FakeShellWindows::get_Count(Count);
    }

private:
    // Kept for the life of the process: the program may still hold one of a frame that has gone.
    std::map<HWND, std::unique_ptr<fakeshell::FakeExplorer>> m_explorers;
};

class ClassObject final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (pOuter)
            return CLASS_E_NOAGGREGATION;
        static LiveShellWindows* pList = new LiveShellWindows;  // lives as long as the process
        return pList->QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    static ClassObject classObject;
    *ppv = nullptr;
    if (rclsid != CLSID_ShellWindows)
        return CLASS_E_CLASSNOTAVAILABLE;
    return classObject.QueryInterface(riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return S_FALSE;  // the list lives as long as the process
}

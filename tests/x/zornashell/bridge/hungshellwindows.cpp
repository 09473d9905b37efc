// hungshellwindows.exe: a shell window list in a process of its own that never answers, as the
// list of an Explorer whose thread hangs. It marshals its list for another process and writes the
// marshalled bytes to a file, then sets the "ready" event; a call on the list sets the "entered"
// event and then waits, without pumping, until the "release" event is set (or a minute has passed)
// and fails.
//
//     hungshellwindows.exe <file for the marshalled list> <ready event> <entered event> <release event>
//
// The process ends on WM_QUIT, or two minutes after its start.
#include <windows.h>

#include <exdisp.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace {

// Ends a hang when nobody sets the release event, so a test that died does not leave a call
// blocked for good.
constexpr DWORD kHangMs = 60000;
constexpr DWORD kLifeMs = 120000;

// Both events are opened in wWinMain before the list is marshalled, so they are there by the time
// a call can reach Hang.
HANDLE g_hEntered = nullptr;
HANDLE g_hRelease = nullptr;

// Blocks the thread that serves the list. No message is dispatched meanwhile, so further calls
// from outside wait as well.
HRESULT Hang()
{
    ::SetEvent(g_hEntered);
    ::WaitForSingleObject(g_hRelease, kHangMs);
    // The same failure whether the event was set or the wait ran out. The caller's output
    // parameters are not filled in.
    return E_FAIL;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Lives on the stack of wWinMain and is reached from outside through COM's proxy. The calls that
// count or look up windows hang; the others answer at once.
class HungList final : public IShellWindows {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IShellWindows) {
            *ppv = static_cast<IShellWindows*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&m_ref); }
    // Never deletes, because the object is a local variable of wWinMain.
    ULONG STDMETHODCALLTYPE Release() override { return ::InterlockedDecrement(&m_ref); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Count(long* Count) override { return Hang(); }
    HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** Folder) override { return Hang(); }
    HRESULT STDMETHODCALLTYPE _NewEnum(IUnknown** ppunk) override { return Hang(); }
    HRESULT STDMETHODCALLTYPE Register(IDispatch* pid, LONG hwnd, int swClass, LONG* plCookie) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterPending(LONG lThreadId, VARIANT* pvarloc, VARIANT* pvarlocRoot, int swClass,
                                              LONG* plCookie) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Revoke(LONG lCookie) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnNavigate(LONG lCookie, VARIANT* pvarLoc) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnActivated(LONG lCookie, VARIANT_BOOL fActive) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindWindowSW(VARIANT* pvarLoc, VARIANT* pvarLocRoot, int swClass, LONG* phwnd,
                                           int swfwOptions, IDispatch** ppdispOut) override
    {
        return Hang();
    }
    HRESULT STDMETHODCALLTYPE OnCreated(LONG lCookie, IUnknown* punk) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessAttachDetach(VARIANT_BOOL fAttach) override { return E_NOTIMPL; }

private:
    LONG m_ref = 1;
};
#pragma GCC diagnostic pop

// Returns true only if all the bytes were written; a short write counts as a failure. The share
// mode of 0 keeps others from opening the file until the handle is closed.
bool WriteWhole(const std::wstring& path, const void* pData, DWORD cb)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbWritten = 0;
    const bool bOk = ::WriteFile(h, pData, cb, &cbWritten, nullptr) && cbWritten == cb;
    ::CloseHandle(h);
    return bOk;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // Five arguments are the program's name and the four from the command line. The exit code
    // tells where the start failed: 2 arguments, 3 events or COM, 4 marshalling, 5 the file.
    if (argv == nullptr || argc != 5)
        return 2;
    // The events are opened, not created, so the starting process has to make them first. Each is
    // opened with just the right it needs: two to be set, one to be waited on.
    HANDLE hReady = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    g_hEntered = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    g_hRelease = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    // CoInitialize makes this a single-threaded apartment, so calls from other processes arrive as
    // window messages. That is why the loop below has to run for the list to be reached.
    if (hReady == nullptr || g_hEntered == nullptr || g_hRelease == nullptr || FAILED(::CoInitialize(nullptr)))
        return 3;
    HungList list;
    IStream* pStream = nullptr;
    // TRUE lets the stream free its memory with its last Release. MSHLFLAGS_TABLESTRONG lets the
    // marshalled bytes be unmarshalled more than once and holds a reference to the list until
    // then.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &pStream)) ||
        FAILED(::CoMarshalInterface(pStream, IID_IShellWindows, static_cast<IShellWindows*>(&list), MSHCTX_LOCAL,
                                    nullptr, MSHLFLAGS_TABLESTRONG)))
        return 4;
    HGLOBAL hGlobal = nullptr;
    ::GetHGlobalFromStream(pStream, &hGlobal);
    // The length comes from the stream because the memory block behind it can be larger than the
    // data written.
    STATSTG stat = {};
    pStream->Stat(&stat, STATFLAG_NONAME);
    const void* pData = ::GlobalLock(hGlobal);
    const bool bWritten = WriteWhole(argv[1], pData, static_cast<DWORD>(stat.cbSize.QuadPart));
    ::GlobalUnlock(hGlobal);
    // The ready event is set after the file is complete and closed, so a reader that waits for it
    // finds all the bytes.
    if (!bWritten)
        return 5;
    ::SetEvent(hReady);
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 0x200, or 512 ms. The time is looked at between rounds of messages,
        // so a call that hangs inside DispatchMessageW delays the check.
        const DWORD dwSpent = ::GetTickCount() - dwStart;
        if (dwSpent >= kLifeMs)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kLifeMs - dwSpent, QS_ALLINPUT);
        MSG msg;
        bool bQuit = false;
        // Empties the queue before waiting again, because the wait wakes for new messages and not
        // for ones already seen. WM_QUIT is noted and the rest of the queue is still dispatched.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                bQuit = true;
            ::DispatchMessageW(&msg);
        }
        if (bQuit)
            break;
    }
    pStream->Release();
    ::CoUninitialize();
    return 0;
}

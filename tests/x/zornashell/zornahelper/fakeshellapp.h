// An application object for the gateway's tests: every call of the engine goes to onCall with
// the operation's name (S_OK when the test gives none); ExitApp goes to onExitApp instead (the
// application object's real exit stops the engine through the gateway).
#pragma once

#include "zornahelper/ishellapp.h"

#include <functional>

class FakeShellApp : public IShellApp {
public:
    std::function<HRESULT()> onExitApp;
    std::function<HRESULT(const char* szName)> onCall;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(IShellApp)))
            return E_NOINTERFACE;
        *ppv = static_cast<IShellApp*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    HRESULT STDMETHODCALLTYPE ExitApp() override { return onExitApp ? onExitApp() : S_OK; }

#define FAKE_APP_OP(name, ...) \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return onCall ? onCall(#name) : S_OK; }
    FAKE_APP_OP(ShowBalloon, int, LPCWSTR, LPCWSTR, LPCWSTR, DWORD, int*, LPVOID)
    FAKE_APP_OP(OpenShareSettingDlg, LPCWSTR, LPCWSTR, LPCWSTR)
    FAKE_APP_OP(OpenPublinkDlg, LPCWSTR, int)
    FAKE_APP_OP(DoCmdLineOption, LPCWSTR)
    FAKE_APP_OP(ShowWebDialog, LPCWSTR, const LoginRequest*, LoginResult*)
    FAKE_APP_OP(ColseWebDialog)
    FAKE_APP_OP(ReStartTimer30min)
    FAKE_APP_OP(SetTrayIconValue, int)
    FAKE_APP_OP(CheckMainWnd, LPVOID)
    FAKE_APP_OP(EnablePauseMenu, BOOL)
    FAKE_APP_OP(PostMainWndNotify)
    FAKE_APP_OP(ShowBindEmailDlg)
    FAKE_APP_OP(ShowAccountSetting)
    FAKE_APP_OP(OpenPath, LPCWSTR)
    FAKE_APP_OP(ForceShutDownAfterSync)
    FAKE_APP_OP(CancelShutDown)
    FAKE_APP_OP(GetShutDownAfterSync, int*)
    FAKE_APP_OP(OpenHistoryVersDlg, LPCWSTR)
    FAKE_APP_OP(RestartSync)
    FAKE_APP_OP(CloseAllWindows)
    FAKE_APP_OP(StartUserServices)
    FAKE_APP_OP(ApplyRunWithSys)
    FAKE_APP_OP(ShowCompressedFixDlg, LPCWSTR)
    FAKE_APP_OP(ShowClearCacheDlg, LPCWSTR)
    FAKE_APP_OP(ShowCacheRemindDlg, int)
    FAKE_APP_OP(ShowOptionDlg, int)
    FAKE_APP_OP(ShowRebindPathDlg, LPCWSTR)
    FAKE_APP_OP(ShowLoginWizard, const LoginRequest*, LoginResult*)
    FAKE_APP_OP(ShowSelectiveDlg)
    void Reserved1() override {}
    HRESULT DisablePauseButton() override { return onCall ? onCall("DisablePauseButton") : S_OK; }
    HRESULT EnablePauseButton() override { return onCall ? onCall("EnablePauseButton") : S_OK; }
    FAKE_APP_OP(ShowFirstGuide, int)
    FAKE_APP_OP(RefreshHistoryRecords, int)
    FAKE_APP_OP(AddRecentRecord, const RecentSyncRecord*)
    FAKE_APP_OP(SetExplorerInfo, ExplorerInfo)
    FAKE_APP_OP(OpenRecycleBin)
    FAKE_APP_OP(ShowChooseDlg)
    FAKE_APP_OP(AskKeepSharedFiles, LPCWSTR)
    FAKE_APP_OP(ShowMessageDlg, LPCWSTR, LPCWSTR, LPCWSTR, int, int)
    FAKE_APP_OP(SetTrayIconFlag, BOOL)
    FAKE_APP_OP(Reserved2)
#undef FAKE_APP_OP

private:
    volatile LONG m_cRef = 1;  // the test owns the object
};

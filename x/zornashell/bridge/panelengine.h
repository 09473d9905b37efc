// What the side window's panels ask of the engine, in one small interface: the program's form
// goes to the engine gateway (CZornahelper::Instance()), tests give their own.
#pragma once

#include <atlstr.h>

#include <windows.h>

struct IPanelEngine {
    // The usage event "SyncFailed" with an empty record.
    virtual void ReportSyncFailed() = 0;
    virtual BOOL IsLogined() = 0;
    // The logged-in account's name.
    virtual CString GetUserName() = 0;
    // A per-user setting kept by the engine; the default when it has none.
    virtual CString GetUserConfig(LPCWSTR szKey, LPCWSTR szDefault) = 0;
    virtual HRESULT SetUserConfig(LPCWSTR szKey, LPCWSTR szValue) = 0;
    // Total and used online space as decimal texts of bytes. Called on worker threads.
    virtual HRESULT GetSpaceInfo(CString& strTotal, CString& strUsed) = 0;
    // The bound e-mail address of the settings ("BindEmail"), empty when none.
    virtual CString GetBindEmail() = 0;

protected:
    ~IPanelEngine() = default;
};

// The engine gateway's (CZornahelper::Instance()); the main window gives it to the side window.
IPanelEngine& GatewayPanelEngine();

// An engine that is not there: not logged in, no settings, no figures. Panels made without an
// engine use it, so that merely holding a side window does not bring in the engine's gateway.
inline IPanelEngine& NoPanelEngine()
{
    class CNoPanelEngine : public IPanelEngine {
    public:
        void ReportSyncFailed() override {}
        BOOL IsLogined() override { return FALSE; }
        CString GetUserName() override { return CString(); }
        CString GetUserConfig(LPCWSTR, LPCWSTR szDefault) override { return CString(szDefault); }
        HRESULT SetUserConfig(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
        HRESULT GetSpaceInfo(CString&, CString&) override { return E_NOTIMPL; }
        CString GetBindEmail() override { return CString(); }
    };
    static CNoPanelEngine s_engine;
    return s_engine;
}

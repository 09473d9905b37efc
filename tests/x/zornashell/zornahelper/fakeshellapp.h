// The recording application object of the stand-in's tests, with the answers the gateway's tests
// choose: ExitApp runs onExitApp (the application object's real exit stops the engine through
// the gateway) and is recorded when that has returned; ShowBalloon and SetExplorerInfo answer
// hrAnswer.
#pragma once

#include "outside/velta/fakeshellapp.h"

#include <functional>

class GatewayShellApp : public veltatest::CFakeShellApp {
public:
    std::function<HRESULT()> onExitApp;
    HRESULT hrAnswer = S_OK;

    HRESULT STDMETHODCALLTYPE ExitApp() override
    {
        HRESULT hr = onExitApp ? onExitApp() : S_OK;
        CFakeShellApp::ExitApp();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ShowBalloon(int eType, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtra,
                                          DWORD dwTime, int* nWaitResult, LPVOID pReserved) override
    {
        CFakeShellApp::ShowBalloon(eType, szTile, szMessage, szExtra, dwTime, nWaitResult, pReserved);
        return hrAnswer;
    }
    HRESULT STDMETHODCALLTYPE SetExplorerInfo(ExplorerInfo info) override
    {
        CFakeShellApp::SetExplorerInfo(info);
        return hrAnswer;
    }
};

/*
 * Writes the logout to two registry keys before messaging the window, so a receiver that reads
 * them on the message finds them already changed. The caller gets no result.
 */
#include "externalstate/externalstatehelper.h"

#include "errorcheck/errorcheck.h"

#include <atlbase.h>

namespace externalstate_detail {

const wchar_t kMessageWindowTitle[] = L"DorvGalleryMsgCollecter";

void SetExternalLogoutStateFor(LPCWSTR szMessageWindowTitle)
{
    // Declared before the first check, since C++ forbids jumping to Exit0 past an initialized
    // variable. The braced blocks keep each key out of that jump and close it before the message
    // goes out.
    HRESULT hr = E_FAIL;
    LONG lResult = ERROR_SUCCESS;
    HWND hMessageWnd = nullptr;
    {
        CRegKey key;
        lResult = key.Open(HKEY_CURRENT_USER, L"Software\\Velta", KEY_READ | KEY_WRITE);
        ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
        lResult = key.SetStringValue(L"VeltaState", L"Logout", REG_SZ);
        ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
    }
    {
        CRegKey key;
        lResult = key.Create(HKEY_CURRENT_USER, L"Software\\brenmoor\\commonauth", REG_NONE, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE);
        ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
        lResult = key.SetStringValue(L"Token", L"", REG_SZ);
        ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
    }
    hMessageWnd = FindWindowW(nullptr, szMessageWindowTitle);
    if (hMessageWnd) {
        DWORD_PTR dwResult = 0;
        // SMTO_BLOCK keeps this thread from handling other sent messages while it waits; a timeout
        // is ignored.
        SendMessageTimeoutW(hMessageWnd, kLogoutMessage, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &dwResult);
    }
Exit0:
    (void)hr;
}

}  // namespace externalstate_detail

void SetExternalLogoutState()
{
    externalstate_detail::SetExternalLogoutStateFor(externalstate_detail::kMessageWindowTitle);
}

// The maker's other programs on this computer (the office suite's gallery among them) share the
// user's login with the client: when the client drops its login, they are told that the user is
// logged out.
#pragma once

#include <windows.h>

// Sets HKEY_CURRENT_USER\Software\Velta "VeltaState" to "Logout" (the key must exist), empties
// "Token" under HKEY_CURRENT_USER\Software\brenmoor\commonauth (created when missing) and sends
// message 0x132A to the top-level window titled "DorvGalleryMsgCollecter", waiting at most
// 1,000 ms for it. Each step runs only when the one before succeeded; a failed registry step is
// logged. Runs on the caller's thread.
void SetExternalLogoutState();

namespace externalstate_detail {

constexpr UINT kLogoutMessage = 0x132A;
constexpr UINT kSendTimeoutMs = 1000;
extern const wchar_t kMessageWindowTitle[];

// SetExternalLogoutState with the message window found by another title (tests use titles of
// their own: windows of other test processes share the desktop).
void SetExternalLogoutStateFor(LPCWSTR szMessageWindowTitle);

}  // namespace externalstate_detail

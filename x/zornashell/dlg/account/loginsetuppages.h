// The login wizard's native pages that settle where the account's files go: the sync folder
// (pages 2, 5, 12) and the encrypted virtual disk (pages 11, 3, 4).
#pragma once

#include "dlg/account/loginnavigatorpage.h"

#include <memory>

// The page for the id (LOGINPAGE_BINDPATH, _CREATEVD, _OPENVD, _SELECTSYNC, _VDPATH, _FINISH) with
// its window made, hidden, as a child of the wizard's window; null for any other id or when the
// window could not be made. The wizard then hands it the navigator.
std::unique_ptr<CLoginNavigatorPage> CreateLoginSetupPage(LoginPageId id, HWND hWizard);

/*
 * Turns a page id into a finished page object with its window, or null for an id it does not
 * serve.
 */
#include "dlg/account/loginsetuppages.h"

#include "dlg/account/loginbindpathpage2.h"
#include "dlg/account/logincreatevdpage.h"
#include "dlg/account/loginfinishpage.h"
#include "dlg/account/loginopenvdpage.h"
#include "dlg/account/loginselectsyncpage.h"
#include "dlg/account/loginvdpathpage.h"

namespace {

// The page is owned by pPage until its window exists, so a failed Create deletes the object before
// null is returned. On success ownership passes to the caller through the base class pointer.
template <class TPage>
std::unique_ptr<CLoginNavigatorPage> MakePage(HWND hWizard)
{
    std::unique_ptr<TPage> pPage(new TPage);
    if (pPage->Create(hWizard) == nullptr)
        return nullptr;
    return std::unique_ptr<CLoginNavigatorPage>(pPage.release());
}

}  // namespace

std::unique_ptr<CLoginNavigatorPage> CreateLoginSetupPage(LoginPageId id, HWND hWizard)
{
    switch (id) {
    case LOGINPAGE_BINDPATH:
        return MakePage<CLoginBindPathPage2>(hWizard);
    case LOGINPAGE_CREATEVD:
        return MakePage<CLoginCreateVDPage>(hWizard);
    case LOGINPAGE_OPENVD:
        return MakePage<CLoginOpenVDPage>(hWizard);
    case LOGINPAGE_SELECTSYNC:
        return MakePage<CLoginSelectSyncPage>(hWizard);
    case LOGINPAGE_VDPATH:
        return MakePage<CLoginVDPathPage>(hWizard);
    case LOGINPAGE_FINISH:
        return MakePage<CLoginFinishPage>(hWizard);
    default:
        return nullptr;
    }
}

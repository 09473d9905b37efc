/*
 * Forwards a page's requests to the wizard through m_pNavigator and turns failure codes into the
 * error line. Without a navigator, texts are dropped silently, while a page change is logged.
 */
#include "dlg/photobackup/photobackuppage.h"

#include "errorcheck/errorcheck.h"

namespace {

constexpr HRESULT kBusyCreatingDrive = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNoServer = static_cast<HRESULT>(0x80044002);
constexpr HRESULT kNoInternet = static_cast<HRESULT>(0x80044006);

}  // namespace

void CPhotoBackupNavigatorPage::SetErrorText(CString strText)
{
    if (m_pNavigator != nullptr)
        m_pNavigator->SetErrorText(strText);
}

void CPhotoBackupNavigatorPage::SetLinkText(CString strText)
{
    if (m_pNavigator != nullptr)
        m_pNavigator->SetLinkText(strText);
}

void CPhotoBackupNavigatorPage::OnError(HRESULT hr)
{
    // Code 0x80044002 loads string 783; a code outside the three named ones, even a success code,
    // loads 785.
    const UINT nId = hr == kBusyCreatingDrive ? 782 : hr == kNoServer ? 783 : hr == kNoInternet ? 784 : 785;
    CString strText;
    strText.LoadString(nId);
    SetErrorText(strText);
}

BOOL CPhotoBackupNavigatorPage::Show(int)
{
    // A page is expected to override this, as CPhotoBackupPage does; the base logs the call and
    // shows nothing.
    LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: 0");
    return TRUE;
}

void CPhotoBackupNavigatorPage::GoTo(int nPage)
{
    if (m_pNavigator == nullptr) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_pNavigator");
        return;
    }
    m_pNavigator->GoTo(nPage);
}

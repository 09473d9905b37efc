/*
 * Gives login pages their link to the frame by passing calls on to the navigator. A failed request
 * travels from OnError through LoginErrorStringId and SetErrorTextById to the virtual
 * SetErrorText, so a page that overrides it receives these messages too. Without a navigator the
 * text setters do nothing, while the model, page change and success calls assert first.
 */
#include "dlg/account/loginnavigatorpage.h"

#include "dlg/account/loginmodel.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

namespace {

// The engine's results for the network failures that have a message of their own.
constexpr HRESULT kNetTimeout = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNetServerUnreachable = static_cast<HRESULT>(0x80044002);

constexpr UINT kIdsTimeout = 898;
constexpr UINT kIdsServerUnreachable = 783;
constexpr UINT kIdsNoConnection = 784;
constexpr UINT kIdsNetworkError = 785;

}  // namespace

UINT LoginErrorStringId(HRESULT hr)
{
    // Any other result, success codes included, falls to the general network message, so the
    // caller gets a string id for whatever it passes.
    switch (hr) {
    case kNetTimeout: return kIdsTimeout;
    case kNetServerUnreachable: return kIdsServerUnreachable;
    case kLoginNoConnection: return kIdsNoConnection;
    default: return kIdsNetworkError;
    }
}

void CLoginNavigatorPage::SetErrorText(LPCWSTR szText)
{
    if (m_pNavigator)
        m_pNavigator->SetErrorText(szText);
}

void CLoginNavigatorPage::SetLinkText(LPCWSTR szText)
{
    if (m_pNavigator)
        m_pNavigator->SetLinkText(szText);
}

void CLoginNavigatorPage::OnError(HRESULT hr)
{
    SetErrorTextById(LoginErrorStringId(hr));
}

BOOL CLoginNavigatorPage::Show(int)
{
    ASSERT(0);
    return TRUE;
}

CLoginModel* CLoginNavigatorPage::GetLoginModel()
{
    // The code goes on after the assertion, so callers must still test the result for null.
    ASSERT(m_pNavigator);
    return m_pNavigator ? m_pNavigator->GetLoginModel() : nullptr;
}

void CLoginNavigatorPage::GoTo(int nPageId)
{
    ASSERT(m_pNavigator);
    if (m_pNavigator)
        m_pNavigator->GoTo(nPageId);
}

void CLoginNavigatorPage::SetErrorTextById(UINT nId)
{
    SetErrorText(LoadResString(nId));
}

void CLoginNavigatorPage::SetLinkTextById(UINT nId)
{
    SetLinkText(LoadResString(nId));
}

void CLoginNavigatorPage::NotifyLoginSucceeded()
{
    ASSERT(m_pNavigator);
    if (m_pNavigator)
        m_pNavigator->OnLoginSucceeded();
}

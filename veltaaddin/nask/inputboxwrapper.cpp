/*
 * Forwards the suite's dialog requests to the service's dialog object, extending the request when
 * the wrapper is armed.
 */
#include "inputboxwrapper.h"

#include <cwchar>

namespace {

constexpr wchar_t kVeltaOnKey[] = L"VeltaOn=1";

}  // namespace

int STDMETHODCALLTYPE CInputBoxWrapper::ShowDialog(BSTR bstrRequest, BSTR* pbstrReply, int)
{
    if (!m_spBox) return 0;
    // The object stays alive while its dialog runs, whatever the suite does meanwhile.
    CComPtr<ICustomInputBox> spBox(m_spBox);
    if (!m_bArmed) return spBox->ShowDialog(bstrRequest, pbstrReply, 0);

    // Cleared before anything can fail or a second dialog can open, so one arming serves at most
    // one request.
    m_bArmed = 0;
    CComBSTR bstrExtended;
    // ARRAYSIZE counts the terminator, hence 10 - 1 = 9 added characters; SysAllocStringLen adds
    // its own terminator. A null request has length 0.
    bstrExtended.m_str = ::SysAllocStringLen(nullptr, ::SysStringLen(bstrRequest) + ARRAYSIZE(kVeltaOnKey) - 1);
    if (!bstrExtended.m_str) return 0;
    const UINT nRequest = ::SysStringLen(bstrRequest);
    if (nRequest) std::wmemcpy(bstrExtended.m_str, bstrRequest, nRequest);
    std::wmemcpy(bstrExtended.m_str + nRequest, kVeltaOnKey, ARRAYSIZE(kVeltaOnKey) - 1);
    return spBox->ShowDialog(bstrExtended, pbstrReply, 0);
}

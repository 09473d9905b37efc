/*
 * Carries a balloon's answer back to its requester and makes balloons by type. A plain context
 * forwards each answer to an optional callback; the modal one wraps that call, storing the result
 * first and setting its event last. A request record copies its texts but only points at its
 * context. The factory keeps one creator per type behind a mutex.
 */
#include "balloon/ballooncontext.h"

CBalloonContext::CBalloonContext(BalloonCallback pfnCallback, LPVOID pUserData)
    : m_pUserData(pUserData), m_pfnCallback(pfnCallback)
{
}

CBalloonContext::~CBalloonContext() = default;

int CBalloonContext::OnResult(int nResult, WPARAM wParam, LPARAM lParam)
{
    return m_pfnCallback ? m_pfnCallback(this, nResult, wParam, lParam) : 0;
}

int CBalloonContext::OnPageCommand(LPCWSTR szCommand, LPCWSTR szContent)
{
    return m_pfnCallback ? m_pfnCallback(this, kBalloonPageFailed, reinterpret_cast<WPARAM>(szCommand),
                                         reinterpret_cast<LPARAM>(szContent))
                         : 0;
}

CParamStream* CBalloonContext::GetParams()
{
    return &m_params;
}

LPVOID CBalloonContext::GetUserData()
{
    return m_pUserData;
}

// The event is manual-reset and starts unset, so an answer given before the wait begins still lets
// the waiter through.
CBalloonModalContext::CBalloonModalContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnResult)
    : CBalloonContext(pfnCallback, pUserData), m_pResult(pnResult),
      m_hEvent(pnResult ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr)
{
}

CBalloonModalContext::~CBalloonModalContext()
{
    if (m_hEvent)
        ::CloseHandle(m_hEvent);
}

int CBalloonModalContext::OnResult(int nResult, WPARAM wParam, LPARAM lParam)
{
    // The result is in place before the waiter can wake.
    if (m_pResult)
        *m_pResult = nResult;
    int nRet = CBalloonContext::OnResult(nResult, wParam, lParam);
    // Set last, so a woken requester can rely on the callback having returned.
    if (m_hEvent)
        ::SetEvent(m_hEvent);
    return nRet;
}

HANDLE CBalloonModalContext::DuplicateEvent() const
{
    HANDLE hCopy = nullptr;
    if (!m_hEvent ||
        !::DuplicateHandle(::GetCurrentProcess(), m_hEvent, ::GetCurrentProcess(), &hCopy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    return hCopy;
}

// Null texts become empty strings, so later readers need no null checks.
CBalloonRequest::CBalloonRequest(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, int nShowingTime,
                                 CBalloonContext* pContext)
    : nType(nType), strTitle(szTitle ? szTitle : L""), strMessage(szMessage ? szMessage : L""),
      strExtra(szExtra ? szExtra : L""), nShowingTime(nShowingTime), pContext(pContext)
{
}

bool CBalloonFactory::Register(int nType, BalloonCreateFunc pfnCreate)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_creators.emplace(nType, pfnCreate).second;
}

IBalloon2* CBalloonFactory::Create(int nType)
{
    BalloonCreateFunc pfnCreate = nullptr;
    {
        // The lock covers the lookup alone: the mutex is not recursive, and a creator that used
        // the factory would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_creators.find(nType);
        if (it != m_creators.end())
            pfnCreate = it->second;
    }
    return pfnCreate ? pfnCreate() : nullptr;
}

CBalloonFactory& GetBalloonFactory()
{
    static CBalloonFactory factory;
    return factory;
}

// Out-of-line parts of atlapp.h: the message loop and the application module.
#include "atlapp.h"
#include "winlock.h"

#include <algorithm>

namespace WTL {
namespace {

using ModuleLock = ATL::winimpl::CriticalSection::Lock;

// Calls fn for each item of a copy of the list that is still in the list when its turn comes: a
// call may add or remove items (a dialog closing itself from its filter), and a removed item may
// already be gone.
template <class TItem, class TFn>
bool ForEachStillRegistered(const std::vector<TItem*>& items, bool newestFirst, TFn fn)
{
    // The parameter is a reference to the live list, so the search below sees changes made by
    // earlier calls. It compares pointer values only and never reads a removed item. Items added
    // during the pass wait for the next one.
    std::vector<TItem*> snapshot(items);
    if (newestFirst) {
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            if (std::find(items.begin(), items.end(), *it) != items.end() && fn(*it))
                return true;
        }
    } else {
        for (TItem* pItem : snapshot) {
            if (std::find(items.begin(), items.end(), pItem) != items.end() && fn(pItem))
                return true;
        }
    }
    return false;
}

}  // namespace

int CMessageLoop::Run()
{
    bool doIdle = true;
    int nIdleCount = 0;
    for (;;) {
        // PM_NOREMOVE leaves the message in the queue for GetMessage below. After a key press, for
        // example, doIdle is true and the count 0; once the queue is empty, OnIdle(0) returns
        // FALSE, doIdle drops and GetMessage blocks until something arrives.
        while (doIdle && !::PeekMessage(&m_msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(nIdleCount++))
                doIdle = false;
        }
        BOOL bRet = ::GetMessage(&m_msg, NULL, 0, 0);
        if (bRet == -1)
            continue;  // a failed retrieval: nothing to dispatch
        if (!bRet)
            break;  // WM_QUIT
        if (!PreTranslateMessage(&m_msg)) {
            ::TranslateMessage(&m_msg);
            ::DispatchMessage(&m_msg);
        }
        if (IsIdleMessage(&m_msg)) {
            doIdle = true;
            nIdleCount = 0;
        }
    }
    return static_cast<int>(m_msg.wParam);
}

// Messages that return FALSE here do not start a new idle pass; otherwise each mouse move or caret
// blink would run every idle handler again.
BOOL CMessageLoop::IsIdleMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118:  // WM_SYSTIMER: the caret's blink
        return FALSE;
    default:
        return TRUE;
    }
}

// The last filter in the list is asked first. The first one to return nonzero ends the search, and
// Run then neither translates nor dispatches the message.
BOOL CMessageLoop::PreTranslateMessage(MSG* pMsg)
{
    return ForEachStillRegistered(m_aMsgFilter, true,
                                  [pMsg](CMessageFilter* pFilter) { return pFilter->PreTranslateMessage(pMsg) != FALSE; });
}

BOOL CMessageLoop::OnIdle(int /*nIdleCount*/)
{
    ForEachStillRegistered(m_aIdleHandler, false, [](CIdleHandler* pHandler) {
        pHandler->OnIdle();
        // False keeps the walk going, so one handler cannot keep the others from their turn.
        return false;
    });
    // Ends the idle pass in Run after a single round.
    return FALSE;
}

CAppModule::CAppModule() : m_lock(std::make_unique<ATL::winimpl::CriticalSection>()) {}

CAppModule::~CAppModule() = default;

HRESULT CAppModule::Init(const void* /*pObjMap*/, HINSTANCE hInstance, const GUID* /*pLibID*/)
{
    m_hInstance = hInstance != NULL ? hInstance : ATL::_AtlBaseModule.GetModuleInstance();
    ATL::_AtlBaseModule.SetResourceInstance(m_hInstance);
    // The thread that calls Init is recorded as the main thread.
    m_dwMainThreadID = ::GetCurrentThreadId();
    return S_OK;
}

void CAppModule::Term()
{
    ModuleLock lock(*m_lock);
    m_loops.clear();
}

HINSTANCE CAppModule::GetModuleInstance() const
{
    return m_hInstance != NULL ? m_hInstance : ATL::_AtlBaseModule.GetModuleInstance();
}

HINSTANCE CAppModule::GetResourceInstance() const { return ATL::_AtlBaseModule.GetResourceInstance(); }

BOOL CAppModule::AddMessageLoop(CMessageLoop* pMsgLoop)
{
    if (pMsgLoop == nullptr)
        return FALSE;
    DWORD dwThreadID = ::GetCurrentThreadId();
    ModuleLock lock(*m_lock);
    // One loop per thread: a second add is refused until RemoveMessageLoop has run on that thread.
    // Search and insertion share one lock.
    for (const LoopEntry& entry : m_loops) {
        if (entry.dwThreadID == dwThreadID)
            return FALSE;
    }
    m_loops.push_back({dwThreadID, pMsgLoop});
    return TRUE;
}

// Finds the entry by the calling thread's id, so it must run on the thread that added the loop.
BOOL CAppModule::RemoveMessageLoop()
{
    DWORD dwThreadID = ::GetCurrentThreadId();
    ModuleLock lock(*m_lock);
    for (auto it = m_loops.begin(); it != m_loops.end(); ++it) {
        if (it->dwThreadID == dwThreadID) {
            m_loops.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD dwThreadID) const
{
    ModuleLock lock(*m_lock);
    for (const LoopEntry& entry : m_loops) {
        if (entry.dwThreadID == dwThreadID)
            return entry.pLoop;
    }
    return nullptr;
}

}  // namespace WTL

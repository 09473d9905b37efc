// The application module and the message loop of the ATL/WTL layer: CAppModule, CMessageLoop,
// CMessageFilter and CIdleHandler.
//
// The loop: while the queue is empty the idle handlers run once (they run again only after a
// message that can change what they show: mouse moves, non-client mouse moves, WM_PAINT and the
// system timer message 0x0118 do not count); each message is offered to the message filters,
// newest first, and dispatched when none takes it; WM_QUIT ends the loop with its wParam.
#pragma once

#include "atldef.h"
#include "atlwin.h"

#include <memory>
#include <vector>

namespace ATL {
namespace winimpl {
class CriticalSection;
}
}  // namespace ATL

namespace WTL {

class CMessageFilter {
public:
    // TRUE: the message is taken, nothing else sees it.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

class CIdleHandler {
public:
    virtual BOOL OnIdle() = 0;
};

class CMessageLoop {
public:
    std::vector<CMessageFilter*> m_aMsgFilter;
    std::vector<CIdleHandler*> m_aIdleHandler;
    MSG m_msg = {};

    CMessageLoop() = default;
    virtual ~CMessageLoop() = default;
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    // FALSE when the filter or handler is null or already there (adding) or not there (removing).
    // Adding and removing during the loop's own calls is fine: a removed one is not called again,
    // one added is called from the next message on.
    BOOL AddMessageFilter(CMessageFilter* pMessageFilter) { return Add(m_aMsgFilter, pMessageFilter); }
    BOOL RemoveMessageFilter(CMessageFilter* pMessageFilter) { return Remove(m_aMsgFilter, pMessageFilter); }
    BOOL AddIdleHandler(CIdleHandler* pIdleHandler) { return Add(m_aIdleHandler, pIdleHandler); }
    BOOL RemoveIdleHandler(CIdleHandler* pIdleHandler) { return Remove(m_aIdleHandler, pIdleHandler); }

    // Runs until WM_QUIT; its wParam is the result.
    int Run();

    // FALSE for the messages after which idle processing does not run again.
    static BOOL IsIdleMessage(MSG* pMsg);

    // The filters, newest first, until one takes the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Every idle handler once; the result says whether to go on idling (this loop never does).
    virtual BOOL OnIdle(int nIdleCount);

private:
    template <class TItem>
    static BOOL Add(std::vector<TItem*>& items, TItem* pItem)
    {
        if (pItem == nullptr || Contains(items, pItem))
            return FALSE;
        items.push_back(pItem);
        return TRUE;
    }
    template <class TItem>
    static BOOL Remove(std::vector<TItem*>& items, TItem* pItem)
    {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (*it == pItem) {
                items.erase(it);
                return TRUE;
            }
        }
        return FALSE;
    }
    template <class TItem>
    static bool Contains(const std::vector<TItem*>& items, TItem* pItem)
    {
        for (TItem* p : items) {
            if (p == pItem)
                return true;
        }
        return false;
    }
};

// The application module: the instance the program was started with, and the message loop of
// each thread that runs one.
class CAppModule {
public:
    DWORD m_dwMainThreadID = 0;  // the thread that called Init

    CAppModule();
    ~CAppModule();
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;

    // The program keeps no object map and no type library: pObjMap and pLibID are not used.
    // hInstance becomes the module whose resources the layer loads (ATL::_AtlBaseModule).
    HRESULT Init(const void* pObjMap, HINSTANCE hInstance, const GUID* pLibID = nullptr);
    void Term();

    HINSTANCE GetModuleInstance() const;
    HINSTANCE GetResourceInstance() const;

    // One loop per thread: FALSE when the calling thread has one already.
    BOOL AddMessageLoop(CMessageLoop* pMsgLoop);
    // Forgets the calling thread's loop; FALSE when it has none.
    BOOL RemoveMessageLoop();
    CMessageLoop* GetMessageLoop(DWORD dwThreadID = ::GetCurrentThreadId()) const;

private:
    struct LoopEntry {
        DWORD dwThreadID;
        CMessageLoop* pLoop;
    };
    HINSTANCE m_hInstance = nullptr;
    std::unique_ptr<ATL::winimpl::CriticalSection> m_lock;
    std::vector<LoopEntry> m_loops;
};

namespace ModuleHelper {
inline HINSTANCE GetModuleInstance() { return ATL::_AtlBaseModule.GetModuleInstance(); }
inline HINSTANCE GetResourceInstance() { return ATL::_AtlBaseModule.GetResourceInstance(); }
}  // namespace ModuleHelper

}  // namespace WTL

/*
 * Shows, holds back, refuses and closes notification balloons. A request made on the main thread
 * is handled directly; one from another thread is parked, posted and fetched by OnBalloonRequest,
 * which passes it through ShowBalloon again. A request that meets a screen-high foreground window
 * waits in m_lstPending until ShowPendingBalloons retries it. Init opens the manager to requests,
 * and shutdown clears m_bInit before anything closes, so a callback that asks for a new balloon
 * meanwhile is refused. A separate path shows and hides the sync-status balloon as the cursor
 * enters or leaves the tray icon.
 */
#include "balloon/balloonmanager.h"

#include "balloon/balloonadaptor.h"
#include "balloon/syncballoon.h"
#include "dlg/ie/webballoondlg.h"
#include "dlg/mainwndmsg.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <algorithm>
#include <new>

namespace {

typedef CComCritSecLock<CComAutoCriticalSection> CLock;

CBalloonManager::ForegroundFinder g_pfnFindForeground = nullptr;

// The state types in which hovering the tray icon shows the sync-status balloon.
bool ShowsSyncBalloon(int nType)
{
    switch (nType) {
    case ZNST_Sync:
    case ZNST_AllFileHasSync:
    case ZNST_Idle:
    case ZNST_Restart:
    case ZNST_TaskFailed:
    case ZNST_FullSpace:
    case ZNST_FullDisk:
        return true;
    default:
        return false;
    }
}

// The registry switch in ShowSyncBalloon and the empty-list check in UpdateSyncBalloon apply to
// these two states alone.
bool IsRecentView(int nType)
{
    return nType == ZNST_AllFileHasSync || nType == ZNST_Idle;
}

// The window in front, unless it is the desktop or one of the shell's own (clicking the desktop
// makes the shell's screen-sized desktop window the foreground one): those are no full-screen
// program, and balloons held back behind them would never show while the user sits at the desktop.
HWND ForegroundProgram()
{
    HWND hForeground = g_pfnFindForeground ? g_pfnFindForeground() : ::GetForegroundWindow();
    if (!hForeground || hForeground == ::GetDesktopWindow())
        return nullptr;
    DWORD dwShell = 0;
    DWORD dwForeground = 0;
    if (HWND hShell = ::GetShellWindow())
        ::GetWindowThreadProcessId(hShell, &dwShell);
    ::GetWindowThreadProcessId(hForeground, &dwForeground);
    // Without a shell window dwShell stays 0, and the foreground window then counts as a program.
    // Otherwise the whole shell process is excluded, not just its desktop window.
    return dwShell && dwShell == dwForeground ? nullptr : hForeground;
}

// The foreground window is at least as high as the screen (a full-screen program, a video).
bool IsForegroundScreenHigh()
{
    HWND hForeground = ForegroundProgram();
    RECT rc = {};
    // Only the height counts, not the position or width. On a 1080-pixel screen a window from -8
    // to 1048 is 1056 high and does not hold balloons back; one from 0 to 1080 does.
    return hForeground && ::GetWindowRect(hForeground, &rc) && rc.bottom - rc.top >= ::GetSystemMetrics(SM_CYSCREEN);
}

// The four corners of the screen all show windows of the foreground window's process.
bool IsFullScreenInFront()
{
    HWND hForeground = ForegroundProgram();
    if (!hForeground)
        return false;
    DWORD dwForeground = 0;
    ::GetWindowThreadProcessId(hForeground, &dwForeground);
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    // The last pixel is one less than the size: on a 1920 by 1080 screen the far corner is (1919,
    // 1079), as (1920, 1080) would lie outside it.
    const POINT corners[] = {{0, 0}, {cx - 1, 0}, {0, cy - 1}, {cx - 1, cy - 1}};
    HWND hDesktop = ::GetDesktopWindow();
    for (const POINT& pt : corners) {
        HWND hWnd = ::WindowFromPoint(pt);
        if (!hWnd)
            return false;
        // WindowFromPoint may return a child control, so this climbs to the outermost window;
        // GetParent also leads from an owned popup to its owner. It stops below the desktop
        // window, whose process would say nothing about the program.
        for (HWND hParent = ::GetParent(hWnd); hParent && hParent != hDesktop; hParent = ::GetParent(hWnd))
            hWnd = hParent;
        DWORD dwProcess = 0;
        ::GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess != dwForeground)
            return false;
    }
    return true;
}

}  // namespace

void CBalloonManager::SetForegroundFinder(ForegroundFinder pfnFind)
{
    g_pfnFindForeground = pfnFind;
}

// Safe to repeat for each manager, since Register leaves an existing creator alone. A type not
// listed here, such as BST_UPDATE, gets no balloon from the factory, and ShowOnMainThread then
// refuses the request with kBalloonClosed.
void RegisterBalloonTypes()
{
    CBalloonFactory& factory = GetBalloonFactory();
    for (int nType : {BST_SHARED, BST_COMMON1, BST_COMMON4, BST_COMMON5, BST_COMMON3, BST_EXCLUSIVE})
        factory.Register(nType, &CCommonBalloon::CreateInstance);
    factory.Register(BST_WEB, &CBalloonAdaptor<CWebBalloonDlg>::CreateInstance);
}

DWORD GetEnableRecentlyBallon()
{
    return GetRegDword(L"EnableRecentlyBallon", 1, FALSE);
}

CBalloonManager::CBalloonManager(CZornahelper& gateway)
    : m_pCommonBalloon(new CCommonBalloon), m_pSyncBalloon(new CSyncBalloon(gateway))
{
    // The shared balloon serves one request after another, so closing it hides the window instead
    // of ending it.
    m_pCommonBalloon->ModifyBalloonStyle(0, BS_HD_HIDEONCLOSE);
    RegisterBalloonTypes();
}

// Works without a prior UnInit. Parked requests are answered first, because a requester on another
// thread may be waiting for one of them.
CBalloonManager::~CBalloonManager()
{
    std::list<RequestPtr> lstRequests;
    {
        CLock lock(m_csRequests);
        m_bInit = false;
        lstRequests.swap(m_lstRequests);
    }
    DropRequests(lstRequests);
    CloseAllBalloons(TRUE);
    FreeClosedBalloons();
    // What is left here still has a window after the closing above; it is deleted regardless, its
    // context separately because the balloon does not free it.
    for (IBalloon2* pBalloon : m_lstBalloons) {
        delete pBalloon->SetContext(nullptr);
        delete pBalloon;
    }
    delete m_pSyncBalloon;
    delete m_pCommonBalloon->SetContext(nullptr);
    delete m_pCommonBalloon;
}

HRESULT CBalloonManager::Init(HWND hNotifyWnd, UINT nIconId, CZornaStateDispatch* pDispatch)
{
    ASSERT(m_pStateDispatcher == 0);
    {
        CLock lock(m_csRequests);
        ASSERT(!m_bInit);
    }
    if (m_pStateDispatcher)
        return S_FALSE;
    m_hWnd = hNotifyWnd;
    m_nIconId = nIconId;
    // Without a notify window the calling thread becomes the main thread.
    m_dwMainThreadId = hNotifyWnd ? ::GetWindowThreadProcessId(hNotifyWnd, nullptr) : ::GetCurrentThreadId();
    m_pStateDispatcher = pDispatch;
    if (m_pStateDispatcher) {
        m_pStateDispatcher->AddReciver(this);
        m_pStateDispatcher->AddReciver(m_pSyncBalloon);
    }
    // The flag is set last and under the lock: a thread that reads it as true in ShowBalloon also
    // finds the window and the main thread's id in place.
    CLock lock(m_csRequests);
    m_bInit = true;
    return S_OK;
}

HRESULT CBalloonManager::UnInit()
{
    std::list<RequestPtr> lstRequests;
    {
        CLock lock(m_csRequests);
        ASSERT(m_bInit);
        m_bInit = false;
        lstRequests.swap(m_lstRequests);
    }
    // A WM_MAIN_SHOWBALLOON still queued then finds nothing.
    DropRequests(lstRequests);
    // The balloons close whatever else is missing: a web balloon still waiting for its page
    // answers its requester only when its window goes.
    HRESULT hr = S_OK;
    // Both receivers leave the dispatcher before the balloons close, so no state change reaches
    // the sync-status balloon while its window is being destroyed.
    if (m_pStateDispatcher) {
        m_pStateDispatcher->RemoveReciver(m_pSyncBalloon);
        m_pStateDispatcher->RemoveReciver(this);
        m_pStateDispatcher = nullptr;
    } else {
        ASSERT(m_pStateDispatcher);
        hr = S_FALSE;
    }
    CloseAllBalloons(TRUE);
    FreeClosedBalloons();
    return hr;
}

CBalloonContext* CBalloonManager::CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnModalResult)
{
    if (pnModalResult)
        return new (std::nothrow) CBalloonModalContext(pfnCallback, pUserData, pnModalResult);
    return new (std::nothrow) CBalloonContext(pfnCallback, pUserData);
}

BOOL CBalloonManager::ShowBalloonWithCallback(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                              DWORD dwShowingTime, BalloonCallback pfnCallback, LPVOID pUserData,
                                              int* pnModalResult)
{
    CBalloonContext* pContext = nullptr;
    // With none of the three given the context stays null, which ShowBalloon accepts: nobody is
    // told the outcome.
    if (pfnCallback || pUserData || pnModalResult)
        pContext = CreateContext(pfnCallback, pUserData, pnModalResult);
    return ShowBalloon(nType, szTitle, szMessage, szExtra, dwShowingTime, pContext);
}

bool CBalloonManager::IsMainThread() const
{
    return ::GetCurrentThreadId() == m_dwMainThreadId;
}

// The answer must precede the delete: for a modal context OnResult is what writes the result and
// wakes the waiter.
void CBalloonManager::DisposeContext(CBalloonContext* pContext)
{
    if (!pContext)
        return;
    pContext->OnResult(kBalloonClosed, 0, 0);
    delete pContext;
}

// Callers pass a list they have swapped out of the member, so a callback that reaches the manager
// cannot disturb this walk. A request does not own its context, so clearing the list alone would
// leave contexts unanswered and leaked.
void CBalloonManager::DropRequests(std::list<RequestPtr>& lstRequests)
{
    for (RequestPtr& pRequest : lstRequests)
        DisposeContext(pRequest->pContext);
    lstRequests.clear();
}

BOOL CBalloonManager::ShowBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                  DWORD dwShowingTime, CBalloonContext* pContext)
{
    // (DWORD)-1 becomes -1, the negative time that means "until closed"; OnBalloonRequest and
    // ShowPendingBalloons cast it back without loss.
    const int nShowingTime = static_cast<int>(dwShowingTime);
    CLock lock(m_csRequests);
    if (!m_bInit) {
        lock.Unlock();
        DisposeContext(pContext);
        return FALSE;
    }
    if (IsMainThread()) {
        lock.Unlock();
        return ShowOnMainThread(nType, szTitle, szMessage, szExtra, nShowingTime, pContext);
    }

    // Another thread: the request goes to the main thread. A modal requester waits on an event of
    // its own: the context's may go with the context before the wait begins.
    CBalloonModalContext* pModal = dynamic_cast<CBalloonModalContext*>(pContext);
    // Null for a plain context and for a modal one without a result variable; such a requester
    // returns as soon as the request is posted.
    HANDLE hWait = pModal ? pModal->DuplicateEvent() : nullptr;
    // A requester whose result variable the main thread would write must wait for it.
    const bool bNoWait = pModal && pModal->HasResult() && !hWait;
    RequestPtr pRequest(bNoWait ? nullptr
                                : new (std::nothrow) CBalloonRequest(nType, szTitle, szMessage, szExtra, nShowingTime,
                                                                     pContext));
    CBalloonRequest* pPosted = pRequest.get();
    if (pPosted) {
        m_lstRequests.push_back(std::move(pRequest));
        // Posted with the lock still held: OnBalloonRequest needs the same lock, so it cannot take
        // the request before the outcome of the post is known, and the last entry is surely the
        // one just added. pop_back frees the request but not its context, which is disposed of
        // below.
        if (!::PostMessageW(m_hWnd, WM_MAIN_SHOWBALLOON, reinterpret_cast<WPARAM>(this),
                            reinterpret_cast<LPARAM>(pPosted))) {
            m_lstRequests.pop_back();
            pPosted = nullptr;
        }
    }
    lock.Unlock();
    if (!pPosted) {
        // Not parked (no memory, no event to wait on, or the post failed): answered here, so a
        // modal requester's result is set and nobody waits.
        DisposeContext(pContext);
        if (hWait)
            ::CloseHandle(hWait);
        return FALSE;
    }
    // The lock has to be free by now. OnBalloonRequest takes it to fetch the request, so waiting
    // with it held would block the main thread and the answer would never come.
    if (hWait) {
        ::WaitForSingleObject(hWait, INFINITE);
        ::CloseHandle(hWait);
    }
    return TRUE;
}

BOOL CBalloonManager::ShowOnMainThread(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                       int nShowingTime, CBalloonContext* pContext)
{
    // Only visible balloons count, so a request held back earlier does not block another. Each one
    // is checked again when ShowPendingBalloons retries it, and is refused if an exclusive balloon
    // is on screen by then.
    if (nType == BST_EXCLUSIVE) {
        auto isShownExclusive = [](IBalloon2* pBalloon) {
            return pBalloon->IsVisible() && pBalloon->GetType() == BST_EXCLUSIVE;
        };
        if (std::any_of(m_lstBalloons.begin(), m_lstBalloons.end(), isShownExclusive)) {
            DisposeContext(pContext);
            return FALSE;
        }
    }
    if (IsForegroundScreenHigh()) {
        RequestPtr pRequest(
            new (std::nothrow) CBalloonRequest(nType, szTitle, szMessage, szExtra, nShowingTime, pContext));
        if (!pRequest) {
            DisposeContext(pContext);
            return FALSE;
        }
        // FALSE here means "not shown yet", not "refused": the context stays unanswered with the
        // parked request, and a modal requester on another thread goes on waiting.
        m_lstPending.push_back(std::move(pRequest));
        return FALSE;
    }

    IBalloon2* pBalloon = nullptr;
    // The shared balloon never enters m_lstBalloons, so FreeClosedBalloons cannot delete it. A
    // factory-made balloon joins the list before it is shown, which gives it an owner even if
    // showing fails.
    if (nType == BST_SHARED) {
        pBalloon = m_pCommonBalloon;
    } else if ((pBalloon = GetBalloonFactory().Create(nType)) != nullptr) {
        pBalloon->SetType(nType);
        m_lstBalloons.push_back(pBalloon);
    }
    if (!pBalloon) {
        DisposeContext(pContext);
        return FALSE;
    }

    if (m_pSyncBalloon->CWindow::IsWindow() && m_pSyncBalloon->IsWindowVisible())
        m_pSyncBalloon->CloseBalloon(kBalloonClosed);

    // The shared balloon still holds the previous request's context: an unanswered one (the
    // balloon still shows it) is answered now.
    if (pBalloon->GetContext()) {
        // Visibility is read before the callback runs, as the callback may change it.
        // SetContext(nullptr) makes this function the owner, so the old context is deleted whether
        // or not it still needed an answer.
        const bool bUnanswered = pBalloon->IsVisible() != FALSE;
        CBalloonContext* pOld = pBalloon->SetContext(nullptr);
        if (bUnanswered)
            pOld->OnResult(kBalloonClosed, 0, 0);
        delete pOld;
    }

    const POINT ptNone = {};
    pBalloon->SetTrayAnchor(m_hWnd, m_nIconId, &ptNone);

    CString strFirst;
    CString strSecond;
    const CString strExtra = szExtra ? szExtra : L"";
    // Only the first semicolon splits: "Open;Later" is found at 4 and gives "Open" and "Later",
    // while "A;B;C" gives "A" and "B;C". An empty part, as in ";Later", is passed on as null and
    // shows no link.
    const int nSplit = strExtra.Find(L';');
    if (nSplit < 0) {
        strFirst = strExtra;
    } else {
        strFirst = strExtra.Left(nSplit);
        strSecond = strExtra.Mid(nSplit + 1);
    }

    const BOOL bShown = pBalloon->Show(m_hWnd ? m_hWnd : ::GetActiveWindow(), nType, szTitle, szMessage,
                                       strSecond.IsEmpty() ? nullptr : strSecond.GetString(),
                                       strFirst.IsEmpty() ? nullptr : strFirst.GetString(), nShowingTime, pContext);
    // Balloons whose windows have gone since the last request are collected here, as is the new
    // one if it got no window.
    FreeClosedBalloons();
    return bShown;
}

LRESULT CBalloonManager::OnBalloonRequest(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_MAIN_SHOWBALLOON || wParam != reinterpret_cast<WPARAM>(this))
        return 0;
    RequestPtr pRequest;
    {
        CLock lock(m_csRequests);
        // lParam is only compared with the parked pointers, never dereferenced, because UnInit may
        // already have freed the request it names.
        auto it = std::find_if(m_lstRequests.begin(), m_lstRequests.end(),
                               [lParam](const RequestPtr& p) { return reinterpret_cast<LPARAM>(p.get()) == lParam; });
        if (it == m_lstRequests.end())
            return 0;
        // Taken out of the list under the lock, then shown without it. If the manager is shut down
        // in between, ShowBalloon finds m_bInit false and answers the context itself.
        pRequest = std::move(*it);
        m_lstRequests.erase(it);
    }
    // The context passes on to the balloon; the request itself goes.
    ShowBalloon(pRequest->nType, pRequest->strTitle, pRequest->strMessage, pRequest->strExtra,
                static_cast<DWORD>(pRequest->nShowingTime), pRequest->pContext);
    return 0;
}

BOOL CBalloonManager::ShowPendingBalloons()
{
    // This test is stricter than the one that holds a request back: it wants all four corners
    // covered by the foreground process. A request can therefore pass here and still be held back
    // by the height test in ShowOnMainThread.
    if (m_lstPending.empty() || IsFullScreenInFront())
        return FALSE;
    std::list<RequestPtr> lstPending;
    // The swap empties the member first; walking m_lstPending itself would meet each request held
    // back again and might never end.
    lstPending.swap(m_lstPending);
    // A request held back again goes back into m_lstPending for the next call.
    for (RequestPtr& pRequest : lstPending)
        ShowBalloon(pRequest->nType, pRequest->strTitle, pRequest->strMessage, pRequest->strExtra,
                    static_cast<DWORD>(pRequest->nShowingTime), pRequest->pContext);
    return TRUE;
}

bool CBalloonManager::IsOwned(IBalloon2* pBalloon) const
{
    return std::find(m_lstBalloons.begin(), m_lstBalloons.end(), pBalloon) != m_lstBalloons.end();
}

void CBalloonManager::CloseAllBalloons(BOOL bDestroy)
{
    // A context's callback may show or free balloons meanwhile: walk a copy, and skip whatever
    // has gone by its turn.
    const std::list<IBalloon2*> lstBalloons = m_lstBalloons;
    for (IBalloon2* pBalloon : lstBalloons) {
        if (!IsOwned(pBalloon))
            continue;
        if (pBalloon->IsVisible())
            pBalloon->Close();
        // Ownership is checked a second time because the callback run by Close may have led to
        // FreeClosedBalloons deleting this balloon.
        if (bDestroy && IsOwned(pBalloon))
            pBalloon->Destroy();
    }
    if (m_pCommonBalloon->IsVisible())
        m_pCommonBalloon->Close();
    if (bDestroy)
        m_pCommonBalloon->Destroy();

    // ShowDelayed(false) comes before the visibility check, so a balloon that is due but not yet
    // on screen is dealt with too.
    if (m_pSyncBalloon->CWindow::IsWindow()) {
        m_pSyncBalloon->ShowDelayed(false);
        if (m_pSyncBalloon->IsWindowVisible())
            m_pSyncBalloon->Close();
        if (bDestroy)
            m_pSyncBalloon->Destroy();
    }

    // Held-back requests have no balloon to close, so they are answered here; requesters on other
    // threads may be waiting for them.
    std::list<RequestPtr> lstPending;
    lstPending.swap(m_lstPending);
    DropRequests(lstPending);
    FreeClosedBalloons();
}

void CBalloonManager::FreeClosedBalloons()
{
    for (auto it = m_lstBalloons.begin(); it != m_lstBalloons.end();) {
        IBalloon2* pBalloon = *it;
        if (pBalloon->IsWindow()) {
            ++it;
            continue;
        }
        // The entry leaves the list before the balloon is deleted, so the list never holds a
        // dangling pointer and the iterator stays valid. The context is deleted without an answer;
        // answering is up to whoever closed the balloon.
        it = m_lstBalloons.erase(it);
        delete pBalloon->SetContext(nullptr);
        delete pBalloon;
    }
}

BOOL CBalloonManager::ShowSyncBalloon(BOOL bEntered, POINT pt, BOOL bAtOnce)
{
    {
        CLock lock(m_csRequests);
        if (!m_bInit)
            return FALSE;
    }
    if (bEntered) {
        // A notification on screen comes to the top instead.
        IBalloon2* pShown = m_pCommonBalloon->IsVisible() ? m_pCommonBalloon : nullptr;
        for (auto it = m_lstBalloons.begin(); !pShown && it != m_lstBalloons.end(); ++it) {
            if ((*it)->IsVisible())
                pShown = *it;
        }
        if (pShown) {
            pShown->Activate();
            return TRUE;
        }
    }
    // Without a dispatcher the state type counts as 0.
    const int nType = m_pStateDispatcher ? m_pStateDispatcher->GetLastStateType() : 0;
    if (IsRecentView(nType) && GetEnableRecentlyBallon() == 0)
        return FALSE;
    if (ShowsSyncBalloon(nType))
        return UpdateSyncBalloon(bEntered, pt, bAtOnce);
    // The state may have changed while the balloon was open or due, so leaving the icon still
    // hides it. The result stays FALSE because the hover does not show this balloon in the current
    // state.
    if (!bEntered)
        UpdateSyncBalloon(FALSE, pt, bAtOnce);
    return FALSE;
}

BOOL CBalloonManager::UpdateSyncBalloon(BOOL bEntered, POINT pt, BOOL bAtOnce)
{
    CSyncBalloon& balloon = *m_pSyncBalloon;
    // The window is made on first use, for a leave event as well, and starts hidden because
    // WS_VISIBLE is not given. The rectangle is just a starting size and place.
    if (!balloon.CWindow::IsWindow()) {
        balloon.CBalloonImpl<CBalloon>::SetTrayAnchor(m_hWnd, m_nIconId, pt.x, pt.y);
        balloon.Create(m_hWnd, CRect(100, 100, 500, 500), nullptr, WS_POPUP | WS_CLIPCHILDREN,
                       WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    }
    const bool bVisible = balloon.CWindow::IsWindow() && balloon.IsWindowVisible();
    if (bEntered) {
        // The record is large: on the heap, never on this thread's stack.
        std::unique_ptr<ZornaState> pState(new (std::nothrow) ZornaState);
        if (!pState)
            return FALSE;
        if (m_pStateDispatcher)
            m_pStateDispatcher->GetLastState(pState.get());
        balloon.UpdateFromState(pState.get());
        // A balloon already on screen only gets fresh contents; it is neither moved nor shown
        // again.
        if (bVisible)
            return TRUE;
        balloon.CBalloonImpl<CBalloon>::SetTrayAnchor(m_hWnd, m_nIconId, pt.x, pt.y);
        // In the two recent states an empty list leaves nothing worth showing. The check must
        // follow UpdateFromState, which is given the new state first.
        if (IsRecentView(pState->eType) && balloon.m_list.GetItemCount() == 0)
            return FALSE;
        if (bAtOnce)
            balloon.ShowWindow(SW_SHOWNA);
        else
            balloon.ShowDelayed(true);
        return TRUE;
    }
    // A click closes a visible balloon at once, even with the cursor over it; the stay-open test
    // below applies only to an ordinary leave.
    if (bAtOnce) {
        balloon.ShowDelayed(false);
        if (bVisible)
            balloon.CloseBalloon(kBalloonClosed);
        return TRUE;
    }
    RECT rc = {};
    // The cursor moved from the icon onto the balloon: it stays.
    if (bVisible && balloon.GetWindowRect(&rc) && ::PtInRect(&rc, pt))
        return TRUE;
    balloon.ShowDelayed(false);
    return TRUE;
}

// Reacts to ZNST_Pause alone. The window check comes first because the balloon has no window until
// the first hover creates it.
void CBalloonManager::OnStateChanged(const ZornaState* pZornaState)
{
    if (!pZornaState || pZornaState->eType != ZNST_Pause || !m_pSyncBalloon->CWindow::IsWindow())
        return;
    m_pSyncBalloon->ShowDelayed(false);
    if (m_pSyncBalloon->IsWindowVisible())
        m_pSyncBalloon->Close();
}

// The vocabulary of balloon requests: the balloon types, the results a balloon answers with, the
// interface through which the balloon manager drives a balloon (IBalloon2), the per-request
// context that carries the answer back to whoever asked (CBalloonContext, CBalloonModalContext),
// the record that carries a request from another thread to the main thread (CBalloonRequest), and
// the factory that makes a balloon for a type (CBalloonFactory).
//
// Ownership: a context belongs to the balloon manager from the moment it is handed to
// CBalloonManager::ShowBalloon; the balloon that shows the request holds it until the manager
// frees the balloon or shows a new request on it. A requester never touches a context after it has
// handed it over, and a modal requester only reads its own result variable once its wait ends.
#pragma once

#include "rpc/paramstream.h"

#include <atlstr.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>

class CBalloonContext;

// Balloon types. 0 is the manager's one shared common balloon; 1, 3, 4 and 5 get a common balloon
// of their own (what they mean lies with the requesters); 2 is a balloon whose body is a web page
// (the message is the page's address); 10 is a common balloon of its own of which only one may be
// visible at a time. 8 never reaches the manager: the main window shows its update balloon.
enum eBalloonStype : int32_t {
    BST_SHARED = 0,
    BST_COMMON1 = 1,
    BST_WEB = 2,
    BST_COMMON3 = 3,
    BST_COMMON4 = 4,
    BST_COMMON5 = 5,
    BST_UPDATE = 8,
    BST_EXCLUSIVE = 10,
};

// Result codes handed to a balloon's context.
constexpr int kBalloonPageFailed = 0;  // a web balloon's page failed (and, to the callback only, a page command)
constexpr int kBalloonFirstLink = 1;
constexpr int kBalloonSecondLink = 2;
constexpr int kBalloonClosed = 8;      // closed without a choice, or the request was dropped

// A balloon's callback, called with the context, the result and two further values (0 and 0 from
// the common balloons). On the main thread, except when the request is dropped before the manager
// was initialised or from another thread's call: then on the requester's thread.
typedef int (*BalloonCallback)(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam);

// What the balloon manager drives: every balloon it shows. Deleting a balloon releases all of it
// (texts, pictures, windows); its context is taken out before and deleted on its own.
class IBalloon2 {
public:
    virtual ~IBalloon2() = default;

    // Shows the existing window without activating it and brings it to the top.
    virtual BOOL Activate() = 0;
    // Sets the texts and the context and shows the balloon, creating its window on first use.
    // Either link text may be null (no link). The showing time is how long the balloon stays while
    // the mouse is away before it fades out; negative: until it is closed.
    virtual BOOL Show(HWND hParent, int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink,
                      LPCWSTR szFirstLink, int nShowingTime, CBalloonContext* pContext) = 0;
    virtual BOOL Destroy() = 0;
    // Closes an existing window without a choice: the context is answered with kBalloonClosed.
    virtual BOOL Close() = 0;
    virtual BOOL IsWindow() = 0;
    virtual BOOL IsVisible() = 0;
    virtual CBalloonContext* GetContext() = 0;
    // Returns the previous context, which the caller then owns.
    virtual CBalloonContext* SetContext(CBalloonContext* pContext) = 0;
    // What the balloon is placed against: the window that owns the tray icon, the icon's id and a
    // point to fall back on (null or (0, 0): none).
    virtual void SetTrayAnchor(HWND hTrayWnd, UINT nIconId, const POINT* pptFallback) = 0;

    virtual int GetType() { return m_nType; }
    virtual void SetType(int nType) { m_nType = nType; }

protected:
    int m_nType = 0;
};

// One request's answer channel. The requester may push values into its stream before handing it
// over; its callback pops them in the same order.
class CBalloonContext {
public:
    CBalloonContext(BalloonCallback pfnCallback, LPVOID pUserData);
    virtual ~CBalloonContext();
    CBalloonContext(const CBalloonContext&) = delete;
    CBalloonContext& operator=(const CBalloonContext&) = delete;

    // Calls the callback with this context and the three values; 0 without a callback.
    virtual int OnResult(int nResult, WPARAM wParam, LPARAM lParam);
    // A command of a web balloon's page while the balloon stays: the callback alone learns it,
    // with kBalloonPageFailed and the two texts; it is not the request's answer, so a waiting
    // requester goes on waiting. 0 without a callback.
    virtual int OnPageCommand(LPCWSTR szCommand, LPCWSTR szContent);
    CParamStream* GetParams();
    LPVOID GetUserData();

protected:
    CParamStream m_params;
    LPVOID m_pUserData;
    BalloonCallback m_pfnCallback;
};

// The context of a requester on another thread that waits for the answer: OnResult writes the
// result into the requester's variable, calls the callback, then sets the manual-reset event.
// Without a result variable there is no event and OnResult only calls the callback.
//
// The event belongs to the context and is closed with it, which may happen before the requester
// has started to wait (a request refused at once): a waiter waits on a duplicate of its own
// (DuplicateEvent).
class CBalloonModalContext : public CBalloonContext {
public:
    CBalloonModalContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnResult);
    ~CBalloonModalContext() override;

    int OnResult(int nResult, WPARAM wParam, LPARAM lParam) override;
    virtual bool IsModal() const { return true; }

    // The context writes into a requester's result variable: that requester waits for it.
    bool HasResult() const { return m_pResult != nullptr; }
    // A handle of the caller's own to the event (the caller closes it); null without one.
    HANDLE DuplicateEvent() const;

private:
    int* m_pResult;
    HANDLE m_hEvent;
};

// A request parked in one of the manager's lists: copies of the texts, the showing time and the
// context. The request does not own the context: whoever consumes the request passes the context
// on or disposes of it.
struct CBalloonRequest {
    CBalloonRequest(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, int nShowingTime,
                    CBalloonContext* pContext);

    int nType;
    CString strTitle;
    CString strMessage;
    CString strExtra;
    int nShowingTime;
    CBalloonContext* pContext;
};

typedef IBalloon2* (*BalloonCreateFunc)();

// Makes a new balloon for a type; the caller owns it.
class CBalloonFactory {
public:
    // false, and nothing changes, when the type has a creator already.
    bool Register(int nType, BalloonCreateFunc pfnCreate);
    // Null for a type without a creator, or when the creator gives none.
    IBalloon2* Create(int nType);

private:
    std::mutex m_lock;
    std::map<int, BalloonCreateFunc> m_creators;
};

// The process-wide factory, built on first use.
CBalloonFactory& GetBalloonFactory();

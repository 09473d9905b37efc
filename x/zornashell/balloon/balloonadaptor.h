// CCommonBalloon: the native balloon (CBalloon) behind IBalloon2, with the context of the request
// it shows: a link answers 1 or 2, the close button, WM_CLOSE and the end of the fade-out answer
// kBalloonClosed. The balloon manager shows every request of types 0, 1, 3, 4, 5 and 10 in one.
#pragma once

#include "balloon/ballooncontext.h"
#include "balloon/commonballoon.h"

class CCommonBalloon : public IBalloon2, public CBalloon {
public:
    // The creator registered with the balloon factory; null when memory runs out.
    static IBalloon2* CreateInstance();

    // Title font: theme font 1 (bold); body font: theme font 0.
    CCommonBalloon();
    ~CCommonBalloon() override;

    BEGIN_MSG_MAP(CCommonBalloon)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        CHAIN_MSG_MAP(CBalloon)
    END_MSG_MAP()

    BOOL Activate() override;
    // The type is not used.
    BOOL Show(HWND hParent, int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink,
              LPCWSTR szFirstLink, int nShowingTime, CBalloonContext* pContext) override;
    BOOL Destroy() override;
    BOOL Close() override;
    BOOL IsWindow() override;
    BOOL IsVisible() override;
    CBalloonContext* GetContext() override;
    CBalloonContext* SetContext(CBalloonContext* pContext) override;
    void SetTrayAnchor(HWND hTrayWnd, UINT nIconId, const POINT* pptFallback) override;

    // A visible balloon answers its context, then hides or goes; the context stays with it. During
    // the call the context is out of the balloon and the window still there: whatever the callback
    // does (even show another request on this balloon, which then stays open for it), the context
    // is neither answered twice nor deleted under the call, and the balloon is not freed.
    void CloseBalloon(int nResult) override;

    CBalloonContext* m_pContext = nullptr;

protected:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};
